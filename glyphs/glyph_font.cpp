#include "glyphs/glyph_font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

// The font file is opened here, not by FreeType: only a regular file, and without waiting (a
// FIFO or a terminal named as the font would keep an open or a read waiting for ever).
// FreeType reads it through `stream`, by offset.
struct GlyphFont::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int fd = -1;
  FT_StreamRec stream{};
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
    if (fd >= 0) close(fd);
  }

  // FreeType's reading function: `count` bytes at `offset`; a count of 0 only seeks (0 when
  // the offset is within the file).
  static unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                            unsigned long count) {
    if (count == 0) return offset <= stream->size ? 0 : 1;
    const int fd = stream->descriptor.value;
    unsigned long done = 0;
    while (done < count) {
      const ssize_t n = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<unsigned long>(n);
    }
    return done;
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

// Characters whose glyph may rightly have no outline: blanks, controls, format characters and
// fillers that show nothing, and the private use areas (whose glyphs are the font's own).
bool MayBeEmpty(char32_t cp) {
  static constexpr struct {
    char32_t first, last;
  } kRanges[] = {
      {0x0000, 0x0020},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},    {0x034F, 0x034F},
      {0x061C, 0x061C},   {0x115F, 0x1160},   {0x1680, 0x1680},    {0x17B4, 0x17B5},
      {0x180B, 0x180F},   {0x2000, 0x200F},   {0x2028, 0x202F},    {0x205F, 0x206F},
      {0x3000, 0x3000},   {0x3164, 0x3164},   {0xE000, 0xF8FF},    {0xFE00, 0xFE0F},
      {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},    {0x1BCA0, 0x1BCA3},
      {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
  };
  for (const auto& r : kRanges) {
    if (cp >= r.first && cp <= r.last) return true;
  }
  return false;
}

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
  face->fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (face->fd < 0) {
    problem_ = path_ + ": cannot be opened (" + std::strerror(errno) + ")";
    return;
  }
  struct stat st {};
  if (fstat(face->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem_ = path_ + ": not a regular file";
    return;
  }
  face->stream.size = static_cast<unsigned long>(st.st_size);
  face->stream.descriptor.value = face->fd;
  face->stream.read = &Face::Read;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &face->stream;
  if (FT_Error e = FT_Open_Face(face->library, &args, 0, &face->face); e != 0) {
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
  face_ = std::move(face);
  double perUnit = 1.0 / f->units_per_EM;
  // The em square of a full-width character spans the font's descender to its ascender when
  // they add up to the em (as in Japanese fonts); else it sits on the descender line.
  if (f->descender < 0 && -f->descender < f->units_per_EM) frameBottom_ = -f->descender * perUnit;
  // (Read without being kept or counted: a text that uses them finds them as any other.)
  double top = 0, depth = 0;
  Glyph capital, descender;
  Read(U'H', capital);
  Read(U'p', descender);
  for (const Point& p : capital.outline.points) top = std::max(top, p.y);
  for (const Point& p : descender.outline.points) depth = std::max(depth, -p.y);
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

GlyphFont::ReadResult GlyphFont::Read(char32_t cp, Glyph& glyph) {
  if (!face_) return ReadResult::kMissing;
  FT_Face f = face_->face;
  FT_UInt index = FT_Get_Char_Index(f, cp);
  if (index == 0) return ReadResult::kMissing;
  if (FT_Load_Glyph(f, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      f->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    return ReadResult::kDamaged;
  }
  double perUnit = 1.0 / f->units_per_EM;
  Outline outline;
  Decomposer d{&outline, perUnit};
  FT_Outline_Funcs funcs{};
  funcs.move_to = &Decomposer::Move;
  funcs.line_to = &Decomposer::Line;
  funcs.conic_to = &Decomposer::Conic;
  funcs.cubic_to = &Decomposer::Cubic;
  if (FT_Outline_Decompose(&f->glyph->outline, &funcs, &d) != 0) return ReadResult::kDamaged;
  // A character that shows ink has an outline; an empty one is a font that lost its glyphs.
  if (outline.ops.empty() && !MayBeEmpty(cp)) return ReadResult::kDamaged;
  glyph.present = true;
  glyph.advance = f->glyph->advance.x * perUnit;
  glyph.outline = std::move(outline);
  return ReadResult::kRead;
}

const Glyph& GlyphFont::Find(char32_t cp) {
  static const Glyph kMissing;
  auto [it, added] = glyphs_.try_emplace(cp);
  Glyph& glyph = it->second;
  if (!added) return glyph;
  ReadResult result = Read(cp, glyph);
  if (result == ReadResult::kRead) return glyph;
  bool damaged = result == ReadResult::kDamaged;
  for (char32_t standIn : StandInsFor(cp)) {
    result = Read(standIn, glyph);
    if (result == ReadResult::kRead) return glyph;
    damaged = damaged || result == ReadResult::kDamaged;
  }
  // A character the font maps to a glyph it cannot give is kept as one it lacks (it is one of
  // the font's own characters) and counted once.
  if (damaged) {
    ++damaged_;
    return glyph;
  }
  // Characters the font lacks are not kept: the cache stays within the font's own characters
  // whatever a text holds, and asking the font again costs a look-up in its character map.
  glyphs_.erase(it);
  return kMissing;
}

const FlatGlyph& GlyphFont::Flattened(const Glyph& glyph, int toleranceClass) {
  for (const FlatGlyph& flat : glyph.flattened) {
    if (flat.toleranceClass == toleranceClass) return flat;
  }
  FlatGlyph flat;
  flat.toleranceClass = toleranceClass;
  FlattenOutline(glyph.outline, ClassTolerance(toleranceClass), flat.contours);
  for (Point p : flat.contours.AllPoints()) flat.extents.Add(p);
  return glyph.flattened.emplace_back(std::move(flat));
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
