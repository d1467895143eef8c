// The console and graphics plane as the program uses them: text colours, cursor, writing,
// text window, clearing, screen selection, the non-waiting key read, the pointing-device
// driver and the plane operations (DrawLine: a line handed over in single precision). A thin
// layer over the machine; the program reaches the screen, keyboard and mouse only through it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.hpp"
#include "platform/overflow.hpp"

namespace mz {

enum class ScreenVariant { kStartUp, kJob };

class Console {
 public:
  explicit Console(Machine& machine) : m_(machine) {}

  Machine& machine() { return m_; }
  Dos& dos() { return m_.dos; }
  PrinterPort& printerPort() { return m_.printer; }

  // Text console (rows and columns from 1).
  void SetTextColour(int colour) { m_.text.SetColour(colour); }
  int TextColour() const { return m_.text.Colour(); }
  void MoveCursor(int row, int column) { m_.text.MoveCursor(row, column); }
  void WriteText(std::string_view text) { m_.text.Write(text); }
  void WriteLine(std::string_view text) {
    m_.text.Write(text);
    m_.text.NewLine();
  }
  void SetTextWindow(int top, int bottom) { m_.text.SetWindow(top, bottom); }
  void ResetTextWindow() { m_.text.ResetWindow(); }
  void ClearScreen() {
    m_.text.ClearWindow();
    m_.plane.Clear();
  }
  void SelectScreen(ScreenVariant variant) { variant_ = variant; }
  ScreenVariant SelectedScreen() const { return variant_; }

  // The key waiting, or the empty text; never waits.
  std::string ReadKey() {
    m_.Pump();
    return m_.keyboard.Read();
  }
  // Whether a key waits to be read (what ReadKey would take); never waits.
  bool KeyWaiting() {
    m_.Pump();
    return !m_.keyboard.Empty();
  }
  // One step of a wait loop that found nothing: sleeps in the front end.
  void Idle() { m_.Idle(); }
  // Waits for any key (a loop over ReadKey).
  std::string WaitKey() {
    for (;;) {
      std::string k = ReadKey();
      if (!k.empty()) return k;
      Idle();
    }
  }
  void DiscardKeys() { m_.keyboard.Clear(); }

  // Pointing-device driver: one request with the request number and three values, returning
  // four values (the first in place of the request). Requests: 0 reset and detect (result -1
  // when present), 1 show, 2 hide, 3 right-button presses (b = count), 4 left-button presses
  // (b = count, c = x, d = y), 7 horizontal range (c..d), 8 vertical range (c..d).
  struct PointerRegisters {
    int16_t a = 0, b = 0, c = 0, d = 0;
  };
  PointerRegisters PointerDriver(PointerRegisters in);

  // Graphics plane; coordinates are window units handed over in single precision.
  void PlaneWindow(float x1, float y1, float x2, float y2, bool screenOrder) {
    m_.plane.SetWindow(x1, y1, x2, y2, screenOrder);
  }
  void PlaneLine(float x1, float y1, float x2, float y2, int colour, int style) {
    m_.plane.Line(x1, y1, x2, y2, colour, style);
  }
  void PlaneCircle(float x, float y, float r, int colour) { m_.plane.Circle(x, y, r, colour); }
  void PlaneCircle(float x, float y, float r, int colour, float start, float end) {
    m_.plane.Arc(x, y, r, colour, start, end);
  }
  void PlanePaint(float x, float y, int paint, int border) { m_.plane.Paint(x, y, paint, border); }

 private:
  Machine& m_;
  ScreenVariant variant_ = ScreenVariant::kStartUp;
};

// PlaneLine with the corners worked out in double precision and handed over in single (error 6
// for a corner beyond the float range).
inline void DrawLine(Console& console, double x1, double y1, double x2, double y2, int16_t colour,
                     int16_t style) {
  float a = ToSingle(x1), b = ToSingle(y1), c = ToSingle(x2), d = ToSingle(y2);
  console.PlaneLine(a, b, c, d, colour, style);
}

}  // namespace mz
