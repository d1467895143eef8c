#include "dxf/drawing_kind.hpp"

#include <algorithm>

namespace mz {
namespace {

std::string_view Trimmed(std::string_view line) {
  const size_t begin = line.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return line.substr(begin, line.find_last_not_of(" \t") - begin + 1);
}

bool IsWholeNumber(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  return !text.empty() && text.size() <= 6 &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A line as the message shows it: printable ASCII, at most 24 characters.
std::string Shown(std::string_view line) {
  std::string s;
  for (char c : line.substr(0, 24)) s += c >= 0x20 && c < 0x7F ? c : '?';
  return line.size() > 24 ? s + "..." : s;
}

}  // namespace

DrawingSniff SniffDrawing(std::string_view head) {
  // A Ctrl-Z ends a text file wherever it stands.
  head = head.substr(0, std::min(head.find('\x1a'), head.size()));
  if (head.starts_with("AutoCAD Binary DXF")) {
    return {false, "a binary DXF drawing (MIZARO reads DXF in text form)"};
  }
  if (head.size() >= 6 && head.starts_with("AC1") && IsWholeNumber(head.substr(3, 3))) {
    return {false, "a DWG drawing (MIZARO reads DXF in text form)"};
  }
  if (head.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return {false, "the file is empty"};
  }
  size_t at = 0;
  for (int line = 1; line <= 2 * kSniffGroups && at < head.size(); ++line) {
    const size_t lf = head.find('\n', at);
    // A line cut by the end of what was read is judged as far as it goes.
    std::string_view text = head.substr(at, lf == std::string_view::npos ? head.npos : lf - at);
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (line % 2 == 1 && !IsWholeNumber(Trimmed(text))) {
      return {false, "line " + std::to_string(line) + " is no group code: '" + Shown(text) + "'"};
    }
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return {true, ""};
}

}  // namespace mz
