#include "glyphs/glyph_font.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "glyphs/text_layout.hpp"
#include "platform/sjis.hpp"
#include "platform/sjis_unicode.hpp"
#include "tests/support/support.hpp"

namespace mz::glyphs {
namespace {

// Sets the font variable for one scope (nullptr: unset) and restores it after.
class FontVariable {
 public:
  explicit FontVariable(const char* value) {
    if (const char* old = std::getenv(kFontVariable)) saved_ = old;
    if (value == nullptr) {
      unsetenv(kFontVariable);
    } else {
      setenv(kFontVariable, value, 1);
    }
  }
  ~FontVariable() {
    if (saved_) {
      setenv(kFontVariable, saved_->c_str(), 1);
    } else {
      unsetenv(kFontVariable);
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(FontPath, ArgumentThenVariableThenThePackagesFile) {
  const struct {
    const char* argument;
    const char* variable;
    std::string expected;
  } kCases[] = {
      {"/fonts/a.ttf", "/fonts/b.ttf", "/fonts/a.ttf"},
      {"", "/fonts/b.ttf", "/fonts/b.ttf"},
      {"", "", DefaultFontPath()},
      {"", nullptr, DefaultFontPath()},
  };
  for (const auto& c : kCases) {
    FontVariable v(c.variable);
    EXPECT_EQ(FontPath(c.argument), c.expected)
        << c.argument << " / " << (c.variable ? c.variable : "unset");
  }
  // The build's default is the installed package's file: a program found anywhere finds it.
  EXPECT_TRUE(std::filesystem::path(DefaultFontPath()).is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(DefaultFontPath()));
}

TEST(SharedFont, OneFontPerFileOpenedOnce) {
  test::TempDir dir;
  std::string other = (dir.path() / "missing.ttf").string();
  GlyphFont& a = SharedFont(DefaultFontPath());
  EXPECT_TRUE(a.Loaded()) << a.Problem();
  EXPECT_EQ(&SharedFont(DefaultFontPath()), &a);
  {
    FontVariable v(nullptr);
    EXPECT_EQ(&SharedFont(), &a);
  }
  {
    FontVariable v(other.c_str());
    GlyphFont& b = SharedFont();
    EXPECT_NE(&b, &a);
    EXPECT_EQ(&SharedFont(other), &b);
    EXPECT_EQ(b.Path(), other);
  }
}

TEST(GlyphFont, AFileThatIsNoFontGivesPlaceholdersForEverything) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "not-a-font.ttf", "0\r\nSECTION\r\n");
  // A FIFO that nobody writes: opened without waiting, and refused as no regular file.
  const std::string fifo = (dir.path() / "fifo.ttf").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (std::string path : {(dir.path() / "absent.ttf").string(),
                           (dir.path() / "not-a-font.ttf").string(), dir.path().string(), fifo}) {
    GlyphFont font(path);
    EXPECT_FALSE(font.Loaded());
    EXPECT_NE(font.Problem().find(path), std::string::npos) << font.Problem();
    TextEntity text;
    text.text = "A日ｶ";
    text.height = 10;
    TextShape shape;
    LayoutText(text, 0, font, shape);
    EXPECT_EQ(shape.placeholders, 3);
    ASSERT_EQ(shape.strokes.size(), 3u);
    // Cells of half, a whole and half a height; each box a tenth of its cell in from the sides.
    std::vector<Point> all(shape.strokes.AllPoints().begin(), shape.strokes.AllPoints().end());
    EXPECT_EQ(all, (std::vector<Point>{{0.5, 0},
                                       {0.5, 10},
                                       {4.5, 10},
                                       {4.5, 0},
                                       {0.5, 0},
                                       {6, 0},
                                       {6, 10},
                                       {14, 10},
                                       {14, 0},
                                       {6, 0},
                                       {15.5, 0},
                                       {15.5, 10},
                                       {19.5, 10},
                                       {19.5, 0},
                                       {15.5, 0}}));
    EXPECT_DOUBLE_EQ(shape.box[2].x, 20);
  }
}

// The font covers Shift JIS as CP932 has it: ASCII, the half-width kana and every double-byte
// character (JIS X 0208 with the NEC and IBM extensions) except the user-defined area and one
// NEC sign, the n-ary summation.
TEST(GlyphFont, CoversTheShiftJisRepertoire) {
  GlyphFont& font = SharedFont(DefaultFontPath());
  ASSERT_TRUE(font.Loaded()) << font.Problem();
  std::string missing;
  int characters = 0;
  for (int b = 0x20; b <= 0xDF; ++b) {
    std::optional<char32_t> cp = SjisByteToUnicode(static_cast<uint8_t>(b));
    if (!cp) continue;
    ++characters;
    if (!font.Find(*cp).present) missing += " " + std::to_string(b);
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead)) || (lead >= 0xF0 && lead <= 0xF9)) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      std::optional<char32_t> cp = SjisPairToUnicode(lead, trail);
      if (!cp || (lead == 0x87 && trail == 0x94)) continue;
      ++characters;
      if (!font.Find(*cp).present) missing += " " + test::Hex(std::string{char(lead), char(trail)});
    }
  }
  EXPECT_EQ(missing, "");
  EXPECT_EQ(characters, 95 + 63 + 7723);
  EXPECT_FALSE(font.Find(0x2211).present);
  EXPECT_FALSE(font.Find(0xE000).present);
}

TEST(GlyphFont, CharactersAreReadAndFlattenedOnce) {
  GlyphFont font(DefaultFontPath());
  const Glyph& g = font.Find(0x65E5);  // 日
  const Strokes& fine = font.Contours(g, 12);
  const Strokes& coarse = font.Contours(g, 4);
  size_t cached = font.CachedCharacters();
  EXPECT_EQ(&font.Find(0x65E5), &g);
  EXPECT_EQ(&font.Contours(g, 12), &fine);
  EXPECT_EQ(&font.Contours(g, 4), &coarse);
  EXPECT_EQ(font.CachedCharacters(), cached);
  // Characters the font lacks are not kept, whatever their number.
  for (char32_t cp = 0xE000; cp < 0xF000; ++cp) EXPECT_FALSE(font.Find(cp).present);
  EXPECT_EQ(font.CachedCharacters(), cached);
  // Each contour of 日 has straight sides only: both classes give the same corners.
  EXPECT_EQ(fine.size(), 3u);
  EXPECT_EQ(std::vector<Point>(fine.AllPoints().begin(), fine.AllPoints().end()),
            std::vector<Point>(coarse.AllPoints().begin(), coarse.AllPoints().end()));
}

// A font whose glyph tables are garbage: its character map still maps every character, but
// the glyphs come out empty (offsets beyond the glyph table) or cannot be read. Each character
// that shows ink is drawn as its box and counted once, as a character the font lacks; blanks
// stay blank.
TEST(GlyphFont, AFontWithDamagedGlyphsDrawsBoxesAndCountsThem) {
  const struct {
    const char* table;
    char fill;
  } kCases[] = {{"loca", '\xFF'}, {"glyf", '\xFF'}, {"glyf", '\0'}};
  for (const auto& c : kCases) {
    const std::string what = std::string(c.table) + " filled";
    test::TempDir dir;
    const std::filesystem::path path = dir.path() / "damaged.ttf";
    test::WriteFile(path, test::DamagedFont(DefaultFontPath(), c.table, c.fill));
    GlyphFont font(path.string());
    ASSERT_TRUE(font.Loaded()) << what << ": " << font.Problem();
    EXPECT_EQ(font.DamagedCharacters(), 0u) << what;
    TextEntity text;
    text.text =
        "A \x93\xfa\x81\x40"
        "B";  // A, blank, 日, full-width blank, B
    text.height = 10;
    TextShape shape;
    for (int pass = 0; pass < 2; ++pass) {
      LayoutText(text, 0, font, shape);
      EXPECT_EQ(shape.placeholders, 3) << what;
      EXPECT_EQ(shape.strokes.size(), 3u) << what;
      EXPECT_EQ(font.DamagedCharacters(), 3u) << what << ", pass " << pass;
    }
  }
  // The default font has no such glyph.
  GlyphFont font(DefaultFontPath());
  for (char32_t cp : {U'A', U' ', U'\u3000', U'\u2003', U'\uF860', U'\u65E5'}) font.Find(cp);
  EXPECT_EQ(font.DamagedCharacters(), 0u);
}

TEST(GlyphFont, MetricsOfTheDefaultFont) {
  GlyphFont& font = SharedFont(DefaultFontPath());
  // IPAex Gothic: 2048 units to the em, capitals 1483 high, "p" 389 deep, descender 246.
  EXPECT_DOUBLE_EQ(font.CapHeight(), 1483.0 / 2048);
  EXPECT_DOUBLE_EQ(font.Descent(), 389.0 / 2048);
  EXPECT_DOUBLE_EQ(font.FrameBottom(), 246.0 / 2048);
  // The diameter sign, which the font lacks, is drawn as the empty-set sign.
  const Glyph& diameter = font.Find(0x2300);
  ASSERT_TRUE(diameter.present);
  EXPECT_EQ(diameter.outline.points, font.Find(0x2205).outline.points);
}

TEST(ToleranceClass, TheCoarsestClassWithinTheTolerance) {
  for (int k = kCoarsestClass; k <= kFinestClass; ++k) {
    double t = ClassTolerance(k);
    EXPECT_EQ(ToleranceClass(t), k);
    EXPECT_EQ(ToleranceClass(t * 1.999), k);
    if (k < kFinestClass) {
      EXPECT_EQ(ToleranceClass(t * 0.999), k + 1);
    }
  }
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double tolerance;
    int expected;
  } kCases[] = {{1, 2},     {1e300, 2}, {1e-9, 14}, {1e-300, 14}, {0, 2},
                {-0.01, 2}, {inf, 2},   {-inf, 2},  {NAN, 2},     {0.01, 7}};
  for (const auto& c : kCases) EXPECT_EQ(ToleranceClass(c.tolerance), c.expected) << c.tolerance;
}

}  // namespace
}  // namespace mz::glyphs
