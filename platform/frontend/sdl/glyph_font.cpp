// Hex font parsing: one pass over the file, skipping the lines of characters the screen cannot
// hold before decoding their bitmaps.
#include "platform/frontend/sdl/glyph_font.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/sjis.hpp"
#include "platform/sjis_unicode.hpp"

namespace mz {
namespace {

constexpr size_t kPlaneSize = 0x10000;

// The code points of every single- and double-byte Shift JIS character, plus U+FFFD.
const std::vector<bool>& Repertoire() {
  static const std::vector<bool> wanted = [] {
    std::vector<bool> w(kPlaneSize, false);
    for (int b = 0; b < 256; ++b) {
      if (auto cp = SjisByteToUnicode(static_cast<uint8_t>(b))) w[*cp] = true;
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        auto cp = SjisPairToUnicode(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
        if (cp && *cp < kPlaneSize) w[*cp] = true;
      }
    }
    w[kReplacementCharacter] = true;
    return w;
  }();
  return wanted;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes the bitmap of `digits` (32 or 64 hex digits) into `g`; false when malformed.
bool DecodeBitmap(std::string_view digits, Glyph& g) {
  const size_t perRow = digits.size() / 16;  // 2 or 4
  for (size_t row = 0; row < 16; ++row) {
    unsigned v = 0;
    for (size_t i = 0; i < perRow; ++i) {
      int d = HexDigit(digits[row * perRow + i]);
      if (d < 0) return false;
      v = v << 4 | static_cast<unsigned>(d);
    }
    g.rows[row] = static_cast<uint16_t>(perRow == 2 ? v << 8 : v);
  }
  g.width = perRow == 2 ? 8 : 16;
  return true;
}

}  // namespace

GlyphFont GlyphFont::Parse(std::string_view text) {
  const std::vector<bool>& wanted = Repertoire();
  GlyphFont font;
  font.glyphs_.resize(kPlaneSize);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Code points of the Basic Multilingual Plane have four digits.
    if (line.size() < 5 || line[4] != ':') continue;
    unsigned cp = 0;
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
      int d = HexDigit(line[i]);
      ok = d >= 0;
      cp = cp << 4 | static_cast<unsigned>(d);
    }
    if (!ok || !wanted[cp]) continue;
    std::string_view digits = line.substr(5);
    if (digits.size() != 32 && digits.size() != 64) continue;
    Glyph g;
    if (!DecodeBitmap(digits, g)) continue;
    if (font.glyphs_[cp].width == 0) ++font.count_;
    font.glyphs_[cp] = g;
  }
  return font;
}

GlyphFont GlyphFont::Load(const std::filesystem::path& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    throw std::runtime_error("cannot read the font " + path.string() + ": " +
                             std::strerror(errno) + " (Debian package unifont)");
  }
  std::string text;
  char buffer[1 << 16];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) text.append(buffer, n);
  GlyphFont font = Parse(text);
  if (font.Count() == 0) throw std::runtime_error("the font " + path.string() + " has no glyph");
  return font;
}

}  // namespace mz
