// Texts laid out as characters: the record's values handed to the glyph engine, the drawing's
// text coding carried with them.
#include "entity/text_record.hpp"

#include <cmath>
#include <optional>

#include "entity/tables.hpp"
#include "platform/sjis_unicode.hpp"

namespace mz {

namespace {

// Windows-1252 bytes 80h-9Fh (0: no character); A0h-FFh are the Latin-1 code points.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A Windows Latin text as UTF-8; a byte that is no character becomes one that begins none, so
// the glyph engine draws its placeholder.
void Windows1252ToUtf8(std::string_view text, std::string& out) {
  out.clear();
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else if (b >= 0xA0) {
      AppendUtf8(out, b);
    } else if (const char16_t cp = kWindows1252High[b - 0x80]; cp != 0) {
      AppendUtf8(out, cp);
    } else {
      out.push_back('\xFF');
    }
  }
}

// The release number of an $ACADVER value ("AC1021" is 1021); 0 when it is none.
int ReleaseOf(std::string_view version) {
  if (version.size() < 3 || !EqualsNoCase(version.substr(0, 2), "AC")) return 0;
  int n = 0;
  for (char c : version.substr(2)) {
    if (c < '0' || c > '9' || n > 100000) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

TextCoding TextCodingOf(std::string_view acadVersion, std::string_view codePage) {
  if (ReleaseOf(acadVersion) >= 1021) return TextCoding::kUtf8;
  if (EqualsNoCase(codePage, "UTF-8") || EqualsNoCase(codePage, "UTF8")) return TextCoding::kUtf8;
  if (EqualsNoCase(codePage, "ANSI_1252")) return TextCoding::kWindows1252;
  return TextCoding::kShiftJis;
}

double TextTolerance(const Affine& m, double outputTolerance) {
  // The greatest singular value of the linear part.
  const double s = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
  const double det = m.Det();
  const double stretch = std::sqrt((s + std::sqrt(std::fabs(s * s - 4.0 * det * det))) / 2.0);
  if (!(stretch > 0.0) || !std::isfinite(stretch)) return 0.0;
  return outputTolerance / stretch;
}

glyphs::GlyphFont& TextStrokes::Font() {
  if (font_ == nullptr) font_ = &glyphs::SharedFont();
  return *font_;
}

const glyphs::TextShape& TextStrokes::LayOut(const TextRecord& t, double defaultHeight,
                                             double tolerance, glyphs::StrokeReceiver* receiver,
                                             const Affine& output) {
  const glyphs::Affine map{output.a, output.b, output.c, output.d, output.e, output.f};
  std::string_view bytes = t.text;
  glyphs::TextEncoding encoding = glyphs::TextEncoding::kShiftJis;
  if (t.coding == TextCoding::kUtf8) {
    encoding = glyphs::TextEncoding::kUtf8;
  } else if (t.coding == TextCoding::kWindows1252) {
    encoding = glyphs::TextEncoding::kUtf8;
    Windows1252ToUtf8(t.text, bytes_);
    bytes = bytes_;
  }
  const double height = t.height > 0.0 ? t.height : defaultHeight;
  const glyphs::Point insertion{t.insert.x, t.insert.y};
  if (t.kind == TextKind::kMText) {
    glyphs::MTextEntity m;
    m.text = bytes;
    m.encoding = encoding;
    m.insertion = insertion;
    m.height = height;
    m.boxWidth = t.boxWidth;
    m.attachment = t.attachment;
    m.rotationDeg = t.rotation;  // the x-axis direction is already in it
    m.lineSpacing = t.lineSpacing;
    glyphs::LayoutMText(m, tolerance, Font(), shape_, receiver, map);
    return shape_;
  }
  glyphs::TextEntity e;
  e.text = bytes;
  e.encoding = encoding;
  e.insertion = insertion;
  if (t.hasAlign) e.alignment = glyphs::Point{t.align.x, t.align.y};
  e.height = height;
  e.rotationDeg = t.rotation;
  e.widthFactor = t.widthFactor > 0.0 ? t.widthFactor : 1.0;
  e.obliqueDeg = t.oblique;
  e.horizontal = t.horizontal;
  e.vertical = t.vertical;
  e.generation = t.generation;
  glyphs::LayoutText(e, tolerance, Font(), shape_, receiver, map);
  return shape_;
}

}  // namespace mz
