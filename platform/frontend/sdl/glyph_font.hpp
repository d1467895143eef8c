// The bitmap font of the window: 8 x 16 and 16 x 16 glyphs read from a GNU Unifont hex file,
// kept only for the characters the Shift JIS screen can show (the CP932 repertoire).
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace mz {

inline constexpr char kUnifontJapanesePath[] = "/usr/share/unifont/unifont_jp.hex";

struct Glyph {
  std::array<uint16_t, 16> rows{};  // bit 15 is the leftmost pixel, for both widths
  uint8_t width = 0;                // 8 or 16; 0 where the font has no glyph
};

class GlyphFont {
 public:
  // Reads and parses a hex file; throws std::runtime_error naming the file when it cannot be
  // read or holds no glyph.
  static GlyphFont Load(const std::filesystem::path& path);
  // Lines "XXXX:32 or 64 hex digits"; malformed lines and code points beyond the Basic
  // Multilingual Plane or outside CP932 (besides U+FFFD) are skipped.
  static GlyphFont Parse(std::string_view hexText);

  // The glyph of a code point, or nullptr.
  const Glyph* Find(char32_t codePoint) const {
    if (codePoint >= glyphs_.size() || glyphs_[codePoint].width == 0) return nullptr;
    return &glyphs_[codePoint];
  }
  size_t Count() const { return count_; }

 private:
  std::vector<Glyph> glyphs_;  // indexed by code point
  size_t count_ = 0;
};

}  // namespace mz
