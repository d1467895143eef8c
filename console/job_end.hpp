// How a job ended, recorded where it shows its closing message: mizaro-batch reads it in place
// of the screen. The Program holds it; below the jobs the function that shows such a message is
// handed the JobEnd to set.
#pragma once
#include <cstdint>

namespace mz {

enum class JobEnd : uint8_t {
  kNone,            // running, or stopped at a wait that ends nothing
  kDone,            // the job's closing request for a key, after its work
  kBadSettings,     // a setting missing or unknown: the program ends (LoadSettings)
  kNoHeader,        // the drawing has no HEADER section (ShowNoHeaderWarning)
  kNoOutputSpace,   // the corrected drawing would not fit on the output disk (AutoFix)
  kNoPrinter,       // the printer cannot be used: the program ends (PrinterBeginJob)
  kPrinterRefused,  // the printer took no byte: its prompt waits (PrinterSendByte)
};

}  // namespace mz
