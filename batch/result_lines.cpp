/*
 * Turns a finished DrawingReport into one line, as text for people or as JSON for scripts. Both
 * forms read the same report and leave it unchanged. The text form picks its wording by outcome
 * and leaves out what is empty, while the JSON form writes the same leading members for each
 * outcome, with null for a number that is 0.
 */
#include "batch/result_lines.hpp"

#include <algorithm>

#include "batch/json_writer.hpp"

namespace mz::batch {
namespace {

const char* StatusWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::kOk:
      return "ok";
    case Outcome::kError:
      return "error";
    case Outcome::kNotADrawing:
      return "not-a-drawing";
    case Outcome::kNothingToDraw:
      return "nothing-to-draw";
    case Outcome::kInterrupted:
      return "interrupted";
    case Outcome::kSkipped:
      return "skipped";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

std::string Written(const DrawingReport& r) {
  std::string s;
  for (const std::string& w : r.written) {
    if (!s.empty()) s += ", ";
    s += w;
    if (std::find(r.empty.begin(), r.empty.end(), w) != r.empty.end()) s += " (empty)";
    // The page belongs to the last name, which is where the run adds the PDF's. Comparing
    // addresses keeps an equal name earlier in the list from getting it too.
    if (r.page > 0 && &w == &r.written.back()) s += " (page " + std::to_string(r.page) + ")";
  }
  return s;
}

// The gloss with what stands behind it: "GLOSS: CAUSE: FILE".
std::string Explained(const DrawingReport& r) {
  std::string s = r.gloss;
  for (const std::string* more : {&r.cause, &r.file}) {
    // Empty parts take no separator: without a gloss, a cause "Permission denied" and a file
    // "a.dxf" give "Permission denied: a.dxf".
    if (more->empty()) continue;
    s += (s.empty() ? "" : ": ") + *more;
  }
  return s;
}

}  // namespace

std::string TextLine(const DrawingReport& r) {
  std::string line = r.drawing + ": ";
  // After a failure: what else would do it, what the job found all the same, what was written.
  std::string tail;
  // Each part brings its own "; ", so any of them can be missing. A success does not use the tail,
  // as its first part follows ": " instead.
  if (!r.hint.empty()) tail += "; " + r.hint;
  if (!r.summary.empty()) tail += "; " + r.summary;
  if (!r.written.empty()) tail.append("; wrote ").append(Written(r));
  switch (r.outcome) {
    case Outcome::kOk:
      line += "ok";
      if (!r.summary.empty()) line.append(": ").append(r.summary);
      if (!r.written.empty())
        line.append(r.summary.empty() ? ": wrote " : "; wrote ").append(Written(r));
      return line;
    case Outcome::kError: {
      line += "error";
      if (r.error != 0) line.append(" ").append(std::to_string(r.error));
      if (r.line > 0) line.append(" at line ").append(std::to_string(r.line));
      line += ": ";
      const std::string explained = Explained(r);
      // The program's message leads and the explanation goes in parentheses; without a message the
      // explanation stands alone, as in "error: cannot start a worker: ...".
      if (!r.message.empty()) {
        line += r.message;
        if (!explained.empty()) line.append(" (").append(explained).append(")");
      } else {
        line += explained;
      }
      return line + tail;
    }
    case Outcome::kNotADrawing:
      return line + "not a DXF drawing: " + r.gloss + tail;
    case Outcome::kNothingToDraw:
      return line + "nothing to draw: " + r.gloss + tail;
    case Outcome::kInterrupted:
      return line + "interrupted: left as it was";
    case Outcome::kSkipped:
      return line + "skipped: not started";
  }
  return line;
}

std::string JsonLine(const DrawingReport& r) {
  // Members appear in the order of these calls, so the job's own come last.
  return JsonObject()
      .Text("drawing", r.drawing)
      .Text("status", StatusWord(r.outcome))
      .Number("error", r.error != 0 ? std::optional<int64_t>(r.error) : std::nullopt)
      .TextOrNull("message", r.message)
      .TextOrNull("gloss", r.gloss)
      .Number("line", r.line > 0 ? std::optional<int64_t>(r.line) : std::nullopt)
      .TextOrNull("cause", r.cause)
      .TextOrNull("file", r.file)
      .TextOrNull("hint", r.hint)
      .Texts("written", r.written)
      .Texts("empty", r.empty)
      .Number("page", r.page > 0 ? std::optional<int64_t>(r.page) : std::nullopt)
      .Members(r.jobJson)
      .Line();
}

}  // namespace mz::batch
