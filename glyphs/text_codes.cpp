/*
 * Turns a drawing text in Shift JIS or UTF-8 into a run of items: characters with their sizing and
 * lines, and paragraph breaks. Next runs Step, or StackStep inside a \S stack, until one of them
 * has filled the single slot next_, so a step may emit one item at most and has to move i_
 * forward. PercentCode, Escape and Caret return false with i_ unmoved for a code they do not know,
 * and Step then passes the same byte to Character as plain text. Braces, carets and backslash
 * codes other than \U+ and \M+ count only when mtext_ is set.
 */
#include "glyphs/text_codes.hpp"

#include <optional>

#include "platform/sjis.hpp"
#include "platform/sjis_unicode.hpp"

namespace mz::glyphs {
namespace {

// Takes four bits per digit from the left, in either case: "00e9" gives 0xE9. One other character
// rejects the whole run. Callers check the length first and pass four digits.
std::optional<unsigned> HexValue(std::string_view digits) {
  unsigned v = 0;
  for (char c : digits) {
    v <<= 4;
    if (c >= '0' && c <= '9') {
      v |= static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      v |= static_cast<unsigned>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      v |= static_cast<unsigned>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return v;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The code point and sizing of a single byte of Shift JIS.
TextItem SingleByte(uint8_t b) {
  TextItem item;
  std::optional<char32_t> cp = SjisByteToUnicode(b);
  item.codePoint = cp.value_or(kNoCharacter);
  // In Shift JIS 0xA1 to 0xDF are the half-width kana, which SizingOf frames likewise under U+FF61
  // to U+FF9F.
  item.sizing = b >= 0xA1 && b <= 0xDF ? Sizing::kFrame : Sizing::kCapitals;
  return item;
}

TextItem DoubleByte(uint8_t lead, uint8_t trail) {
  TextItem item;
  item.codePoint = SjisPairToUnicode(lead, trail).value_or(kNoCharacter);
  item.sizing = Sizing::kFrame;
  return item;
}

// The signs of the old special codes %%127 (degree), %%128 (plus-minus) and %%129 (diameter),
// which early drawings write in place of %%d, %%p and %%c; 0 for any other number.
char32_t OldSpecialCode(int n) {
  switch (n) {
    case 127:
      return 0x00B0;
    case 128:
      return 0x00B1;
    case 129:
      return 0x2300;
    default:
      return 0;
  }
}

// The sizing of a character given by its code point (\U+XXXX).
Sizing SizingOf(char32_t cp) {
  if (cp < 0x80) return Sizing::kCapitals;
  if (cp >= 0xFF61 && cp <= 0xFF9F) return Sizing::kFrame;  // half-width kana
  return Sizing::kByAdvance;
}

}  // namespace

TextDecoder::TextDecoder(std::string_view text, bool mtext, TextEncoding encoding)
    : s_(text), mtext_(mtext), utf8_(encoding == TextEncoding::kUtf8) {}

bool TextDecoder::Next(TextItem& item) {
  // A step may emit nothing (%%u, a brace, a skipped \f...;), so one call can take several.
  while (!ready_) {
    if (i_ >= s_.size()) return false;
    if (inStack_) {
      StackStep();
    } else {
      Step();
    }
  }
  ready_ = false;
  item = next_;
  return true;
}

void TextDecoder::Emit(TextItem item) {
  // Each item carries the lines in force when it is emitted; a later %%u or closing brace does not
  // alter it.
  item.lines = lines_;
  next_ = item;
  ready_ = true;
  last_ = item;
  emitted_ = true;
}

void TextDecoder::EmitCodePoint(char32_t cp, Sizing sizing) {
  TextItem item;
  item.codePoint = cp;
  item.sizing = sizing;
  Emit(item);
}

void TextDecoder::Break() {
  TextItem item;
  item.kind = TextItem::Kind::kParagraphBreak;
  Emit(item);
}

// Near the end substr gives a shorter piece, which compares unequal. It throws if i_ is beyond the
// text's length.
bool TextDecoder::At(std::string_view what) const { return s_.substr(i_, what.size()) == what; }

void TextDecoder::Character() {
  if (utf8_) {
    size_t at = i_;
    std::optional<char32_t> cp = DecodeUtf8(s_, i_);
    if (!cp || *cp < 0x20 || *cp == 0x7F) {
      // Resuming one byte after the start, wherever the decoder stopped, picks the text up again
      // at the next readable byte.
      i_ = at + 1;
      EmitCodePoint(kNoCharacter, Sizing::kCapitals);
    } else {
      EmitCodePoint(*cp, SizingOf(*cp));
    }
    return;
  }
  auto b = static_cast<uint8_t>(s_[i_]);
  // Both bytes are consumed together because a trail byte can equal a code character: 0x95 0x5C is
  // one kanji, and Step must not take its 0x5C for a backslash. A lead byte that ends the text is
  // read as a single byte.
  if (IsLeadByte(b) && i_ + 1 < s_.size()) {
    Emit(DoubleByte(b, static_cast<uint8_t>(s_[i_ + 1])));
    i_ += 2;
  } else {
    Emit(SingleByte(b));
    i_ += 1;
  }
}

void TextDecoder::Step() {
  char c = s_[i_];
  if (c == '%' && At("%%") && i_ + 2 < s_.size() && PercentCode()) return;
  if (c == '\\' && i_ + 1 < s_.size() && Escape()) return;
  if (mtext_) {
    if (c == '{') {
      // Groups deeper than kMaxGroupDepth are counted but not saved, so braces still pair up and
      // saved_ is not overrun; closing such a group leaves lines_ as it is. An unmatched closing
      // brace is just skipped.
      if (depth_ < kMaxGroupDepth) saved_[depth_] = lines_;
      ++depth_;
      ++i_;
      return;
    }
    if (c == '}') {
      if (depth_ > 0) {
        --depth_;
        if (depth_ < kMaxGroupDepth) lines_ = saved_[depth_];
      }
      ++i_;
      return;
    }
    if (c == '^' && i_ + 1 < s_.size() && Caret()) return;
  }
  Character();
}

bool TextDecoder::PercentCode() {
  char k = Lower(s_[i_ + 2]);
  switch (k) {
    case 'c':
      EmitCodePoint(0x2300, Sizing::kByAdvance);
      break;
    case 'd':
      EmitCodePoint(0x00B0, Sizing::kByAdvance);
      break;
    case 'p':
      EmitCodePoint(0x00B1, Sizing::kByAdvance);
      break;
    case 'u':
      // %%u and %%o toggle, so the same code starts and ends a line, whereas \L and \l set and
      // clear it.
      lines_ ^= kUnderline;
      break;
    case 'o':
      lines_ ^= kOverline;
      break;
    case '%':
      EmitCodePoint(U'%', Sizing::kCapitals);
      break;
    default: {
      // A numeric code needs exactly three digits: %%065 gives 65, the letter A.
      if (i_ + 5 > s_.size() || !IsDigit(s_[i_ + 2]) || !IsDigit(s_[i_ + 3]) ||
          !IsDigit(s_[i_ + 4])) {
        return false;
      }
      int n = (s_[i_ + 2] - '0') * 100 + (s_[i_ + 3] - '0') * 10 + (s_[i_ + 4] - '0');
      // Looked up before the byte range, since 127 and 128 would otherwise be read as Shift JIS
      // bytes.
      if (const char32_t sign = OldSpecialCode(n); sign != 0) {
        EmitCodePoint(sign, Sizing::kByAdvance);
      } else if (n < 256) {
        Emit(SingleByte(static_cast<uint8_t>(n)));
      } else {
        EmitCodePoint(kNoCharacter, Sizing::kCapitals);
      }
      i_ += 5;
      return true;
    }
  }
  i_ += 3;
  return true;
}

bool TextDecoder::Escape() {
  char k = s_[i_ + 1];
  if (k == 'U' && At("\\U+") && i_ + 7 <= s_.size()) {
    if (std::optional<unsigned> v = HexValue(s_.substr(i_ + 3, 4))) {
      EmitCodePoint(*v, SizingOf(*v));
      i_ += 7;
      return true;
    }
    return false;
  }
  if (k == 'M' && At("\\M+") && i_ + 8 <= s_.size() && IsDigit(s_[i_ + 3])) {
    std::optional<unsigned> v = HexValue(s_.substr(i_ + 4, 4));
    if (!v) return false;
    // Only digit 1 is decoded, as Shift JIS: \M+182A0 splits into lead 0x82 and trail 0xA0.
    // Another digit still uses up all eight characters and gives one kNoCharacter.
    if (s_[i_ + 3] != '1') {
      EmitCodePoint(kNoCharacter, Sizing::kFrame);
    } else if (*v < 0x100) {
      Emit(SingleByte(static_cast<uint8_t>(*v)));
    } else {
      Emit(DoubleByte(static_cast<uint8_t>(*v >> 8), static_cast<uint8_t>(*v & 0xFF)));
    }
    i_ += 8;
    return true;
  }
  if (!mtext_) return false;
  switch (k) {
    case 'P':
    case 'N':
    case 'X':
      Break();
      break;
    case '~':
      EmitCodePoint(0x00A0, Sizing::kCapitals);
      break;
    case '\\':
    case '{':
    case '}':
      EmitCodePoint(static_cast<char32_t>(k), Sizing::kCapitals);
      break;
    case 'L':
      lines_ |= kUnderline;
      break;
    case 'l':
      lines_ &= ~kUnderline;
      break;
    case 'O':
      lines_ |= kOverline;
      break;
    case 'o':
      lines_ &= ~kOverline;
      break;
    case 'K':
      lines_ |= kStrikeThrough;
      break;
    case 'k':
      lines_ &= ~kStrikeThrough;
      break;
    case 'f':
    case 'F':
    case 'H':
    case 'W':
    case 'Q':
    case 'T':
    case 'A':
    case 'C':
    case 'c':
    case 'p': {
      // These codes take an argument up to the semicolon and are skipped with it; without a
      // semicolon the rest of the text goes too. A plain byte search works because Shift JIS trail
      // bytes start at 0x40, above ';' (0x3B).
      size_t end = s_.find(';', i_ + 2);
      i_ = end == std::string_view::npos ? s_.size() : end + 1;
      return true;
    }
    case 'S':
      // \S upper ^ lower ; (or / or #) as plain text, set off by a blank after a digit
      // ("10 1/2"); its characters come one by one (StackStep).
      i_ += 2;
      // Set before the blank is emitted, so that the following call to Next continues in
      // StackStep.
      inStack_ = true;
      if (emitted_ && last_.kind == TextItem::Kind::kCharacter && last_.codePoint >= U'0' &&
          last_.codePoint <= U'9') {
        EmitCodePoint(U' ', Sizing::kCapitals);
      }
      return true;
    default:
      return false;
  }
  i_ += 2;
  return true;
}

void TextDecoder::StackStep() {
  // A backslash inside takes the next character literally (\; \^ \/ \#).
  char c = s_[i_];
  if (c == ';') {
    ++i_;
    inStack_ = false;
  } else if (c == '\\' && i_ + 1 < s_.size()) {
    ++i_;
    Character();
  } else if (c == '^') {
    // "1^2;" comes out as "1 2" and "1#2;" as "1/2"; a plain slash passes through Character
    // unchanged.
    EmitCodePoint(U' ', Sizing::kCapitals);
    ++i_;
  } else if (c == '#') {
    EmitCodePoint(U'/', Sizing::kCapitals);
    ++i_;
  } else {
    Character();
  }
}

bool TextDecoder::Caret() {
  char k = s_[i_ + 1];
  if (k == 'J') {
    Break();
  } else if (k == 'I') {
    EmitCodePoint(U' ', Sizing::kCapitals);
  } else if (k == ' ') {
    // A caret followed by a blank stands for the caret itself, and the blank is consumed with it.
    EmitCodePoint(U'^', Sizing::kCapitals);
  } else {
    return false;
  }
  i_ += 2;
  return true;
}

// Appends to `out` without clearing it, as DecodeMText does.
void DecodeText(std::string_view text, std::vector<TextItem>& out, TextEncoding encoding) {
  TextDecoder decoder(text, false, encoding);
  for (TextItem item; decoder.Next(item);) out.push_back(item);
}

void DecodeMText(std::string_view text, std::vector<TextItem>& out, TextEncoding encoding) {
  TextDecoder decoder(text, true, encoding);
  for (TextItem item; decoder.Next(item);) out.push_back(item);
}

}  // namespace mz::glyphs
