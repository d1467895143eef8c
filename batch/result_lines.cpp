#include "batch/result_lines.hpp"

#include "batch/json_writer.hpp"

namespace mz::batch {
namespace {

const char* StatusWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::kOk:
      return "ok";
    case Outcome::kError:
      return "error";
    case Outcome::kInterrupted:
      return "interrupted";
    case Outcome::kSkipped:
      return "skipped";
  }
  return "";
}

std::string Written(const DrawingReport& r) {
  std::string s;
  for (const std::string& w : r.written) {
    if (!s.empty()) s += ", ";
    s += w;
    if (r.page > 0 && &w == &r.written.back()) s += " (page " + std::to_string(r.page) + ")";
  }
  return s;
}

}  // namespace

std::string TextLine(const DrawingReport& r) {
  std::string line = r.drawing + ": ";
  switch (r.outcome) {
    case Outcome::kOk:
      line += "ok";
      if (!r.written.empty()) line.append(": wrote ").append(Written(r));
      return line;
    case Outcome::kError: {
      line += "error";
      if (r.error != 0) line.append(" ").append(std::to_string(r.error));
      line += ": ";
      if (!r.message.empty()) {
        line += r.message;
        if (!r.gloss.empty()) line.append(" (").append(r.gloss).append(")");
      } else {
        line += r.gloss;
      }
      if (!r.written.empty()) line.append("; wrote ").append(Written(r));
      return line;
    }
    case Outcome::kInterrupted:
      return line + "interrupted: left as it was";
    case Outcome::kSkipped:
      return line + "skipped: not started";
  }
  return line;
}

std::string JsonLine(const DrawingReport& r) {
  return JsonObject()
      .Text("drawing", r.drawing)
      .Text("status", StatusWord(r.outcome))
      .Number("error", r.error != 0 ? std::optional<int64_t>(r.error) : std::nullopt)
      .TextOrNull("message", r.message)
      .TextOrNull("gloss", r.gloss)
      .Texts("written", r.written)
      .Number("page", r.page > 0 ? std::optional<int64_t>(r.page) : std::nullopt)
      .Line();
}

}  // namespace mz::batch
