#include "glyphs/glyph_font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#ifndef MIZARO_GLYPH_FONT_DEFAULT
#define MIZARO_GLYPH_FONT_DEFAULT "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf"
#endif

namespace mz::glyphs {

const char* DefaultFontPath() { return MIZARO_GLYPH_FONT_DEFAULT; }

std::string FontPath(std::string_view path) {
  if (!path.empty()) return std::string(path);
  const char* named = std::getenv(kFontVariable);
  if (named != nullptr && *named != '\0') return named;
  std::error_code ec;
  if (std::filesystem::is_regular_file(DefaultFontPath(), ec)) return DefaultFontPath();
  if (std::filesystem::is_regular_file(kJapaneseGothicAlternative, ec)) {
    return kJapaneseGothicAlternative;
  }
  // With neither file present the default is returned all the same, so that opening it fails with
  // a message naming it.
  return DefaultFontPath();
}

int ToleranceClass(double toleranceEm) {
  // NaN fails the comparison too, so it gets the coarsest class like zero, negatives and infinity.
  if (!(toleranceEm > 0) || !std::isfinite(toleranceEm)) return kCoarsestClass;
  int exponent = 0;
  // tolerance = m 2^e with m in [1/2, 1): 2^-k <= tolerance exactly when k >= 1 - e.
  std::frexp(toleranceEm, &exponent);
  // 0.01 is 0.64 * 2^-6, so k is 7 and 2^-7 = 0.0078 lies within it; an exact 0.25 gives k = 2.
  int k = 1 - exponent;
  if (k < kCoarsestClass) return kCoarsestClass;
  if (k > kFinestClass) return kFinestClass;
  return k;
}

struct GlyphFont::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face goes first: closing the library frees its faces, and FT_Done_Face would then work on
  // freed memory.
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

namespace {

// Decomposes a FreeType outline (font units) into an Outline in em units.
struct Decomposer {
  Outline* out;
  double perUnit;
  Point At(const FT_Vector* v) const { return {v->x * perUnit, v->y * perUnit}; }

  // FreeType takes plain C callbacks, so the Decomposer comes back through the user pointer; a
  // callback returning nonzero would end the decomposition.
  static Decomposer& Of(void* user) { return *static_cast<Decomposer*>(user); }
  static int Move(const FT_Vector* to, void* user) {
    Decomposer& d = Of(user);
    d.out->ops.push_back(Outline::Op::kMove);
    d.out->points.push_back(d.At(to));
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    Decomposer& d = Of(user);
    d.out->ops.push_back(Outline::Op::kLine);
    d.out->points.push_back(d.At(to));
    return 0;
  }
  static int Conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    Decomposer& d = Of(user);
    d.out->ops.push_back(Outline::Op::kConic);
    d.out->points.push_back(d.At(control));
    d.out->points.push_back(d.At(to));
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    Decomposer& d = Of(user);
    d.out->ops.push_back(Outline::Op::kCubic);
    d.out->points.push_back(d.At(c1));
    d.out->points.push_back(d.At(c2));
    d.out->points.push_back(d.At(to));
    return 0;
  }
};

// Stand-ins for characters outline fonts often lack, tried in order.
std::vector<char32_t> StandInsFor(char32_t cp) {
  switch (cp) {
    case 0x2300:  // diameter sign
      return {0x2205, 0x00D8};
    default:
      return {};
  }
}

}  // namespace

GlyphFont::GlyphFont(std::string path) : path_(std::move(path)) {
  auto face = std::make_unique<Face>();
  if (FT_Init_FreeType(&face->library) != 0) {
    problem_ = "FreeType did not start";
    return;
  }
  if (FT_Error e = FT_New_Face(face->library, path_.c_str(), 0, &face->face); e != 0) {
    // Keeps ~Face from closing a face that was never opened.
    face->face = nullptr;
    problem_ = path_ + ": cannot be opened as a font (FreeType error " + std::to_string(e) + ")";
    return;
  }
  FT_Face f = face->face;
  if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0 ||
      FT_Select_Charmap(f, FT_ENCODING_UNICODE) != 0) {
    problem_ = path_ + ": not an outline font with a Unicode character map";
    return;
  }
  // Must come before the Find calls below, since Read returns false while face_ is null.
  face_ = std::move(face);
  double perUnit = 1.0 / f->units_per_EM;
  // The em square of a full-width character spans the font's descender to its ascender when
  // they add up to the em (as in Japanese fonts); else it sits on the descender line.
  if (f->descender < 0 && -f->descender < f->units_per_EM) frameBottom_ = -f->descender * perUnit;
  // A font without H or p yields no points, so top or depth stays 0 and the measure is taken
  // elsewhere or keeps its initial value.
  double top = 0, depth = 0;
  for (const Point& p : Find(U'H').outline.points) top = std::max(top, p.y);
  for (const Point& p : Find(U'p').outline.points) depth = std::max(depth, -p.y);
  if (depth > 0) descent_ = depth;
  if (top > 0) {
    capHeight_ = top;
  } else if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
             os2 != nullptr && os2->version >= 2 && os2->sCapHeight > 0) {
    capHeight_ = os2->sCapHeight * perUnit;
  }
}

// Defined here because face_ can only be deleted where Face is complete.
GlyphFont::~GlyphFont() = default;

bool GlyphFont::Read(char32_t cp, Glyph& glyph) {
  if (!face_) return false;
  FT_Face f = face_->face;
  FT_UInt index = FT_Get_Char_Index(f, cp);
  if (index == 0) return false;
  // Without scaling, coordinates and advance stay in font units, so perUnit turns them into ems:
  // 1024 in an em of 2048 becomes 0.5.
  if (FT_Load_Glyph(f, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      f->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    return false;
  }
  double perUnit = 1.0 / f->units_per_EM;
  Outline outline;
  Decomposer d{&outline, perUnit};
  FT_Outline_Funcs funcs{};
  funcs.move_to = &Decomposer::Move;
  funcs.line_to = &Decomposer::Line;
  funcs.conic_to = &Decomposer::Conic;
  funcs.cubic_to = &Decomposer::Cubic;
  if (FT_Outline_Decompose(&f->glyph->outline, &funcs, &d) != 0) return false;
  glyph.present = true;
  glyph.advance = f->glyph->advance.x * perUnit;
  glyph.outline = std::move(outline);
  return true;
}

const Glyph& GlyphFont::Find(char32_t cp) {
  static const Glyph kMissing;
  auto [it, added] = glyphs_.try_emplace(cp);
  Glyph& glyph = it->second;
  if (!added) return glyph;
  if (Read(cp, glyph)) return glyph;
  for (char32_t standIn : StandInsFor(cp)) {
    if (Read(standIn, glyph)) return glyph;
  }
  // Characters the font lacks are not kept: the cache stays within the font's own characters
  // whatever a text holds, and asking the font again costs a look-up in its character map.
  glyphs_.erase(it);
  return kMissing;
}

const Strokes& GlyphFont::Contours(const Glyph& glyph, int toleranceClass) {
  for (const auto& [cls, strokes] : glyph.flattened) {
    if (cls == toleranceClass) return strokes;
  }
  Strokes strokes;
  FlattenOutline(glyph.outline, ClassTolerance(toleranceClass), strokes);
  glyph.flattened.emplace_back(toleranceClass, std::move(strokes));
  return glyph.flattened.back().second;
}

GlyphFont& SharedFont(std::string_view path) {
  static std::map<std::string, std::unique_ptr<GlyphFont>, std::less<>> fonts;
  std::string file = FontPath(path);
  auto it = fonts.find(file);
  if (it == fonts.end()) {
    // Fonts are never removed, so references stay valid; one that failed to open is kept too and
    // not tried again.
    it = fonts.emplace(file, std::make_unique<GlyphFont>(file)).first;
  }
  return *it->second;
}

}  // namespace mz::glyphs
