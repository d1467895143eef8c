// Hex font parsing: one pass over the file, skipping the lines of characters the screen cannot
// hold before decoding their bitmaps.
#include "platform/frontend/sdl/glyph_font.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// The value of each hex digit, -1 for any other byte.
constexpr std::array<int8_t, 256> kHexValue = [] {
  std::array<int8_t, 256> t{};
  t.fill(-1);
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    t['A' + i] = static_cast<int8_t>(10 + i);
    t['a' + i] = static_cast<int8_t>(10 + i);
  }
  return t;
}();

int HexDigit(char c) { return kHexValue[static_cast<unsigned char>(c)]; }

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
  const char* next = text.data();
  const char* const last = text.data() + text.size();
  while (next < last) {
    const char* end = static_cast<const char*>(std::memchr(next, '\n', last - next));
    if (!end) end = last;
    std::string_view line(next, end - next);
    next = end + 1;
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
  auto failure = [&path](int error) {
    return std::runtime_error("cannot read the font " + path.string() + ": " +
                              std::strerror(error) + " (Debian package unifont)");
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw failure(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    throw failure(error);
  }
  // Mapped rather than read: the file is a few megabytes and is parsed once.
  const size_t size = static_cast<size_t>(st.st_size);
  void* map = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
  const int error = errno;
  ::close(fd);
  if (map == MAP_FAILED) throw failure(error);
  GlyphFont font = Parse(std::string_view(static_cast<const char*>(map), map ? size : 0));
  if (map) ::munmap(map, size);
  if (font.Count() == 0) throw std::runtime_error("the font " + path.string() + " has no glyph");
  return font;
}

}  // namespace mz
