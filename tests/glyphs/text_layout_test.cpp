/*
 * Checks how TEXT and MTEXT entities are laid out as polylines with a box, ink extents and a count
 * of characters the font lacks. The first test pins one letter to font measurements; many later
 * ones build their expected strokes from plain TEXT layouts, moved or bent by Mapped, joined by
 * Concat, or set one per line by LinesAsTexts. ExpectSameStrokes then pairs polylines and points
 * by index, so both sides must emit them in the same order and flatten curves alike, which kFinest
 * sees to. The last tests hand strokes to receivers, map them to output units and walk the corpus
 * drawings.
 */
#include "glyphs/text_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/support.hpp"

namespace mz::glyphs {
namespace {

constexpr double kPi = 3.14159265358979323846;
// A tolerance below the finest class: every layout flattens alike, so layouts that differ only
// in placement have the same points.
constexpr double kFinest = 1e-9;

// The figures in units of the font below, such as 1483 for the capitals, hold only while this path
// leads to the face they were taken from.
GlyphFont& Font() { return SharedFont(DefaultFontPath()); }

// Leaves the alignment point unset, so a test that needs the second point has to set it itself.
TextEntity Text(std::string_view s, Point at = {}, double height = 10) {
  TextEntity t;
  t.text = s;
  t.insertion = at;
  t.height = height;
  return t;
}

// Starts from a new shape on each call, so nothing of an earlier layout can show in the result.
TextShape Layout(const TextEntity& t, double tolerance = kFinest) {
  TextShape shape;
  LayoutText(t, tolerance, Font(), shape);
  return shape;
}

TextShape Layout(const MTextEntity& t, double tolerance = kFinest) {
  TextShape shape;
  LayoutMText(t, tolerance, Font(), shape);
  return shape;
}

// How far the pen travels over the text, in the text's units.
double Advance(std::string_view s, double height = 10) {
  TextShape shape = Layout(Text(s, {}, height));
  // The corners run lower left, upper left, upper right, lower right as the text reads. The
  // difference in x is the advance only because the text is neither turned nor mirrored.
  return shape.box[3].x - shape.box[0].x;
}

// The parts must come in the order in which the layout under test emits its strokes, since the
// comparison goes by index.
Strokes Concat(const std::vector<Strokes>& parts) {
  Strokes out;
  for (const Strokes& s : parts) {
    for (std::span<const Point> line : s) {
      for (Point p : line) out.Add(p);
      // Ends the polyline where the source ended it; otherwise the next line's points would run on
      // from this one and the counts would differ.
      out.EndPolyline();
    }
  }
  return out;
}

// Keeps the number and order of polylines and points, so the result can be compared index by index
// with a layout of the changed text.
Strokes Mapped(const Strokes& s, const std::function<Point(Point)>& f) {
  Strokes out;
  for (std::span<const Point> line : s) {
    for (Point p : line) out.Add(f(p));
    out.EndPolyline();
  }
  return out;
}

void ExpectNear(Point actual, Point expected, double eps, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, eps) << what;
  EXPECT_NEAR(actual.y, expected.y, eps) << what;
}

void ExpectSameStrokes(const Strokes& actual, const Strokes& expected, double eps,
                       const std::string& what) {
  // A failed ASSERT leaves only this helper, not the calling test, which goes on to its next case.
  // The two size checks also keep the indexing below within both sides.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i) {
    ASSERT_EQ(actual[i].size(), expected[i].size()) << what << ", polyline " << i;
    for (size_t j = 0; j < actual[i].size(); ++j) {
      // The bound is inclusive, so an eps of 0 asks for equal coordinates.
      if (std::fabs(actual[i][j].x - expected[i][j].x) > eps ||
          std::fabs(actual[i][j].y - expected[i][j].y) > eps) {
        ADD_FAILURE() << what << ": polyline " << i << " point " << j << " is (" << actual[i][j].x
                      << ", " << actual[i][j].y << "), expected (" << expected[i][j].x << ", "
                      << expected[i][j].y << ")";
        // One misplaced glyph shifts every point after it, so only the first difference is
        // reported.
        return;
      }
    }
  }
}

// IPAex Gothic's "A": 1305 wide, from -2 to 1298 across and 20 to 1493 up, capitals 1483 high.
TEST(LayoutText, CapitalATurnedByTheRotation) {
  const double u = 10.0 / 1483;  // one font unit at height 10
  const struct {
    double rotation;
    Extents ink;
    std::array<Point, 4> box;
  } kCases[] = {
      {0, {-2 * u, 20 * u, 1298 * u, 1493 * u}, {{{0, 0}, {0, 10}, {1305 * u, 10}, {1305 * u, 0}}}},
      {90,
       {-1493 * u, -2 * u, -20 * u, 1298 * u},
       {{{0, 0}, {-10, 0}, {-10, 1305 * u}, {0, 1305 * u}}}},
      {180,
       {-1298 * u, -1493 * u, 2 * u, -20 * u},
       {{{0, 0}, {0, -10}, {-1305 * u, -10}, {-1305 * u, 0}}}},
  };
  // A turn by 90 degrees sends (x, y) to (-y, x): the ink's 20 to 1493 units of height become x
  // from -1493 to -20. The box corners turn with the text and keep their order, so corner 1 goes
  // from (0, 10) to (-10, 0).
  for (const auto& c : kCases) {
    TextEntity t = Text("A");
    t.rotationDeg = c.rotation;
    TextShape shape = Layout(t, 0.01);
    std::string what = "rotation " + std::to_string(c.rotation);
    EXPECT_EQ(shape.placeholders, 0);
    EXPECT_EQ(shape.strokes.size(), 2u) << what;  // the outline and the hole
    EXPECT_NEAR(shape.ink.minX, c.ink.minX, 1e-9) << what;
    EXPECT_NEAR(shape.ink.minY, c.ink.minY, 1e-9) << what;
    EXPECT_NEAR(shape.ink.maxX, c.ink.maxX, 1e-9) << what;
    EXPECT_NEAR(shape.ink.maxY, c.ink.maxY, 1e-9) << what;
    for (int i = 0; i < 4; ++i) ExpectNear(shape.box[i], c.box[i], 1e-9, what);
    // Each contour repeats its first point at the end, as an exact copy and not merely a near one.
    for (std::span<const Point> line : shape.strokes) EXPECT_EQ(line.front(), line.back());
  }
}

TEST(LayoutText, AlignedAndFitSpanTheTwoPoints) {
  const Point p1{10, 20};
  const double angle = 30 * kPi / 180;
  const Point p2{p1.x + 60 * std::cos(angle), p1.y + 60 * std::sin(angle)};
  const double natural = Advance("ABC");  // at height 10
  // Mode 3 is aligned, mode 5 fit. If "ABC" were 20 wide at height 10, the 60 between the points
  // would make aligned text 30 high, and give fit text a width factor of 3 at height 10.
  for (int mode : {3, 5}) {
    TextEntity t = Text("ABC", p1);
    t.alignment = p2;
    t.horizontal = mode;
    t.vertical = 2;      // no part in these modes
    t.rotationDeg = 77;  // taken from the points instead
    TextShape shape = Layout(t);
    // The same as a left-aligned text turned to the points: aligned scales the height, fit the
    // width.
    TextEntity same = Text("ABC", p1, mode == 3 ? 10 * 60 / natural : 10);
    same.rotationDeg = 30;
    same.widthFactor = mode == 3 ? 1 : 60 / natural;
    TextShape expected = Layout(same);
    std::string what = "mode " + std::to_string(mode);
    ExpectSameStrokes(shape.strokes, expected.strokes, 1e-9, what);
    // In both modes the bottom edge of the box runs exactly from the first point to the second.
    ExpectNear(shape.box[0], p1, 1e-9, what);
    ExpectNear(shape.box[3], p2, 1e-9, what);
    // The text is turned, so its height is the length of the box's left edge, not a difference in
    // y.
    double h = std::hypot(shape.box[1].x - p1.x, shape.box[1].y - p1.y);
    EXPECT_NEAR(h, mode == 3 ? 10 * 60 / natural : 10, 1e-9) << what;
  }
  // Two points that coincide leave the text where group 10 puts it.
  TextEntity t = Text("ABC", p1);
  // Coinciding points give neither a direction nor a length, so the rotation and the height of the
  // entity count again.
  t.alignment = p1;
  t.horizontal = 3;
  t.rotationDeg = 20;
  TextEntity left = Text("ABC", p1);
  left.rotationDeg = 20;
  ExpectSameStrokes(Layout(t).strokes, Layout(left).strokes, 0, "coinciding points");
}

TEST(LayoutText, AlignmentPutsThatPointOfTheTextOnTheSecondPoint) {
  const Point p1{0, 0}, p2{100, 50};
  const double w = Advance("AB");
  // This is about 2.62 at height 10. It is a measure of the font, not of the text: "AB" has no
  // descender and is still raised by it under vertical 1.
  const double bottom = 10.0 * 389 / 1483;  // the depth of "p"
  const struct {
    int horizontal, vertical;
    bool second;
    Point lowerLeft;  // where the text's box begins
  } kCases[] = {
      {0, 0, true, p1},
      {1, 0, true, {p2.x - w / 2, p2.y}},
      {2, 0, true, {p2.x - w, p2.y}},
      {4, 0, true, {p2.x - w / 2, p2.y - 5}},
      {4, 3, true, {p2.x - w / 2, p2.y - 5}},
      {0, 1, true, {p2.x, p2.y + bottom}},
      {0, 2, true, {p2.x, p2.y - 5}},
      {0, 3, true, {p2.x, p2.y - 10}},
      {1, 2, true, {p2.x - w / 2, p2.y - 5}},
      {2, 3, true, {p2.x - w, p2.y - 10}},
      {2, 1, true, {p2.x - w, p2.y + bottom}},
      {2, 0, false, {p1.x - w, p1.y}},
      {7, 0, true, p1},
      {0, -1, true, p1},
  };
  const TextShape base = Layout(Text("AB"));
  // The second point counts only once a mode asks for it: 0/0 stays at the first, and so do the
  // unknown values 7/0 and 0/-1. Horizontal 4 centres on half the height, whatever the vertical
  // mode. Without a second point, right alignment is measured back from the first.
  for (const auto& c : kCases) {
    TextEntity t = Text("AB", p1);
    if (c.second) t.alignment = p2;
    t.horizontal = c.horizontal;
    t.vertical = c.vertical;
    TextShape shape = Layout(t);
    std::string what = std::to_string(c.horizontal) + "/" + std::to_string(c.vertical);
    ExpectNear(shape.box[0], c.lowerLeft, 1e-9, what);
    // The base layout begins at the origin, so the expected lower left corner is itself the shift
    // for each point.
    ExpectSameStrokes(shape.strokes,
                      Mapped(base.strokes,
                             [&](Point p) {
                               return Point{p.x + c.lowerLeft.x, p.y + c.lowerLeft.y};
                             }),
                      1e-9, what);
  }
}

// The width factor, the slant and the mirror flags change the plain text's local shape; the
// rotation turns it as a whole.
TEST(LayoutText, WidthFactorSlantAndMirrors) {
  // An insertion point off the origin shows that stretching, slanting, mirroring and turning are
  // all done about that point.
  const Point at{5, 7};
  // About 0.364, so a point 10 above the baseline leans 3.64 to the right.
  const double slant = std::tan(20 * kPi / 180);
  const struct {
    double widthFactor, oblique;
    int generation;
    double rotation;
    std::function<Point(Point)> local;
  } kCases[] = {
      {0.5, 0, 0, 0,
       [](Point p) {
         return Point{p.x * 0.5, p.y};
       }},
      {0.5, 0, 0, 30,
       [](Point p) {
         return Point{p.x * 0.5, p.y};
       }},
      {2, 0, 0, 0,
       [](Point p) {
         return Point{p.x * 2, p.y};
       }},
      {0, 0, 0, 0, [](Point p) { return p; }},
      {1, 20, 0, 0,
       [&](Point p) {
         return Point{p.x + p.y * slant, p.y};
       }},
      {1, -20, 0, 0,
       [&](Point p) {
         return Point{p.x - p.y * slant, p.y};
       }},
      {1, 0, 2, 0,
       [](Point p) {
         return Point{-p.x, p.y};
       }},
      {1, 0, 4, 0,
       [](Point p) {
         return Point{p.x, -p.y};
       }},
      {0.5, 20, 6, 45,
       [&](Point p) {
         return Point{-(p.x * 0.5 + p.y * slant), -p.y};
       }},
  };
  const TextShape plain = Layout(Text("Ag日", at));
  // A width factor of 0 counts as 1. The case with everything set fixes the order: the width
  // factor narrows x first, the slant is then added unnarrowed, flags 2 and 4 mirror x and y, and
  // the rotation comes last.
  for (const auto& c : kCases) {
    TextEntity t = Text("Ag日", at);
    t.widthFactor = c.widthFactor;
    t.obliqueDeg = c.oblique;
    t.generation = c.generation;
    t.rotationDeg = c.rotation;
    TextShape shape = Layout(t);
    double cs = std::cos(c.rotation * kPi / 180), sn = std::sin(c.rotation * kPi / 180);
    auto expected = [&](Point p) {
      // Takes the insertion point out before the local change and puts it back after the turn.
      Point q = c.local({p.x - at.x, p.y - at.y});
      return Point{at.x + cs * q.x - sn * q.y, at.y + sn * q.x + cs * q.y};
    };
    std::string what = "width " + std::to_string(c.widthFactor) + " slant " +
                       std::to_string(c.oblique) + " flags " + std::to_string(c.generation);
    ExpectSameStrokes(shape.strokes, Mapped(plain.strokes, expected), 1e-9, what);
    // The corners go through the same map without being sorted again, so a text mirrored in x has
    // corner 3 to the left of corner 0.
    for (int i = 0; i < 4; ++i) ExpectNear(shape.box[i], expected(plain.box[i]), 1e-9, what);
  }
}

// The code and value lines of a drawing, codes without their blanks.
std::vector<std::pair<std::string, std::string>> GroupPairs(const std::filesystem::path& path) {
  std::string bytes = test::ReadFile(path);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // A last line without a line feed still counts. A file that ends in one yields no empty line
    // after it, since start has then reached the size.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    // Files with CR LF line ends would otherwise leave a carriage return on every code and value,
    // and no comparison would match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  // An odd line at the end has no partner and is dropped.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    std::string code = lines[i];
    // For a code line of blanks alone the search returns npos, and the erase then empties it.
    code.erase(0, code.find_first_not_of(' '));
    pairs.emplace_back(code, lines[i + 1]);
  }
  return pairs;
}

// If no TEXT is found the members stay as they are here, an empty text and a height of 0, and the
// caller's assertions fail on them.
struct CorpusText {
  std::string text;
  Point at;
  double height = 0;
};

// The first TEXT of a corpus drawing: groups 1, 10, 20 and 40.
CorpusText FirstText(std::string_view drawing) {
  CorpusText found;
  bool in = false;
  for (const auto& [code, value] : GroupPairs(test::CorpusPath(drawing))) {
    if (code == "0") {
      // Group 0 starts the next entity, so once inside a TEXT it means the end of the first one.
      // The break has to come before the flag is set again, or a second TEXT would overwrite the
      // first.
      if (in) break;
      in = value == "TEXT";
    } else if (in && code == "1") {
      found.text = value;
    } else if (in && code == "10") {
      found.at.x = std::stod(value);
    } else if (in && code == "20") {
      found.at.y = std::stod(value);
    } else if (in && code == "40") {
      found.height = std::stod(value);
    }
  }
  return found;
}

// "A日本ｶﾅ1" from a Jw_cad drawing: each character where the pen stands, the full-width ones
// in a cell of one height, the half-width kana in half of one.
TEST(LayoutText, KanjiAndKanaOfAJwCadDrawing) {
  // Without the corpus the test ends here and passes unchecked.
  if (test::CorpusMissing()) return;
  CorpusText c = FirstText("jwcad_text_kana.dxf");
  // This compares bytes, so the literal has to be compiled to the encoding the drawing uses.
  ASSERT_EQ(c.text, "A日本ｶﾅ1") << test::ToUtf8(c.text);
  ASSERT_EQ(c.height, 3);
  TextShape shape = Layout(Text(c.text, c.at, c.height), 0.001);
  EXPECT_EQ(shape.placeholders, 0);

  const struct {
    const char* character;
    double cell;  // heights; 0: the font's own advance
  } kCharacters[] = {{"A", 0}, {"日", 1}, {"本", 1}, {"ｶ", 0.5}, {"ﾅ", 0.5}, {"1", 0}};
  std::vector<Strokes> parts;
  double pen = c.at.x;
  for (const auto& ch : kCharacters) {
    // Lays out each character alone where the pen stands. The joined parts must equal the whole
    // text, which they do only if no character shifts its neighbours. At height 3 the kanji move
    // the pen by 3, the half-width kana by 1.5.
    TextShape one = Layout(Text(ch.character, {pen, c.at.y}, c.height), 0.001);
    double advance = one.box[3].x - one.box[0].x;
    if (ch.cell > 0) {
      EXPECT_NEAR(advance, ch.cell * c.height, 1e-9) << ch.character;
    }
    if (std::string(ch.character) == "日") {
      // Three closed contours inside the character's cell, filling most of its height.
      EXPECT_EQ(one.strokes.size(), 3u);
      EXPECT_GE(one.ink.minX, pen);
      EXPECT_LE(one.ink.maxX, pen + c.height);
      EXPECT_GE(one.ink.minY, c.at.y);
      EXPECT_LE(one.ink.maxY, c.at.y + c.height);
      EXPECT_GT(one.ink.maxY - one.ink.minY, 0.75 * c.height);
    }
    parts.push_back(one.strokes);
    pen += advance;
  }
  ExpectSameStrokes(shape.strokes, Concat(parts), 1e-9, "the whole text");
  EXPECT_NEAR(shape.box[3].x, pen, 1e-9);
}

TEST(LayoutText, ACharacterTheFontLacksIsItsBoxAndCounted) {
  const struct {
    const char* middle;
    double cell;  // heights
  } kCases[] = {
      {"\x87\x94", 1},  // the NEC n-ary summation sign
      {"\xF0\x40", 1},  // the user-defined area
      {"\x85\x40", 1},  // no character of CP932
      {"\x80", 0.5},    // no character either, single byte
      {"\\U+E000", 0.5}, {"%%300", 0.5},
  };
  const TextShape a = Layout(Text("A"));
  const double pen = Advance("A");
  for (const auto& c : kCases) {
    std::string text = std::string("A") + c.middle + "B";
    TextShape shape = Layout(Text(text));
    // The bytes are shown in hex because some of them are no characters that could be printed.
    std::string what = test::Hex(c.middle);
    EXPECT_EQ(shape.placeholders, 1) << what;
    // At height 10 a cell is 10 * cell wide, and the box leaves a tenth of that free on either
    // side: a full cell has it from pen + 1 to pen + 9, a half cell from pen + 0.5 to pen + 4.5.
    // It stands from the baseline to the text height.
    double x0 = pen + c.cell, x1 = pen + 9 * c.cell;
    Strokes box;
    for (Point p : {Point{x0, 0}, Point{x0, 10}, Point{x1, 10}, Point{x1, 0}, Point{x0, 0}}) {
      box.Add(p);
    }
    box.EndPolyline();
    // The character after the box starts a whole cell on, not at the edge of the box.
    TextShape b = Layout(Text("B", {pen + 10 * c.cell, 0}));
    ExpectSameStrokes(shape.strokes, Concat({a.strokes, box, b.strokes}), 1e-9, what);
    EXPECT_NEAR(shape.box[3].x, pen + 10 * c.cell + Advance("B"), 1e-9) << what;
  }
  // The bytes 81 40 are the full-width space, which like the ordinary blank draws nothing and must
  // not be counted.
  EXPECT_EQ(Layout(Text("\x87\x94\x87\x94 \x81\x40")).placeholders, 2) << "blanks are no boxes";
}

TEST(LayoutText, PercentCodesAndUnicodeEscapes) {
  const struct {
    const char* code;
    const char* same;
  } kCases[] = {
      {"%%c", "\\U+2300"}, {"%%d", "\\U+00B0"}, {"%%p", "\\U+00B1"}, {"\\U+65E5", "日"},
      {"\\U+0041", "A"},   {"%%%", "%"},        {"%%065", "A"},      {"%%177", "ｱ"},
  };
  for (const auto& c : kCases) {
    TextShape shape = Layout(Text(c.code));
    EXPECT_EQ(shape.placeholders, 0) << c.code;
    // Without this check two layouts that both drew nothing would pass as the same.
    EXPECT_FALSE(shape.strokes.empty()) << c.code;
    // The two spellings may be sized by different rules, as \U+65E5 goes by its advance and 日 by
    // the em square, and still have to agree to the last bit.
    ExpectSameStrokes(shape.strokes, Layout(Text(c.same)).strokes, 0, c.code);
  }
  // The degree sign stands high, the plus-minus sign on the baseline's side of the middle.
  EXPECT_GT(Layout(Text("%%d")).ink.minY, 7);
  EXPECT_LT(Layout(Text("%%p")).ink.minY, 2);
  // The diameter sign (drawn as the empty set sign, a full-width design) fills a cell.
  TextShape diameter = Layout(Text("%%c"));
  EXPECT_NEAR(diameter.box[3].x, 10.0 * 1593 / 2048, 1e-9);
}

TEST(LayoutText, UnderAndOverlinesRunAlongTheText) {
  const double w = Advance("AB");
  const struct {
    const char* text;
    double y;
  } kCases[] = {{"%%uAB", -2}, {"%%oAB%%o", 12}, {"%%uAB%%u", -2}};
  const TextShape plain = Layout(Text("AB"));
  // The underline lies 0.2 heights below the baseline and the overline 0.2 heights above the
  // capitals, -2 and 12 here. A line still open at the end of the text is drawn too, as "%%uAB"
  // shows, and its stroke follows those of the characters.
  for (const auto& c : kCases) {
    Strokes line;
    line.Add({0, c.y});
    line.Add({w, c.y});
    line.EndPolyline();
    ExpectSameStrokes(Layout(Text(c.text)).strokes, Concat({plain.strokes, line}), 1e-9, c.text);
  }
  Strokes half;
  half.Add({Advance("A"), -2});
  half.Add({w, -2});
  half.EndPolyline();
  ExpectSameStrokes(Layout(Text("A%%uB%%u ")).strokes, Concat({plain.strokes, half}), 1e-9,
                    "from the pen at %%u to the pen at the next %%u");
}

TEST(LayoutText, NothingToDrawWithoutAHeightOrWithNumbersThatAreNotFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::function<void(TextEntity&)> kCases[] = {
      [](TextEntity& t) { t.height = 0; },
      [](TextEntity& t) { t.height = -10; },
      [](TextEntity& t) { t.height = NAN; },
      [&](TextEntity& t) { t.height = inf; },
      [](TextEntity& t) { t.rotationDeg = NAN; },
      [&](TextEntity& t) { t.widthFactor = inf; },
      [](TextEntity& t) { t.obliqueDeg = NAN; },
      [&](TextEntity& t) {
        t.alignment = Point{inf, 0}, t.horizontal = 1;
      },
  };
  // Each case spoils one value of an otherwise good text. The result has no strokes, an empty ink
  // and a box shrunk to the insertion point, which is still finite.
  for (size_t i = 0; i < std::size(kCases); ++i) {
    TextEntity t = Text("AB", {3, 4});
    kCases[i](t);
    TextShape shape = Layout(t);
    EXPECT_TRUE(shape.strokes.empty()) << "case " << i;
    EXPECT_TRUE(shape.ink.Empty()) << "case " << i;
    EXPECT_EQ(shape.placeholders, 0) << "case " << i;
    for (Point p : shape.box) EXPECT_EQ(p, (Point{3, 4})) << "case " << i;
  }
  TextEntity far = Text("AB", {inf, 4});
  // Here the insertion point itself is not finite, so the box falls back to the origin. The shape
  // is a temporary; the loop keeps it alive only because box is a data member of it.
  for (Point p : Layout(far).box) EXPECT_EQ(p, (Point{0, 0}));
}

// Distance from p to the nearest chord of the polyline.
double Distance(Point p, std::span<const Point> line) {
  // A polyline of fewer than two points has no chord and stays at infinity, which fails any finite
  // bound.
  double best = INFINITY;
  for (size_t i = 1; i < line.size(); ++i) {
    Point a = line[i - 1], b = line[i];
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    // Clamping keeps the foot of the perpendicular on the chord: for p (3, 4) and a chord from (0,
    // 0) to (2, 0), t is 1.5, cut to 1, and the distance is taken to the end point. A chord of no
    // length would divide by zero, so it counts as its first point.
    double t = len2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
  }
  return best;
}

TEST(LayoutText, TheToleranceBoundsHowFarStrokesStrayFromTheOutline) {
  const TextShape exact = Layout(Text("O", {}, 100));
  const struct {
    double tolerance, bound;
  } kCases[] = {{0.5, 0.5}, {2, 2}, {0, 1}, {-3, 1}, {PaperTolerance(0.04), 0.2}};
  // Tolerances of 0 and below are replaced by a usable one, held here to 1 at height 100.
  for (const auto& c : kCases) {
    TextShape shape = Layout(Text("O", {}, 100), c.tolerance);
    ASSERT_EQ(shape.strokes.size(), exact.strokes.size());
    double worst = 0;
    for (size_t i = 0; i < exact.strokes.size(); ++i) {
      // Measures from the fine outline to the coarse chords, pairing contours by index, so the
      // tolerance must not change their order.
      for (Point p : exact.strokes[i]) worst = std::max(worst, Distance(p, shape.strokes[i]));
    }
    EXPECT_LE(worst, c.bound) << c.tolerance;
    // Also bounds the error from below: with a tolerance of 0.5 the worst point has to lie more
    // than 0.0625 off, or the curve was cut into more pieces than asked for.
    EXPECT_GT(worst, c.bound / 8) << c.tolerance << ": needlessly fine";
    EXPECT_LT(shape.strokes.AllPoints().size(), exact.strokes.AllPoints().size());
  }
}

// An MTEXT is its lines laid out as TEXTs: aligned left, centred or right as its attachment
// says, the first line's capitals reaching the top, 5/3 heights from baseline to baseline.
Strokes LinesAsTexts(const std::vector<std::string>& lines, double height, int attachment, Point at,
                     double theta, double spacing = 1) {
  // At height 10 the pitch is 16.67, so a block of two lines is 26.67 high.
  double pitch = height * 5 / 3 * spacing;
  // The number of lines is unsigned, so there has to be at least one.
  double block = height + (lines.size() - 1) * pitch;
  // Attachments 1 to 9 run row by row from the top left: 6 gives row 1 and column 2, the middle
  // right. The top of the block then lies 0, half a block or a whole block above the insertion
  // point.
  int row = (attachment - 1) / 3, column = (attachment - 1) % 3;
  double top = row == 0 ? 0 : row == 1 ? block / 2 : block;
  std::vector<Strokes> parts;
  for (size_t j = 0; j < lines.size(); ++j) {
    double y = top - height - j * pitch;
    // Turns the point (0, y) by theta, so the baselines step away at right angles to the text.
    Point p{at.x - std::sin(theta) * y, at.y + std::cos(theta) * y};
    TextEntity t = Text(lines[j], p, height);
    t.rotationDeg = theta * 180 / kPi;
    // The columns 0, 1 and 2 are also the TEXT modes for left, centre and right. Those last two
    // align on the second point, which is why it is set to the line's own start.
    t.horizontal = column;
    t.alignment = p;
    parts.push_back(Layout(t).strokes);
  }
  return Concat(parts);
}

// Takes the height before the point, the other way round from Text.
MTextEntity MText(std::string_view s, double height = 10, Point at = {}) {
  MTextEntity m;
  m.text = s;
  m.height = height;
  m.insertion = at;
  return m;
}

TEST(LayoutMText, TwoParagraphs) {
  TextShape shape = Layout(MText("ABC\\PDEF"));
  ExpectSameStrokes(shape.strokes, LinesAsTexts({"ABC", "DEF"}, 10, 1, {}, 0), 1e-9, "");
  double w = std::max(Advance("ABC"), Advance("DEF"));
  double bottom = -10 - 50.0 / 3;
  // The insertion point is the top left corner, yet the box still begins at its lower left. With
  // no box width set it is as wide as the widest line.
  const Point box[] = {{0, bottom}, {0, 0}, {w, 0}, {w, bottom}};
  for (int i = 0; i < 4; ++i) ExpectNear(shape.box[i], box[i], 1e-9, "box");

  MTextEntity wide = MText("ABC\\PDEF");
  // Doubles the pitch to 33.33: the first baseline stays at -10, the second moves to -43.33.
  wide.lineSpacing = 2;
  ExpectSameStrokes(Layout(wide).strokes, LinesAsTexts({"ABC", "DEF"}, 10, 1, {}, 0, 2), 1e-9,
                    "double spacing");
}

TEST(LayoutMText, AttachmentAndDirection) {
  const Point at{40, -30};
  const double theta = 30 * kPi / 180;
  // Runs each attachment with no direction, with a rotation and with an axis vector. The three
  // lines differ in width, so aligning the block as a whole instead of line by line would show.
  for (int attachment = 1; attachment <= 9; ++attachment) {
    for (int direction = 0; direction < 3; ++direction) {
      MTextEntity m = MText("Ag\\Pjk 日本\\PW", 10, at);
      m.attachment = attachment;
      double angle = 0;
      if (direction == 1) {
        m.rotationDeg = 30;
        angle = theta;
      } else if (direction == 2) {
        m.rotationDeg = 75;  // the vector wins
        // The length of 7 must have no effect; only the direction of the vector counts.
        m.xAxis = Point{7 * std::cos(theta), 7 * std::sin(theta)};
        angle = theta;
      }
      std::string what =
          "attachment " + std::to_string(attachment) + " direction " + std::to_string(direction);
      ExpectSameStrokes(Layout(m).strokes,
                        LinesAsTexts({"Ag", "jk 日本", "W"}, 10, attachment, at, angle), 1e-9,
                        what);
    }
  }
  MTextEntity odd = MText("Ag\\PW", 10, at);
  odd.attachment = 0;
  ExpectSameStrokes(Layout(odd).strokes, LinesAsTexts({"Ag", "W"}, 10, 1, at, 0), 1e-9,
                    "attachment 0 is the top left");
}

TEST(LayoutMText, WordsWrapAtTheBoxWidth) {
  const struct {
    const char* text;
    const char* fits;  // the widest line the box must hold
    std::vector<std::string> lines;
  } kCases[] = {
      {"ABC DEF", "ABC", {"ABC", "DEF"}},
      {"ABC DEF GHI", "ABC DEF", {"ABC DEF", "GHI"}},
      {"AB   CD", "AB", {"AB", "CD"}},
      {"  AB CD", "  AB", {"  AB", "CD"}},
      {"Longword next", "L", {"Longword", "next"}},
      {"A\\PB C", "B", {"A", "B", "C"}},
      {"日本語の文章", "日本語", {"日本語", "の文章"}},
      {"ああ。ああ", "ああ", {"あ", "あ。", "ああ"}},
      {"「あ」あ", "「あ", {"「あ」", "あ"}},
      {"ABC日本", "ABC", {"ABC", "日本"}},
      {"日本ABC DEF", "日本ABC", {"日本ABC", "DEF"}},
  };
  // Blanks at a break vanish, those that open a paragraph stay, and a word wider than the box is
  // kept whole. In "ああ。ああ" two characters fit, but 。 may not begin a line, so the break moves back
  // one character: あ, あ。, ああ. In "「あ」あ" no earlier break is allowed, so 」 runs over the edge.
  for (const auto& c : kCases) {
    MTextEntity m = MText(c.text);
    // The small surplus keeps rounding from pushing out the line that should just fit, and is too
    // little for another character.
    m.boxWidth = Advance(c.fits) + 0.01;
    TextShape shape = Layout(m);
    ExpectSameStrokes(shape.strokes, LinesAsTexts(c.lines, 10, 1, {}, 0), 1e-9,
                      test::ToUtf8(c.text));
    // This holds also when a line is wider than the box, as "Longword" is.
    EXPECT_NEAR(shape.box[2].x, m.boxWidth, 1e-9) << "the box is as wide as the box width";
  }
}

TEST(LayoutMText, UnderlinesAndEscapes) {
  TextShape shape = Layout(MText("\\LAB\\l\\PC\\U+65E5"));
  Strokes line;
  // The first baseline is at -10 and the underline 2 below it. Its stroke comes before those of
  // the second line.
  line.Add({0, -12});
  line.Add({Advance("AB"), -12});
  line.EndPolyline();
  TextShape ab = Layout(Text("AB", {0, -10}));
  TextShape second = Layout(Text("C日", {0, -10 - 50.0 / 3}));
  ExpectSameStrokes(shape.strokes, Concat({ab.strokes, line, second.strokes}), 1e-9, "");
  EXPECT_EQ(shape.placeholders, 0);
}

TEST(LayoutMText, NothingToDrawWithoutAHeight) {
  for (double h : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    TextShape shape = Layout(MText("AB", h, {3, 4}));
    EXPECT_TRUE(shape.strokes.empty());
    for (Point p : shape.box) EXPECT_EQ(p, (Point{3, 4}));
  }
  MTextEntity m = MText("AB", 10, {3, 4});
  // The height is good here; an axis that is not a number is enough to draw nothing.
  m.xAxis = Point{NAN, 1};
  EXPECT_TRUE(Layout(m).strokes.empty());
  TextShape empty = Layout(MText("", 10, {3, 4}));
  EXPECT_TRUE(empty.strokes.empty());
  // An empty text still has a box one line high, from the insertion point at y 4 down to -6.
  EXPECT_EQ(empty.box[0], (Point{3, -6}));
}

// Strokes handed to a receiver as they are laid out: whole polylines in batches of about
// kStrokeBatch points, together exactly the strokes of the layout that keeps them, the shape's
// count, box and ink the same; long texts go through in many batches, each soon handed over.
// A receiver that places glyphs itself gets each character's cached contours and the map that
// places them, in the order of the strokes: placed, they are the same strokes again, and the
// ink holds them.
TEST(LayoutText, AReceiverTakesTheStrokesBatchByBatch) {
  // Joins the batches into one set of strokes again and notes the size of each, so that both the
  // content and the cutting can be checked.
  struct Gather : StrokeReceiver {
    void Take(const Strokes& batch) override {
      sizes.push_back(batch.AllPoints().size());
      for (std::span<const Point> line : batch) {
        for (Point p : line) all.Add(p);
        all.EndPolyline();
      }
    }
    Strokes all;
    std::vector<size_t> sizes;
  };
  // Glyphs are placed by the receiver here, while whatever comes through the inherited Take lands
  // in the same strokes, so the order between the two is checked as well.
  struct Place final : Gather {
    bool PlacesGlyphs() const override { return true; }
    void TakeGlyph(const FlatGlyph& glyph, const Affine& place) override {
      for (std::span<const Point> contour : glyph.contours) {
        for (Point p : contour) all.Add(place(p));
        all.EndPolyline();
      }
      ++glyphs;
    }
    int glyphs = 0;
  };
  std::string words, kanji, paragraphs;
  for (int i = 0; i < 800; ++i) words += "ABCDEFGHIJ %%u12%%u ";
  // Each round holds one user-defined character, so the counts compared are not zero. \L and \l
  // underline in the MTEXT cases but stand for themselves in the TEXT one.
  for (int i = 0; i < 400; ++i) kanji += "\x93\xfa\x96\x7b\x81\x42\\L\x81\x75\xf0\x40\x81\x76\\l";
  for (int i = 0; i < 300; ++i) paragraphs += "{\\OAB}\\P\\KC\\k\\P";
  const auto text = [](std::string_view s, int horizontal, int vertical) {
    TextEntity t = Text(s, {5, 7});
    t.horizontal = horizontal;
    t.vertical = vertical;
    // Always set, but without effect in the cases with modes 0 and 0, which stay at the insertion
    // point.
    t.alignment = Point{400, 9};
    return t;
  };
  const auto mtext = [](std::string_view s, int attachment, double boxWidth) {
    MTextEntity m = MText(s, 10, {5, 7});
    m.attachment = attachment;
    m.boxWidth = boxWidth;
    m.rotationDeg = 30;
    return m;
  };
  const std::function<void(TextShape&, StrokeReceiver*)> kCases[] = {
      [&](TextShape& s, StrokeReceiver* r) { LayoutText(text("AB", 0, 0), 0.01, Font(), s, r); },
      [&](TextShape& s, StrokeReceiver* r) { LayoutText(text(words, 0, 0), 0.01, Font(), s, r); },
      [&](TextShape& s, StrokeReceiver* r) { LayoutText(text(words, 1, 2), 0.01, Font(), s, r); },
      [&](TextShape& s, StrokeReceiver* r) { LayoutText(text(kanji, 5, 0), 0.01, Font(), s, r); },
      [&](TextShape& s, StrokeReceiver* r) {
        LayoutMText(mtext(words, 1, 300), 0.01, Font(), s, r);
      },
      [&](TextShape& s, StrokeReceiver* r) {
        // A box this narrow breaks the text wherever a break is allowed, giving very many short
        // lines.
        LayoutMText(mtext(words, 5, 1e-300), 0, Font(), s, r);
      },
      [&](TextShape& s, StrokeReceiver* r) {
        LayoutMText(mtext(kanji, 9, 77), 0.01, Font(), s, r);
      },
      [&](TextShape& s, StrokeReceiver* r) { LayoutMText(mtext(kanji, 4, 0), 0.01, Font(), s, r); },
      [&](TextShape& s, StrokeReceiver* r) {
        LayoutMText(mtext(paragraphs, 8, 0), 0.01, Font(), s, r);
      },
  };
  for (size_t c = 0; c < std::size(kCases); ++c) {
    const std::string what = "case " + std::to_string(c);
    TextShape kept, passed;
    // A null receiver leaves the strokes in the shape, which makes this run the reference for the
    // two that follow.
    kCases[c](kept, nullptr);
    Gather gather;
    kCases[c](passed, &gather);
    EXPECT_TRUE(passed.strokes.empty()) << what;
    ExpectSameStrokes(gather.all, kept.strokes, 0, what);
    EXPECT_EQ(passed.placeholders, kept.placeholders) << what;
    EXPECT_EQ(passed.box, kept.box) << what;
    EXPECT_EQ(passed.ink.minX, kept.ink.minX) << what;
    EXPECT_EQ(passed.ink.maxY, kept.ink.maxY) << what;
    ASSERT_FALSE(gather.sizes.empty()) << what;
    // The last batch holds what is left and may be of any size, so it is not looked at.
    for (size_t i = 0; i + 1 < gather.sizes.size(); ++i) {
      // At least a batch; at most a batch and one character's contours.
      EXPECT_GE(gather.sizes[i], kStrokeBatch) << what;
      EXPECT_LT(gather.sizes[i], kStrokeBatch + 1000) << what;
    }
    if (kept.strokes.AllPoints().size() > 100 * kStrokeBatch) {
      EXPECT_GT(gather.sizes.size(), 100u) << what;
    }
    Place place;
    TextShape placed;
    kCases[c](placed, &place);
    ExpectSameStrokes(place.all, kept.strokes, 0, what + ", glyphs placed");
    EXPECT_GT(place.glyphs, 0) << what;
    EXPECT_EQ(placed.placeholders, kept.placeholders) << what;
    EXPECT_EQ(placed.box, kept.box) << what;
    // With placed glyphs the ink may be larger than that of the strokes, so it only has to contain
    // it.
    EXPECT_LE(placed.ink.minX, kept.ink.minX) << what;
    EXPECT_LE(placed.ink.minY, kept.ink.minY) << what;
    EXPECT_GE(placed.ink.maxX, kept.ink.maxX) << what;
    EXPECT_GE(placed.ink.maxY, kept.ink.maxY) << what;
  }
}

// An output map takes the strokes, box and ink into the output's units, the tolerance staying
// in the text's: the strokes of the text laid out without it, mapped (to within rounding).
TEST(LayoutText, AnOutputMapPlacesTheStrokesInItsUnits) {
  // Scales the axes unequally, shears and shifts, so that a coefficient left out or swapped shows
  // in the result.
  const Affine output{0.5, -2, 1.5, 0.25, 1000, -300};
  // Fills in only strokes and box; the count of placeholders is compared with the plain layout
  // instead.
  const auto mapped = [&](const TextShape& shape) {
    TextShape out;
    for (std::span<const Point> line : shape.strokes) {
      for (Point p : line) out.strokes.Add(output(p));
      out.strokes.EndPolyline();
    }
    for (size_t k = 0; k < 4; ++k) out.box[k] = output(shape.box[k]);
    return out;
  };
  TextEntity text = Text("Ag\x93\xfa%%u1", {5, 7});
  text.rotationDeg = 30;
  text.obliqueDeg = 10;
  MTextEntity mtext = MText("AB\\PC\x93\xfa", 10, {5, 7});
  mtext.attachment = 5;
  for (int kind = 0; kind < 2; ++kind) {
    TextShape plain, through;
    if (kind == 0) {
      LayoutText(text, 0.01, Font(), plain);
      // The tolerance is the same as without the map. Were it taken in output units, curves would
      // be cut differently and the point counts would not match.
      LayoutText(text, 0.01, Font(), through, nullptr, output);
    } else {
      LayoutMText(mtext, 0.01, Font(), plain);
      LayoutMText(mtext, 0.01, Font(), through, nullptr, output);
    }
    const TextShape expected = mapped(plain);
    ExpectSameStrokes(through.strokes, expected.strokes, 1e-9, kind == 0 ? "TEXT" : "MTEXT");
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(through.box[k].x, expected.box[k].x, 1e-9) << kind;
      EXPECT_NEAR(through.box[k].y, expected.box[k].y, 1e-9) << kind;
    }
    EXPECT_EQ(through.placeholders, plain.placeholders);
  }
}

TEST(LayoutText, ReusedShapesAreClearedAndTheSharedFontIsTheDefault) {
  TextShape shape;
  // Leaves two placeholders and their boxes in the shape, which the next layout has to clear away.
  LayoutText(Text("\x87\x94\x87\x94"), 0, Font(), shape);
  LayoutText(Text("A"), 0, Font(), shape);
  EXPECT_EQ(shape.placeholders, 0);
  EXPECT_EQ(shape.strokes.size(), 2u);
  // The short form of LayoutText picks its font itself, so the comparison is made only while the
  // environment variable is unset.
  if (std::getenv(kFontVariable) == nullptr) {
    ExpectSameStrokes(LayoutText(Text("A")).strokes, shape.strokes, 0, "shared");
  }
}

// Every text of every corpus drawing (TEXT, ATTRIB, ATTDEF and MTEXT values as they stand, in
// the drawing's encoding) draws without a placeholder.
TEST(LayoutText, EveryCorpusTextFindsItsGlyphs) {
  if (test::CorpusMissing()) return;
  int texts = 0;
  for (const auto& path : test::CorpusDrawings()) {
    std::vector<std::pair<std::string, std::string>> pairs = GroupPairs(path);
    // Drawings of AC1021 and later write their texts in UTF-8.
    TextEncoding encoding = TextEncoding::kShiftJis;
    // The version is the value of the pair after $ACADVER. Version names have the same length, so
    // comparing them as strings orders them: AC1015 comes before AC1021, AC1032 after it.
    for (size_t i = 0; i + 1 < pairs.size(); ++i) {
      if (pairs[i].first == "9" && pairs[i].second == "$ACADVER" &&
          pairs[i + 1].second >= "AC1021") {
        encoding = TextEncoding::kUtf8;
      }
    }
    std::string kind, value;
    // Lays out the entity gathered so far and counts it, unless it is of another kind or has no
    // text. The value is cleared in either case, so that it cannot run into the next entity.
    auto flush = [&] {
      if (!kind.empty() && !value.empty()) {
        TextShape shape;
        if (kind == "MTEXT") {
          MTextEntity m = MText(value);
          m.encoding = encoding;
          LayoutMText(m, kFinest, Font(), shape);
        } else {
          TextEntity t = Text(value);
          t.encoding = encoding;
          LayoutText(t, kFinest, Font(), shape);
        }
        EXPECT_EQ(shape.placeholders, 0) << path.filename() << ": " << test::ToUtf8(value);
        ++texts;
      }
      value.clear();
    };
    for (const auto& [code, v] : pairs) {
      if (code == "0") {
        // Has to run before the kind changes, as the value still belongs to the entity that ends
        // here.
        flush();
        kind = v == "TEXT" || v == "MTEXT" || v == "ATTRIB" || v == "ATTDEF" ? v : "";
      } else if (!kind.empty() && (code == "1" || code == "3")) {
        // Long MTEXT values are split over several groups 3 and a closing group 1, so the pieces
        // are joined in the order of the file.
        value += v;
      }
    }
    // Takes in an entity that no further group 0 follows.
    flush();
  }
  // Without a least number of texts the test would pass even if the reading above found none.
  EXPECT_GT(texts, 300);
}

}  // namespace
}  // namespace mz::glyphs
