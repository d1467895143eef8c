// What mizaro-batch says about each drawing on standard output: one line of text, or one JSON
// object (a line of its own) for scripts.
#pragma once
#include <string>
#include <vector>

namespace mz::batch {

enum class Outcome {
  kOk,
  kError,
  kNotADrawing,    // no DXF drawing in text form (an empty file, a text, random bytes)
  kNothingToDraw,  // print: the hard copy ran, and nothing of the drawing reached the paper
  kInterrupted,    // stopped by SIGINT; the drawing's files as they were
  kSkipped,        // not started (SIGINT, --stop-on-error)
};

struct DrawingReport {
  std::string drawing;  // as the user names it
  Outcome outcome = Outcome::kOk;
  int error = 0;        // the program's error number; 0: none (a failure shown as a message)
  std::string message;  // the program's message (UTF-8)
  std::string gloss;    // in English; the reason of kNotADrawing and kNothingToDraw
  int line = 0;         // the line of the drawing its reading stood at when it failed (0: none)
  std::string cause;    // the host's reason behind the error ("Permission denied")
  std::string file;     // the file the failure is about, as the user names it
  std::string hint;     // what else would do it ("prints with --entities=all")
  std::vector<std::string> written;  // files, as the user names them
  std::vector<std::string> empty;    // those of them written empty
  int page = 0;                      // its page of --to=FILE.pdf (0: none)
  std::string summary;               // what the job found, after "ok: " (check)
  std::string jobJson;  // the job's own members, as a JSON object's Line() (report, check)
};

// "plans/a.dxf: ok: wrote plans/a.HED", "plans/b.dxf: error 62 at line 120: MESSAGE (GLOSS)",
// "plans/c.dxf: not a DXF drawing: the file is empty", ...
std::string TextLine(const DrawingReport& report);
// {"drawing":...,"status":"ok"|"error"|"not-a-drawing"|"nothing-to-draw"|"interrupted"|
//  "skipped","error":N|null,"message":...,"gloss":...,"line":N|null,"cause":...,"file":...,
//  "hint":...,"written":[...],"empty":[...],"page":N|null, then the job's members}. Bytes that
// are no UTF-8 are written as \u00XX.
std::string JsonLine(const DrawingReport& report);

}  // namespace mz::batch
