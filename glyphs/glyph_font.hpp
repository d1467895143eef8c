// The glyph font: an outline font file read with FreeType, opened once per path and kept for
// the life of the process, its characters read on first use and flattened once per tolerance
// class. FreeType's types stay inside glyph_font.cpp. One thread: nothing here is locked.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "glyphs/geometry.hpp"
#include "glyphs/outline.hpp"

namespace mz::glyphs {

// The environment variable that names the font file when the caller names none.
inline constexpr const char* kFontVariable = "MIZARO_GLYPH_FONT";
// The font file of the build (the Debian package's file; the build may set another), and the
// name any Japanese gothic font package gives its file through the alternatives system.
const char* DefaultFontPath();
inline constexpr const char* kJapaneseGothicAlternative =
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf";

// The font file to use: `path` when not empty, else the variable's value when set and not
// empty, else the default path when that file exists, else the alternative when that exists,
// else the default path (which then fails to open, and says so).
std::string FontPath(std::string_view path = {});

// Flattening tolerances come in classes: class k flattens to within 2^-k em. Class 2 is the
// coarsest, kFinestClass the finest.
inline constexpr int kCoarsestClass = 2;
inline constexpr int kFinestClass = 14;
// The coarsest class whose tolerance is at most `toleranceEm`, clamped to the range; a value
// that is not positive and finite gives the coarsest class.
int ToleranceClass(double toleranceEm);
inline double ClassTolerance(int toleranceClass) { return 1.0 / (1 << toleranceClass); }

// A glyph's contours flattened at one tolerance class, and their extents.
struct FlatGlyph {
  int toleranceClass = 0;
  Strokes contours;
  Extents extents;
};

// One character of the font, in em units with the origin on the baseline at the pen.
struct Glyph {
  bool present = false;  // false: the font has no such character
  double advance = 0;    // how far the pen moves
  Outline outline;
  // Flattened contours by tolerance class, filled by GlyphFont::Flattened (a deque: what it
  // handed out stays where it is).
  mutable std::deque<FlatGlyph> flattened;
};

class GlyphFont {
 public:
  // Opens the file. A file that is missing or no font gives a font with no characters (every
  // character a placeholder): Loaded() is false and Problem() says why.
  explicit GlyphFont(std::string path);
  ~GlyphFont();
  GlyphFont(const GlyphFont&) = delete;
  GlyphFont& operator=(const GlyphFont&) = delete;

  bool Loaded() const { return face_ != nullptr; }
  const std::string& Path() const { return path_; }
  const std::string& Problem() const { return problem_; }

  // Heights in em units: the top of the capital letters (of "H"), the depth of the descenders
  // below the baseline (of "p"), and how far below the baseline the em square (the cell of a
  // full-width character) begins.
  double CapHeight() const { return capHeight_; }
  double Descent() const { return descent_; }
  double FrameBottom() const { return frameBottom_; }

  // The character, read from the file on first use and kept. A character the font lacks is
  // looked up under its stand-ins first (the diameter sign under the empty-set sign and O with
  // stroke); when none is there, the glyph is one that is not present (and is not kept). A
  // character the font maps to a glyph that cannot be read, or to an empty outline though it
  // shows ink (a damaged font), is one that is not present too, kept and counted.
  const Glyph& Find(char32_t codePoint);
  // The glyph's contours as closed polylines within the class's tolerance, flattened once, with
  // their extents.
  const FlatGlyph& Flattened(const Glyph& glyph, int toleranceClass);
  const Strokes& Contours(const Glyph& glyph, int toleranceClass) {
    return Flattened(glyph, toleranceClass).contours;
  }

  size_t CachedCharacters() const { return glyphs_.size(); }
  // Characters asked for so far whose glyph the font has but cannot give.
  size_t DamagedCharacters() const { return damaged_; }

 private:
  struct Face;
  enum class ReadResult { kRead, kMissing, kDamaged };
  ReadResult Read(char32_t codePoint, Glyph& glyph);

  std::string path_;
  std::string problem_;
  std::unique_ptr<Face> face_;
  double capHeight_ = 0.7;
  double descent_ = 0.2;
  double frameBottom_ = 0.12;
  std::unordered_map<char32_t, Glyph> glyphs_;
  size_t damaged_ = 0;
};

// The process-wide font for FontPath(path), opened on the first call that names that file and
// kept until the process ends.
GlyphFont& SharedFont(std::string_view path = {});

}  // namespace mz::glyphs
