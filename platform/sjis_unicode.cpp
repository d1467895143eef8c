/*
 * Converts between Shift JIS, Unicode code points and UTF-8. Decoding goes through code points:
 * single bytes are mapped by arithmetic, pairs are looked up in a table that iconv fills on first
 * use, and the result is appended as UTF-8. Encoding goes the other way, turning the code point
 * into UTF-8 and passing it to an iconv descriptor opened for that one call. Apart from the table,
 * which does not change once built, no state is kept between calls.
 */
#include "platform/sjis_unicode.hpp"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "platform/sjis.hpp"

namespace mz {
namespace {

// Code points of every double-byte character, indexed by lead << 8 | trail; 0 where none.
const std::vector<char32_t>& DoubleByteTable() {
  // Initialised on the first call, and once only even when threads race for it. If iconv_open
  // fails, the exception leaves the table unbuilt and the next call tries again.
  static const std::vector<char32_t> table = [] {
    std::vector<char32_t> t(65536, 0);
    iconv_t cd = iconv_open("UTF-32BE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932");
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        unsigned char out[8] = {};
        char* src = in;
        char* dst = reinterpret_cast<char*>(out);
        size_t inLeft = 2, outLeft = sizeof out;
        // Returns the descriptor to its initial state, so that a rejected pair cannot affect the
        // next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) continue;
        // Keeps a pair only if both bytes were consumed and gave exactly one UTF-32 unit of four
        // bytes.
        if (inLeft != 0 || sizeof out - outLeft != 4) continue;
        t[lead << 8 | trail] = char32_t{out[0]} << 24 | char32_t{out[1]} << 16 |
                               char32_t{out[2]} << 8 | char32_t{out[3]};
      }
    }
    iconv_close(cd);
    return t;
  }();
  return table;
}

}  // namespace

std::optional<char32_t> SjisByteToUnicode(uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x7E) return char32_t{byte};
  // The kana keep their order in both sets: B1h gives FF61h + 10h = U+FF71.
  if (byte >= 0xA1 && byte <= 0xDF) return char32_t{0xFF61u + (byte - 0xA1u)};
  return std::nullopt;
}

std::optional<char32_t> SjisPairToUnicode(uint8_t lead, uint8_t trail) {
  if (!IsLeadByte(lead)) return std::nullopt;
  // Any trail byte is a valid index, at most FCFFh; trails the table skipped, such as 7Fh, read 0.
  char32_t cp = DoubleByteTable()[lead << 8 | trail];
  if (cp == 0) return std::nullopt;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+3042 becomes E3h 81h 82h.
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string SjisToUtf8(std::string_view sjis) {
  std::string out;
  // Fits pairs, two bytes becoming three; half-width kana grow from one byte to three, so the
  // string may still reallocate.
  out.reserve(sjis.size() * 3 / 2);
  for (size_t i = 0; i < sjis.size(); ++i) {
    auto b = static_cast<uint8_t>(sjis[i]);
    if (b < 0x20 || b == 0x7F) {
      out += static_cast<char>(b);
    } else if (IsLeadByte(b) && i + 1 < sjis.size()) {
      auto cp = SjisPairToUnicode(b, static_cast<uint8_t>(sjis[i + 1]));
      // A pair that is no character consumes only its lead byte, as a decoder resyncs.
      if (cp) ++i;
      AppendUtf8(out, cp.value_or(kReplacementCharacter));
    } else {
      // A lead byte that ends the text also comes here and becomes U+FFFD.
      AppendUtf8(out, SjisByteToUnicode(b).value_or(kReplacementCharacter));
    }
  }
  return out;
}

std::optional<std::string> UnicodeToSjis(char32_t cp) {
  if (cp < 0x80) return std::string(1, static_cast<char>(cp));
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  std::string utf8;
  AppendUtf8(utf8, cp);
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932");
  char out[8] = {};
  char* src = utf8.data();
  char* dst = out;
  size_t inLeft = utf8.size(), outLeft = sizeof out;
  size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
  size_t n = sizeof out - outLeft;
  if (n < 1 || n > 2) return std::nullopt;
  return std::string(out, n);
}

// On failure `pos` stays where it was, so a caller that goes on must step past the bad byte
// itself.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  auto b0 = static_cast<uint8_t>(text[pos]);
  int extra = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++pos;
    return char32_t{b0};
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  if (pos + extra >= text.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    auto b = static_cast<uint8_t>(text[pos + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (b & 0x3F);
  }
  // Smallest code point for each count of extra bytes, which rejects overlong forms: C0h 80h
  // decodes to 0, below 80h.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += extra + 1;
  return cp;
}

}  // namespace mz
