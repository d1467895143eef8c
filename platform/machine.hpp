// The stand-in for the old machine: display memory, keyboard, mouse, printer port and file
// services, and the front end that shows the display and feeds the input.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.hpp"
#include "platform/input.hpp"
#include "platform/printer_port.hpp"
#include "platform/screen.hpp"

namespace mz {

// A front end presents the display and turns the user's actions into keys and presses.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Called from every non-waiting key poll: must cost nanoseconds (check a counter, present at
  // most about 30 frames a second).
  virtual void Pump() {}
  // Called by a wait loop that found no input: sleeps until input arrives or a frame is due;
  // never spins. May throw ProgramEnd (window closed, key script used up).
  virtual void Idle() = 0;
  // The pointer cursor was shown or hidden.
  virtual void PointerVisibilityChanged(bool /*visible*/) {}
  // Called about every 20 ms while the machine waits for a device (a printer that does not
  // take its byte): handles the user's input and presents when a frame is due, without
  // sleeping and without a step of a key script. May throw ProgramEnd (window closed).
  virtual void Service() {}
};

struct Machine {
  Machine() {
    printer.SetWaitService([this] {
      if (frontEnd) frontEnd->Service();
    });
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  TextScreen text;
  GraphicsPlane plane;
  Keyboard keyboard;
  PointerDevice pointer;
  PrinterPort printer;
  Dos dos;
  FrontEnd* frontEnd = nullptr;
  // What the jobs have to say beside their screens, one line each (each text once), for
  // standard error when the program ends.
  std::vector<std::string> notes;

  void Pump() {
    if (frontEnd) frontEnd->Pump();
  }
  void Idle() {
    printer.Flush();
    if (frontEnd) frontEnd->Idle();
  }
};

}  // namespace mz
