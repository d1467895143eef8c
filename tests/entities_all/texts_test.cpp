// Texts with ENTITIES=ALL through the headless program: the strokes of their characters as
// printer lines in paper coordinates (both languages alike), the placeholder of a character
// the font lacks and its note, the drawing's text coding, the codes reaching the glyph layout
// whole, the virtual plotter's page, and texts measured as they are drawn.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "entity/geometry.hpp"
#include "glyphs/glyph_font.hpp"
#include "glyphs/text_layout.hpp"
#include "measure/extents_sink.hpp"
#include "tests/entities_all/all_run.hpp"
#include "tests/entity/entity_rig.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::AllRun;
using test::Drawing;
using test::kFinished;
using test::kFrame;
using test::Listing;
using test::Primitives;
using test::Reach;

struct Print {
  std::vector<PlotPrimitive> lines;  // the frame's line left out
  test::RunResult run;
};

// What a drawing of the frame and `entities` prints (every primitive a line).
Print Printed(const std::string& printer, const std::string& entities,
              const std::string& header = "") {
  AllRun all(printer, header + Drawing("", "", kFrame + entities));
  Print out;
  out.run = all.HardCopy();
  EXPECT_NE(out.run.screen.find(kFinished), std::string::npos) << entities << "\n"
                                                               << out.run.screen;
  out.lines = Primitives(all.Printed());
  EXPECT_FALSE(out.lines.empty()) << entities;
  if (!out.lines.empty()) out.lines.erase(out.lines.begin());
  for (const PlotPrimitive& q : out.lines) {
    EXPECT_EQ(q.kind, PlotPrimitive::Kind::kSegment) << entities;
  }
  return out;
}

// The lines through NEC, checked to be those through LIPS to within the unit both languages
// floor their numbers to.
std::vector<PlotPrimitive> Lines(const std::string& entities, const std::string& header = "") {
  const std::vector<PlotPrimitive> nec = Printed("NEC", entities, header).lines;
  const std::vector<PlotPrimitive> lips = Printed("LIPS", entities, header).lines;
  EXPECT_EQ(nec.size(), lips.size()) << entities;
  for (size_t i = 0; i < std::min(nec.size(), lips.size()); ++i) {
    EXPECT_NEAR(nec[i].x1, lips[i].x1, 1) << entities << " line " << i;
    EXPECT_NEAR(nec[i].y1, lips[i].y1, 1) << entities << " line " << i;
    EXPECT_NEAR(nec[i].x2, lips[i].x2, 1) << entities << " line " << i;
    EXPECT_NEAR(nec[i].y2, lips[i].y2, 1) << entities << " line " << i;
  }
  return nec;
}

double Width(const Bounds& b) { return b.maxX - b.minX; }
double Height(const Bounds& b) { return b.maxY - b.minY; }

// Paper units are 100 to a drawing unit beside the frame; a text 10 high is 1000 units high.
// IPAex's capitals stand 1.35 % of the height above the base line and "A" rises 0.7 % above
// them; its Latin is proportional.
TEST(TextsAll, StrokesInPaperCoordinates) {
  {  // "A" at height 10 turned 90 degrees on (100, 100): up is -x, the base line x = 10000.
    const Bounds b = Reach(Lines("0 TEXT|10 100|20 100|40 10|50 90|1 A"));
    EXPECT_NEAR(b.maxX, 10000 - 13.5, 2);
    EXPECT_NEAR(b.minX, 10000 - 1007, 2);
    EXPECT_NEAR(b.minY, 10000, 3);  // along the base line from the insertion point
    EXPECT_GT(Height(b), 800);
    EXPECT_LT(Height(b), 900);
  }
  {  // Aligned between (100, 100) and (200, 100): the pen's travel spans the two points and the
     // height follows, so the ink keeps the shape the text has at its own height.
    const Bounds plain = Reach(Lines("0 TEXT|10 100|20 100|40 10|1 ABC"));
    const Bounds aligned = Reach(Lines("0 TEXT|10 100|20 100|11 200|21 100|40 10|72 3|1 ABC"));
    EXPECT_NEAR(aligned.minX, 10000, 10);
    EXPECT_GT(aligned.maxX, 19600);
    EXPECT_LE(aligned.maxX, 20000);
    const double k = Width(aligned) / Width(plain);
    EXPECT_GT(k, 3);  // the pen travels less than 33 units at height 10
    EXPECT_NEAR(Height(aligned), Height(plain) * k, 3);
    EXPECT_NEAR(aligned.minY - 10000, (plain.minY - 10000) * k, 3);
  }
  {  // An MTEXT of two paragraphs, top left on (100, 200): the first line's capitals reach the
     // top, the second base line is 5/3 heights below the first; both start at the left.
    const std::vector<PlotPrimitive> lines = Lines("0 MTEXT|10 100|20 200|40 10|71 1|1 HE\\PEH");
    std::vector<PlotPrimitive> first, second;
    for (const PlotPrimitive& p : lines) {
      const bool top = std::min(p.y1, p.y2) >= 19000;
      EXPECT_TRUE(top || std::max(p.y1, p.y2) <= 17334 + 1000) << p.y1 << " " << p.y2;
      (top ? first : second).push_back(p);
    }
    const Bounds one = Reach(first), two = Reach(second);
    EXPECT_EQ(one.maxY, 20000);
    EXPECT_NEAR(one.minY, 19000 + 13.5, 2);
    EXPECT_NEAR(two.maxY, 17333 + 1000, 2);
    EXPECT_NEAR(two.minY, 17333 + 13.5, 2);
    EXPECT_NEAR(one.minX, two.minX, 1);  // "H" and "E" have the same left side bearing
  }
  {  // A width factor of 0.5 halves the advances and the shapes, not the height.
    const Bounds full = Reach(Lines("0 TEXT|10 100|20 100|40 10|1 HH"));
    const Bounds half = Reach(Lines("0 TEXT|10 100|20 100|40 10|41 0.5|1 HH"));
    EXPECT_NEAR(Width(half), Width(full) / 2, 2);
    EXPECT_NEAR(half.minX - 10000, (full.minX - 10000) / 2, 1);
    EXPECT_EQ(Height(half), Height(full));
  }
}

TEST(TextsAll, AnInsertsScalesAndTurnAreTheTextsOnPaper) {
  // A text 1 high in a block, inserted 10 times as large and turned, draws the lines of the
  // text 10 high and turned where it lands: the flattening follows the size on paper, 5 paper
  // units (0.05 drawing units beside the frame) from the outlines.
  glyphs::TextEntity ten;
  ten.text = "AB\x93\xfa";
  ten.height = 10;
  size_t lines = 0;
  for (std::span<const glyphs::Point> polyline : glyphs::LayoutText(ten, 0.05).strokes) {
    lines += polyline.size() - 1;
  }
  const struct {
    const char* name;
    std::string insert, direct;
  } kCases[] = {
      {"scaled by 10", "0 INSERT|2 T|10 100|20 100|41 10|42 10",
       "0 TEXT|10 100|20 100|40 10|1 AB\x93\xfa"},
      {"scaled by 10 and turned 90", "0 INSERT|2 T|10 100|20 100|41 10|42 10|50 90",
       "0 TEXT|10 100|20 100|40 10|50 90|1 AB\x93\xfa"},
  };
  for (const auto& c : kCases) {
    for (const char* printer : {"NEC", "LIPS"}) {
      AllRun run(printer,
                 Drawing("", "0 BLOCK|2 T|10 0|20 0|0 TEXT|10 0|20 0|40 1|1 AB\x93\xfa|0 ENDBLK",
                         kFrame + c.insert));
      ASSERT_NE(run.HardCopy().screen.find(kFinished), std::string::npos) << c.name;
      const std::vector<PlotPrimitive> inserted = Primitives(run.Printed());
      const std::vector<PlotPrimitive> direct = Printed(printer, c.direct).lines;
      EXPECT_EQ(direct.size(), lines) << c.name << " " << printer;
      ASSERT_EQ(inserted.size(), direct.size() + 1) << c.name << " " << printer;
      for (size_t i = 0; i < direct.size(); ++i) {
        const PlotPrimitive& a = inserted[i + 1];
        const PlotPrimitive& b = direct[i];
        EXPECT_TRUE(std::fabs(a.x1 - b.x1) <= 1 && std::fabs(a.y1 - b.y1) <= 1 &&
                    std::fabs(a.x2 - b.x2) <= 1 && std::fabs(a.y2 - b.y2) <= 1)
            << c.name << " " << printer << " line " << i;
      }
    }
  }
}

TEST(TextsAll, AKanjiOfTheCorpusFillsItsCell) {
  // The first double-byte character of the Jw_cad text "A日本ｶﾅ1", at height 10 on (100, 100):
  // a kanji's cell is one height square on the base line, and its ink fills most of it.
  std::string kanji;
  for (const fs::path& path : test::CorpusDrawings()) {
    if (path.filename() != "jwcad_text_kana.dxf") continue;
    const std::string drawing = test::ReadFile(path);
    const size_t at = drawing.find("\x93\xfa");
    ASSERT_NE(at, std::string::npos);
    kanji = drawing.substr(at, 2);
  }
  if (kanji.empty()) return;  // no corpus: skipped
  const std::vector<PlotPrimitive> lines = Lines("0 TEXT|10 100|20 100|40 10|1 " + kanji);
  const Bounds b = Reach(lines);
  EXPECT_GE(b.minX, 10000);
  EXPECT_LE(b.maxX, 11000);
  EXPECT_GE(b.minY, 10000);
  EXPECT_LE(b.maxY, 11000);
  EXPECT_GT(Width(b), 600);
  EXPECT_GT(Height(b), 750);
  // 日: its outline and the two counters, three closed contours.
  int closed = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t next = i + 1 < lines.size() ? i + 1 : 0;
    if (lines[next].x1 != lines[i].x2 || lines[next].y1 != lines[i].y2) ++closed;
  }
  EXPECT_EQ(closed, 3);
}

TEST(TextsAll, ACharacterTheFontLacksIsItsBoxAndIsNoted) {
  // F040h (the user-defined area): the cell's box a tenth in from either side, on both
  // printers alike, and one line on standard error at the end; the screens as ever.
  const std::string box =
      "segment 10100,10000 10100,11000\nsegment 10100,11000 10900,11000\n"
      "segment 10900,11000 10900,10000\nsegment 10900,10000 10100,10000\n";
  const std::string font = glyphs::SharedFont().Path();
  for (const char* printer : {"NEC", "LIPS"}) {
    const Print one = Printed(printer, "0 TEXT|10 100|20 100|40 10|1 \xF0\x40");
    EXPECT_EQ(Listing(one.lines), box) << printer;
    EXPECT_EQ(one.run.err,
              "mizaro: hard copy of C:\\DXF\\A.DXF: 1 character drawn as a box: "
              "the glyph font " +
                  font + " has no glyph for it\n")
        << printer;
    const Print two = Printed(printer, "0 TEXT|10 100|20 100|40 10|1 A\xF0\x40\xF0\x41");
    EXPECT_EQ(two.run.err,
              "mizaro: hard copy of C:\\DXF\\A.DXF: 2 characters drawn as boxes: "
              "the glyph font " +
                  font + " has no glyph for them\n")
        << printer;
    const Print none = Printed(printer, "0 TEXT|10 100|20 100|40 10|1 A");
    EXPECT_EQ(none.run.err, "") << printer;
    EXPECT_EQ(one.run.screen, none.run.screen) << printer;
    EXPECT_EQ(one.run.attrs, none.run.attrs) << printer;
  }
}

TEST(TextsAll, TheCodingOfTheDrawingsTexts) {
  // The same character in the bytes of each coding, with the header variables that say so.
  const auto header = [](const std::string& version, const std::string& codePage) {
    std::string groups = "0 SECTION|2 HEADER|";
    if (!version.empty()) groups += "9 $ACADVER|1 " + version + "|";
    if (!codePage.empty()) groups += "9 $DWGCODEPAGE|3 " + codePage + "|";
    return test::Groups(groups + "0 ENDSEC");
  };
  const auto text = [](const std::string& bytes) {
    return "0 TEXT|10 100|20 100|40 10|1 " + bytes;
  };
  const std::string day = Listing(Lines(text("\x93\xfa")));  // 日 in Shift JIS, no header
  const std::string degrees = Listing(Lines(text("45\xC2\xB0"), header("AC1021", "")));
  const struct {
    const char* name;
    std::string header, text, listing;
  } kCases[] = {
      {"AC1009 is Shift JIS", header("AC1009", ""), "\x93\xfa", day},
      {"ANSI_932 before AC1021", header("AC1015", "ANSI_932"), "\x93\xfa", day},
      {"AC1021 is UTF-8", header("AC1021", "ANSI_1252"), "\xE6\x97\xA5", day},
      {"AC1032 is UTF-8", header("AC1032", ""), "\xE6\x97\xA5", day},
      {"ANSI_1252 before AC1021", header("AC1018", "ANSI_1252"), "45\xB0", degrees},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Listing(Lines(text(c.text), c.header)), c.listing) << c.name;
  }
  // Read as Shift JIS, B0h is a half-width kana, not the degree sign.
  EXPECT_NE(Listing(Lines(text("45\xB0"), header("AC1018", ""))), degrees);
}

TEST(TextsAll, CodesReachTheGlyphLayoutWhole) {
  const struct {
    const char* name;
    std::string entities, same;
  } kSame[] = {
      {"%%c is the diameter sign", "0 TEXT|10 100|20 100|40 10|1 %%c50",
       "0 TEXT|10 100|20 100|40 10|1 \\U+230050"},
      {"font and height codes are passed over", "0 MTEXT|10 100|20 100|40 10|1 {\\fArial;\\H2x;AB}",
       "0 MTEXT|10 100|20 100|40 10|1 AB"},
      {"an MTEXT's groups 3 before its group 1", "0 MTEXT|10 100|20 100|40 10|3 AB|1 CD",
       "0 MTEXT|10 100|20 100|40 10|1 ABCD"},
  };
  for (const auto& c : kSame) {
    EXPECT_EQ(Listing(Lines(c.entities)), Listing(Lines(c.same))) << c.name;
  }
  // %%u underlines: a line 0.2 heights below the base line, along the characters.
  const std::vector<PlotPrimitive> underlined = Lines("0 TEXT|10 100|20 100|40 10|1 %%uAB");
  const Bounds letters = Reach(Lines("0 TEXT|10 100|20 100|40 10|1 AB"));
  bool underline = false;
  for (const PlotPrimitive& p : underlined) {
    underline = underline || (p.y1 == 9800 && p.y2 == 9800 && std::min(p.x1, p.x2) == 10000 &&
                              std::max(p.x1, p.x2) >= letters.maxX);
  }
  EXPECT_TRUE(underline) << Listing(underlined);
  // \P breaks the line.
  EXPECT_LT(Reach(Lines("0 MTEXT|10 100|20 100|40 10|1 A\\PB")).minY, letters.minY - 1000);
}

// The darkest pixel (0 black, 255 white) in a rectangle of a PNG page.
int Darkest(cairo_surface_t* page, int x0, int y0, int x1, int y1) {
  cairo_surface_flush(page);
  const unsigned char* data = cairo_image_surface_get_data(page);
  const int stride = cairo_image_surface_get_stride(page);
  int best = 255;
  for (int y = std::max(0, y0); y <= std::min(y1, cairo_image_surface_get_height(page) - 1); ++y) {
    for (int x = std::max(0, x0); x <= std::min(x1, cairo_image_surface_get_width(page) - 1); ++x) {
      const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      best = std::min(best, static_cast<int>(px & 0xFF));
    }
  }
  return best;
}

TEST(TextsAll, ThePlottersPageShowsTheCharacters) {
  // "HE" at height 20 on (200, 50): paper x from 20000, y 5000 to 7000. On the A3 page at 150
  // dpi the paper's (0, 0) is 35 mm from the left and 11 mm from the bottom.
  AllRun run("NEC", Drawing("", "", kFrame + "0 TEXT|10 200|20 50|40 20|1 HE"), "ENTITIES=ALL",
             "--printer=plot:PAGE.png");
  const test::RunResult r = run.HardCopy();
  ASSERT_NE(r.screen.find(kFinished), std::string::npos) << r.screen << r.err;
  cairo_surface_t* page =
      cairo_image_surface_create_from_png((run.s.dir() / "PAGE.png").string().c_str());
  ASSERT_EQ(cairo_surface_status(page), CAIRO_STATUS_SUCCESS);
  const double k = 150 / 25.4 / 100;  // pixels per paper unit
  const int height = cairo_image_surface_get_height(page);
  const auto px = [&](double x) { return static_cast<int>(std::lround((3500 + x) * k)); };
  const auto py = [&](double y) { return static_cast<int>(std::lround(height - (1100 + y) * k)); };
  const int left = px(20000), right = px(23700), top = py(7000), bottom = py(5000);
  // Ink on the stems of the H and the E, none in the H's middle above and below its bar, none
  // in a band around the text.
  EXPECT_LT(Darkest(page, px(20190), py(6500), px(20300), py(6500)), 128);
  EXPECT_LT(Darkest(page, px(21700), py(6000), px(21800), py(6000)), 128);
  EXPECT_EQ(Darkest(page, px(20550), py(6600), px(20750), py(6700)), 255);
  EXPECT_EQ(Darkest(page, left - 60, top - 60, right + 60, top - 8), 255);
  EXPECT_EQ(Darkest(page, left - 60, bottom + 8, right + 60, bottom + 60), 255);
  EXPECT_EQ(Darkest(page, left - 60, top, left - 8, bottom), 255);
  EXPECT_EQ(Darkest(page, right + 8, top, right + 60, bottom), 255);
  cairo_surface_destroy(page);
}

TEST(TextsAll, MeasuredAsDrawn) {
  // A drawing of one text alone: fitted to the paper by the strokes it draws, descenders
  // included, at any angle (not by a box around its turned box, which leaves a sixth of the
  // paper empty at 30 degrees), also through an INSERT that turns and stretches it.
  const char* kTexts[] = {
      "0 TEXT|10 5|20 7|40 3|50 0|1 Hpg\x93\xfa",
      "0 TEXT|10 5|20 7|40 3|50 90|1 Hpg\x93\xfa",
      "0 TEXT|10 5|20 7|40 3|50 30|1 Hpg\x93\xfa",
      "0 TEXT|10 5|20 7|40 3|50 200|51 15|1 Hpg\x93\xfa",
      "0 MTEXT|10 5|20 7|40 3|50 45|1 Hpg\\P\x93\xfa",
      "0 INSERT|2 T|10 9|20 9|41 1|42 3|50 35",
  };
  const std::string block = "0 BLOCK|2 T|10 0|20 0|0 TEXT|10 0|20 0|40 2|50 20|1 Hpg|0 ENDBLK";
  for (const char* text : kTexts) {
    for (const char* printer : {"NEC", "LIPS"}) {
      AllRun run(printer, Drawing("", block, text));
      const test::RunResult r = run.HardCopy();
      ASSERT_NE(r.screen.find(kFinished), std::string::npos) << r.screen;
      test::ExpectFitted(Primitives(run.Printed()), std::string(text) + " " + printer);
    }
  }
}

TEST(TextsAll, RepeatedTextsMeasureAsEachAlone) {
  // The data check lays a text out once for all its repetitions: each is still measured where
  // it stands, at its own height, turn and alignment, by every point of its strokes; so are a
  // long turned text, whose strokes come in many batches, and one too long to be kept.
  const auto record = [](Vec2 at, double height, double rotation, int horizontal,
                         std::string_view text = "Hpg") {
    TextRecord t;
    t.text = text;
    t.insert = at;
    t.align = {at.x + 3, at.y + 1};
    t.hasAlign = horizontal != 0;
    t.height = height;
    t.rotation = rotation;
    t.horizontal = horizontal;
    return t;
  };
  std::string kanji;
  for (int i = 0; i < 400; ++i) kanji += "\x93\xfa\x96\x7b";
  std::string latin;
  for (int i = 0; i < 9000; ++i) latin += "Hp";
  const TextRecord texts[] = {record({0, 0}, 1, 0, 0),        record({50, 20}, 4, 90, 0),
                              record({-7, 3}, 2.5, 180, 1),   record({10, 10}, 1, 270, 2),
                              record({30, -9}, 2, 30, 0),     record({30, -9}, 1, 200, 4),
                              record({0, 0}, 0, 0, 0),  // the default height
                              record({1, 2}, 1, 0, 0),        record({1, 2}, 3, 75, 0, kanji),
                              record({1, 2}, 3, 15, 0, latin)};
  // Turned and stretched unequally, so that no text's own box lines up with the output.
  const Affine turned =
      Affine::Translation(5, 6).After(Affine::Rotation(0.5)).After(Affine::Scaling(2, -3));
  const Affine upright = Affine::Translation(5, 6).After(Affine::Scaling(2, -3));
  Bounds measured;
  ExtentsSink sink(measured, 1.5);
  for (const Affine& insert : {upright, turned}) {
    for (const TextRecord& t : texts) {
      measured = Bounds{};
      sink.Text(t, insert);
      Bounds alone;
      TextStrokes strokes;
      for (const glyphs::Point p : strokes.LayOut(t, 1.5, 0).strokes.AllPoints()) {
        alone.Add(insert.Apply({p.x, p.y}));
      }
      const double near = 1e-9 * (1 + alone.maxX - alone.minX + alone.maxY - alone.minY);
      EXPECT_NEAR(measured.minX, alone.minX, near) << t.rotation << " " << t.text.size();
      EXPECT_NEAR(measured.minY, alone.minY, near) << t.rotation << " " << t.text.size();
      EXPECT_NEAR(measured.maxX, alone.maxX, near) << t.rotation << " " << t.text.size();
      EXPECT_NEAR(measured.maxY, alone.maxY, near) << t.rotation << " " << t.text.size();
    }
  }
}

}  // namespace
}  // namespace mz
