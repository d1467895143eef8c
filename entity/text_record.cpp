// Texts laid out as boxes: the special characters and formatting codes of TEXT and MTEXT
// reduced to the characters they show, the lines of an MTEXT, and each box placed.
#include "entity/text_record.hpp"

#include <algorithm>
#include <cmath>

#include "platform/sjis.hpp"

namespace mz {

namespace {

// A character that stands for one the box counts but Shift JIS cannot show (a degree sign, a
// character given by its code).
constexpr std::string_view kStandIn = "?";

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The special characters %%c, %%d, %%p, %%nnn and %%%, the toggles %%u, %%o, %%k, and a
// character code \U+XXXX at text[i]: appends what they show to out and returns the bytes they
// take; 0 when none starts there.
size_t SpecialAt(std::string_view text, size_t i, std::string& out) {
  if (text[i] == '%' && i + 2 < text.size() && text[i + 1] == '%') {
    const char c = text[i + 2];
    switch (c) {
      case 'c':
      case 'C':
      case 'd':
      case 'D':
      case 'p':
      case 'P':
        out.append(kStandIn);
        return 3;
      case 'u':
      case 'U':
      case 'o':
      case 'O':
      case 'k':
      case 'K':
        return 3;
      case '%':
        out.push_back('%');
        return 3;
      default:
        if (c >= '0' && c <= '9' && i + 4 < text.size() && text[i + 3] >= '0' &&
            text[i + 3] <= '9' && text[i + 4] >= '0' && text[i + 4] <= '9') {
          out.append(kStandIn);
          return 5;
        }
        return 0;
    }
  }
  if (text[i] == '\\' && i + 6 < text.size() && (text[i + 1] == 'U' || text[i + 1] == 'u') &&
      text[i + 2] == '+' && IsHex(text[i + 3]) && IsHex(text[i + 4]) && IsHex(text[i + 5]) &&
      IsHex(text[i + 6])) {
    out.append(kStandIn);
    return 7;
  }
  return 0;
}

// TEXT: the characters it shows.
void PlainText(std::string_view text, std::string& out) {
  if (text.find_first_of("%\\") == std::string_view::npos) {
    out.append(text);  // no special characters
    return;
  }
  for (size_t i = 0; i < text.size();) {
    if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (size_t n = SpecialAt(text, i, out)) {
      i += n;
      continue;
    }
    out.push_back(text[i++]);
  }
}

// MTEXT: the characters of each paragraph, each paragraph ended by '\n' in out.
void PlainMText(std::string_view text, std::string& out) {
  size_t i = 0;
  const size_t n = text.size();
  // Skips a code's argument up to and with its ';'.
  const auto skipArgument = [&]() {
    while (i < n && text[i] != ';') ++i;
    if (i < n) ++i;
  };
  while (i < n) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(b) && i + 1 < n) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (size_t k = SpecialAt(text, i, out)) {
      i += k;
      continue;
    }
    if (b == '{' || b == '}') {
      ++i;
      continue;
    }
    if (b != '\\' || i + 1 >= n) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    const char code = text[i + 1];
    i += 2;
    switch (code) {
      case 'P':
      case 'X':
        out.push_back('\n');
        break;
      case '~':
        out.push_back(' ');
        break;
      case '\\':
      case '{':
      case '}':
        out.push_back(code);
        break;
      case 'M':
      case 'm':
        // \M+nXXXX: one double-byte character.
        if (i + 5 < n && text[i] == '+') {
          out.append("\x81\x45");
          i += 6;
        }
        break;
      case 'S': {
        // A stacked fraction "a^b;" (or a/b, a#b) as wide as its wider part.
        const size_t begin = i;
        while (i < n && text[i] != ';') ++i;
        const std::string_view stack = text.substr(begin, i - begin);
        if (i < n) ++i;
        const size_t split = stack.find_first_of("^/#");
        const std::string_view top = stack.substr(0, split);
        const std::string_view bottom =
            split == std::string_view::npos ? std::string_view() : stack.substr(split + 1);
        out.append(CharactersOf(top) >= CharactersOf(bottom) ? top : bottom);
        break;
      }
      case 'f':
      case 'F':
      case 'H':
      case 'W':
      case 'Q':
      case 'T':
      case 'A':
      case 'C':
      case 'c':
      case 'p':
        skipArgument();
        break;
      case 'L':
      case 'l':
      case 'O':
      case 'o':
      case 'K':
      case 'k':
      case 'N':
        break;
      default:
        out.push_back(code);
        break;
    }
  }
  out.push_back('\n');
}

// Splits one paragraph into lines of at most maxChars characters where it can: at blanks, and
// between double-byte characters. Appends [begin, end) offsets of plain.
void WrapParagraph(const std::string& plain, size_t begin, size_t end, size_t maxChars,
                   std::vector<std::pair<size_t, size_t>>& lines) {
  if (maxChars == 0) {
    lines.emplace_back(begin, end);
    return;
  }
  size_t lineBegin = begin, lineEnd = begin, lineChars = 0;
  size_t i = begin;
  while (i < end) {
    if (plain[i] == ' ') {
      ++i;
      continue;
    }
    // The next word: a run of single-byte characters, or one double-byte character.
    const size_t wordBegin = i;
    size_t chars = 0;
    if (IsLeadByte(static_cast<unsigned char>(plain[i])) && i + 1 < end) {
      i += 2;
      chars = 1;
    } else {
      while (i < end && plain[i] != ' ' &&
             !(IsLeadByte(static_cast<unsigned char>(plain[i])) && i + 1 < end)) {
        ++i;
        ++chars;
      }
    }
    const bool blankBefore = wordBegin > begin && plain[wordBegin - 1] == ' ';
    const size_t needed = lineChars + (lineChars > 0 && blankBefore ? 1 : 0) + chars;
    if (lineChars > 0 && needed > maxChars) {
      lines.emplace_back(lineBegin, lineEnd);
      lineBegin = wordBegin;
      lineChars = chars;
    } else {
      if (lineChars == 0) lineBegin = wordBegin;
      lineChars = needed;
    }
    lineEnd = i;
  }
  lines.emplace_back(lineBegin, lineChars == 0 ? lineBegin : lineEnd);
}

}  // namespace

size_t CharactersOf(std::string_view sjis) {
  size_t n = 0;
  for (size_t i = 0; i < sjis.size(); ++n) {
    if (IsLeadByte(static_cast<unsigned char>(sjis[i]))) {
      if (i + 1 >= sjis.size()) break;  // a lead byte at the end is not counted
      i += 2;
    } else {
      ++i;
    }
  }
  return n;
}

void LayOutText(const TextRecord& t, double defaultHeight, TextLayout& layout) {
  layout.lines.clear();
  layout.plain.clear();
  double height = t.height > 0.0 ? t.height : defaultHeight;
  if (!(height > 0.0) || !std::isfinite(height)) return;
  const double theta = t.rotation * (kPi / 180.0);
  Vec2 along{std::cos(theta), std::sin(theta)};
  Vec2 up{-along.y, along.x};

  if (t.kind != TextKind::kMText) {
    PlainText(t.text, layout.plain);
    const size_t n = CharactersOf(layout.plain);
    if (n == 0) return;
    const double factor = t.widthFactor > 0.0 ? t.widthFactor : 1.0;
    double width = static_cast<double>(n) * height * factor;
    Vec2 origin = t.insert;
    if ((t.horizontal == 3 || t.horizontal == 5) && t.hasAlign) {
      // Aligned and fit: the text runs from the first point to the second.
      const Vec2 d = t.align - t.insert;
      const double length = Length(d);
      if (length > 0.0) {
        along = d * (1.0 / length);
        up = {-along.y, along.x};
        width = length;
        if (t.horizontal == 3) height = length / (static_cast<double>(n) * factor);
      }
    } else {
      if (t.generation & 2) along = along * -1.0;
      if (t.generation & 4) up = up * -1.0;
      const bool aligned = (t.horizontal != 0 || t.vertical != 0) && t.hasAlign;
      const Vec2 anchor = aligned ? t.align : t.insert;
      double dx = 0.0, dy = 0.0;
      if (t.horizontal == 1 || t.horizontal == 4) dx = -width / 2;
      if (t.horizontal == 2) dx = -width;
      if (t.vertical == 2 || t.horizontal == 4) dy = -height / 2;
      if (t.vertical == 3) dy = -height;
      origin = anchor + along * dx + up * dy;
    }
    layout.lines.push_back({origin, along, up, width, height, layout.plain});
    return;
  }

  PlainMText(t.text, layout.plain);
  const size_t maxChars =
      t.boxWidth > 0.0 ? std::max<size_t>(1, static_cast<size_t>(t.boxWidth / height)) : 0;
  std::vector<std::pair<size_t, size_t>> spans;
  for (size_t begin = 0; begin < layout.plain.size();) {
    const size_t end = layout.plain.find('\n', begin);
    WrapParagraph(layout.plain, begin, end, maxChars, spans);
    begin = end + 1;
  }
  const double spacing = t.lineSpacing > 0.0 ? t.lineSpacing : 1.0;
  const double pitch = height * 5.0 / 3.0 * spacing;
  const double total = static_cast<double>(spans.size() - 1) * pitch + height;
  const int attachment = t.attachment >= 1 && t.attachment <= 9 ? t.attachment : 1;
  const int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
  const double top = row == 0 ? 0.0 : row == 1 ? total / 2 : total;
  for (size_t k = 0; k < spans.size(); ++k) {
    const std::string_view chars(layout.plain.data() + spans[k].first,
                                 spans[k].second - spans[k].first);
    const size_t n = CharactersOf(chars);
    if (n == 0) continue;
    const double width = static_cast<double>(n) * height;
    const double dx = column == 0 ? 0.0 : column == 1 ? -width / 2 : -width;
    const double dy = top - height - static_cast<double>(k) * pitch;
    layout.lines.push_back({t.insert + along * dx + up * dy, along, up, width, height, chars});
  }
}

}  // namespace mz
