// What mizaro-batch says about each drawing on standard output: one line of text, or one JSON
// object (a line of its own) for scripts.
#pragma once
#include <string>
#include <vector>

namespace mz::batch {

enum class Outcome {
  kOk,
  kError,
  kInterrupted,  // stopped by SIGINT; the drawing's files as they were
  kSkipped,      // not started (SIGINT, --stop-on-error)
};

struct DrawingReport {
  std::string drawing;  // as the user names it
  Outcome outcome = Outcome::kOk;
  int error = 0;        // the program's error number; 0: none (a failure shown as a message)
  std::string message;  // the program's message (UTF-8)
  std::string gloss;    // in English
  std::vector<std::string> written;  // files, as the user names them
  int page = 0;                      // its page of --to=FILE.pdf (0: none)
};

// "plans/a.dxf: ok: wrote plans/a.HED", "plans/b.dxf: error 62: MESSAGE (GLOSS)", ...
std::string TextLine(const DrawingReport& report);
// {"drawing":...,"status":"ok"|"error"|"interrupted"|"skipped","error":N|null,"message":...,
//  "gloss":...,"written":[...],"page":N|null}. Bytes that are no UTF-8 are written as \u00XX.
std::string JsonLine(const DrawingReport& report);

}  // namespace mz::batch
