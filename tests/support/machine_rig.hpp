// Stand-ins for tests that drive the machine in-process: a printer sink that collects the
// bytes, and a front end for which waiting with no key left is a failure, not a hang.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/machine.hpp"
#include "platform/printer_port.hpp"

namespace mz::test {

class CaptureSink : public PrinterSink {
 public:
  explicit CaptureSink(std::string* out) : out_(out) {}
  bool Open() override { return true; }
  bool Write(uint8_t byte) override {
    out_->push_back(static_cast<char>(byte));
    return true;
  }

 private:
  std::string* out_;
};

class NoWaitFrontEnd : public FrontEnd {
 public:
  void Idle() override { throw std::runtime_error("the program waited with no key left"); }
};

}  // namespace mz::test
