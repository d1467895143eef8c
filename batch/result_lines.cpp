#include "batch/result_lines.hpp"

#include <cstdio>

#include "platform/sjis_unicode.hpp"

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

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    const std::optional<char32_t> cp = DecodeUtf8(text, pos);
    char escape[8];
    if (!cp) {
      pos = at + 1;
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[at]));
      out += escape;
    } else if (*cp == '"' || *cp == '\\') {
      out += '\\';
      out += static_cast<char>(*cp);
    } else if (*cp < 0x20) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(*cp));
      out += escape;
    } else {
      out.append(text, at, pos - at);
    }
  }
  return out + "\"";
}

std::string OrNull(const std::string& text) { return text.empty() ? "null" : Quoted(text); }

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
  std::string s = "{\"drawing\":" + Quoted(r.drawing) + ",\"status\":\"" + StatusWord(r.outcome) +
                  "\",\"error\":" + (r.error != 0 ? std::to_string(r.error) : "null") +
                  ",\"message\":" + OrNull(r.message) + ",\"gloss\":" + OrNull(r.gloss) +
                  ",\"written\":[";
  for (size_t i = 0; i < r.written.size(); ++i) {
    if (i > 0) s += ',';
    s += Quoted(r.written[i]);
  }
  s += "],\"page\":" + (r.page > 0 ? std::to_string(r.page) : std::string("null")) + "}";
  return s;
}

}  // namespace mz::batch
