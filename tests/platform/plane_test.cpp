// The graphics plane: window mapping in both y orders, clipped and patterned lines at and far
// beyond the edges, midpoint circles and arcs (across 0, radius lines, error cases) and fills.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.hpp"
#include "platform/screen.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

// The non-finite values probe argument checks and line clipping. kMax is finite, but kMax -
// (-kMax) overflows a float, so tests that span both extremes need the plane to do that arithmetic
// in a wider type.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr int kW = GraphicsPlane::kWidth;
constexpr int kH = GraphicsPlane::kHeight;

using PixelSet = std::set<std::pair<int, int>>;

// Reads the plane back pixel by pixel and keeps the coordinates of those not in colour 0.
// Comparing the set with an expected one catches stray pixels as well as missing ones, but the
// colour itself is lost, and a shape drawn in colour 0 looks like nothing at all.
PixelSet Lit(const GraphicsPlane& p) {
  PixelSet lit;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (p.Pixel(x, y) != 0) lit.insert({x, y});
    }
  }
  return lit;
}

// A rectangle of the plane as text: '.' for colour 0, else the colour's digit.
std::vector<std::string> Art(const GraphicsPlane& p, int x0, int y0, int w, int h) {
  std::vector<std::string> rows;
  for (int y = y0; y < y0 + h; ++y) {
    std::string row;
    // One character per pixel works because the colours read back here are 0 to 7; a two-digit
    // colour would not map to a digit.
    for (int x = x0; x < x0 + w; ++x) row += p.Pixel(x, y) ? char('0' + p.Pixel(x, y)) : '.';
    rows.push_back(row);
  }
  return rows;
}

// Both x0 and x1 are included, hence the + 1: columns 0 to 39 give 40 characters.
std::string RowText(const GraphicsPlane& p, int y, int x0, int x1) {
  return Art(p, x0, y, x1 - x0 + 1, 1)[0];
}

using test::ErrorOf;

// The textbook midpoint circle, with its decision variable, limited to the plane.
PixelSet ReferenceCircle(int cx, int cy, int r) {
  // Walks one octant from the top until x passes y and mirrors each step into the other seven. For
  // r = 3 the steps are (0,3) with d = -2, (1,3) with d = 1 and (2,2) with d = 2, after which x =
  // 3 exceeds y = 1 and the loop ends. Mirrored points that coincide on the axes and diagonals
  // merge in the set, and r = 0 gives the centre alone.
  PixelSet pixels;
  auto put = [&](int x, int y) {
    // Clipping happens per pixel, so a centre far off the plane still yields exactly the part that
    // crosses it.
    if (x >= 0 && x < kW && y >= 0 && y < kH) pixels.insert({x, y});
  };
  int x = 0, y = r, d = 1 - r;
  while (x <= y) {
    for (int sx : {-1, 1}) {
      for (int sy : {-1, 1}) {
        put(cx + sx * x, cy + sy * y);
        put(cx + sx * y, cy + sy * x);
      }
    }
    if (d < 0) {
      d += 2 * x + 3;
    } else {
      d += 2 * (x - y) + 5;
      --y;
    }
    ++x;
  }
  return pixels;
}

// ---------------------------------------------------------------------------------------------
// Window mapping

TEST(PlaneWindow, MapsCornersAndRoundsToTheNearestPixel) {
  // The first corner maps to column 0 and the second to column 639; with screenOrder false, y1
  // belongs to the bottom row 399. The half-way cases pin down ties: in the start-up window x =
  // 320 gives 319 / 638 * 639 = 319.5, which must become 320, and the hard copy middle reaches row
  // 399 - 199.5 = 199.5, which must become 200. A window whose first corner is the larger one
  // mirrors the picture and is not an error.
  struct {
    const char* name;
    float x1, y1, x2, y2;
    bool screenOrder;
    float x, y;
    int px, py;
  } kCases[] = {
      {"default", 0, 0, 639, 399, true, 0, 0, 0, 0},
      {"default far corner", 0, 0, 639, 399, true, 639, 399, 639, 399},
      {"default rounds", 0, 0, 639, 399, true, 10.4f, 20.6f, 10, 21},
      {"start-up origin", 1, 1, 639, 399, true, 1, 1, 0, 0},
      {"start-up far corner", 1, 1, 639, 399, true, 639, 399, 639, 399},
      {"start-up half way", 1, 1, 639, 399, true, 320, 200, 320, 200},
      {"hard copy paper origin", 0, 0, 35000, 27500, false, 0, 0, 0, 399},
      {"hard copy far corner", 0, 0, 35000, 27500, false, 35000, 27500, 639, 0},
      {"hard copy middle", 0, 0, 35000, 27500, false, 17500, 13750, 320, 200},
      {"y-up small", 0, 0, 639, 399, false, 5, 5, 5, 394},
      {"mirrored x", 639, 0, 0, 399, true, 639, 0, 0, 0},
      {"mirrored y-up", 0, 399, 639, 0, false, 0, 399, 0, 399},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    GraphicsPlane p;
    p.SetWindow(c.x1, c.y1, c.x2, c.y2, c.screenOrder);
    // A line whose ends coincide lights one pixel, so it shows where a single window point lands.
    p.Line(c.x, c.y, c.x, c.y, 7, -1);
    EXPECT_EQ(Lit(p), (PixelSet{{c.px, c.py}}));
  }
}

// No SetWindow call is made here: a fresh plane must already take window units as pixels, with y
// growing downwards.
TEST(PlaneWindow, DefaultWindowIsThePixelGrid) {
  GraphicsPlane p;
  p.Line(3, 4, 3, 4, 5, -1);
  EXPECT_EQ(Lit(p), (PixelSet{{3, 4}}));
}

// A window without width or height would make the scale divide by zero, and non-finite corners
// give no usable scale. Both must raise error 5 and leave the earlier window in force.
TEST(PlaneWindow, DegenerateOrNonFiniteCornersAreRejectedAndKeepTheWindow) {
  struct {
    float x1, y1, x2, y2;
  } kCases[] = {
      {5, 0, 5, 10}, {0, 3, 10, 3}, {kNaN, 0, 10, 10}, {0, 0, kInf, 10}, {0, -kInf, 10, 10},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    GraphicsPlane p;
    // This window has 10 pixels per unit, so (1, 1) lands on (10, 10). The rejected calls also ask
    // for the other y order; if that alone slipped through, the point would appear in row 399 - 10
    // = 389.
    p.SetWindow(0, 0, 63.9f, 39.9f, true);
    EXPECT_EQ(ErrorOf([&] { p.SetWindow(c.x1, c.y1, c.x2, c.y2, false); }), 5);
    p.Line(1, 1, 1, 1, 7, -1);
    EXPECT_EQ(Lit(p), (PixelSet{{10, 10}}));
  }
}

// ---------------------------------------------------------------------------------------------
// Lines

TEST(PlaneLine, PatternRunsBit15FirstAlongTheLine) {
  // The low 16 bits are read from the top down and repeat every 16 pixels. 0xFFE0 is eleven ones
  // and five zeros, so steps 0 to 10 are lit and 11 to 15 are left alone; 0x8000 lights steps 0,
  // 16 and 32. -1 has all its low bits set and is therefore solid.
  struct {
    int style;
    const char* row;  // pixels 0..39 of the line from (0, 10) to (39, 10)
  } kCases[] = {
      {-1, "7777777777777777777777777777777777777777"},
      {0xFFFF, "7777777777777777777777777777777777777777"},
      {0, "........................................"},
      {0xFFE0, "77777777777.....77777777777.....77777777"},
      {0x8000, "7...............7...............7......."},
      {0x0001, "...............7...............7........"},
      {0xAAAA, "7.7.7.7.7.7.7.7.7.7.7.7.7.7.7.7.7.7.7.7."},
      {0x1FFFFE0, "77777777777.....77777777777.....77777777"},  // only 16 bits count
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.style);
    GraphicsPlane p;
    p.Line(0, 10, 39, 10, 7, c.style);
    EXPECT_EQ(RowText(p, 10, 0, 39), c.row);
    // The neighbouring rows must stay blank, since reading row 10 alone would not notice a line
    // that strays or is drawn too thick.
    EXPECT_EQ(RowText(p, 9, 0, 39), std::string(40, '.'));
    EXPECT_EQ(RowText(p, 11, 0, 39), std::string(40, '.'));
  }
}

// Step 0 is the first end given, not the leftmost one. Drawn from 39 down to 0, the pattern lights
// columns 39 to 29 and leaves 28 to 24 dark, so the row reads as the mirror image of a
// left-to-right line.
TEST(PlaneLine, PatternStartsAtTheFirstEndAndRestartsForEachLine) {
  GraphicsPlane p;
  p.Line(39, 10, 0, 10, 7, 0xFFE0);
  EXPECT_EQ(RowText(p, 10, 0, 39), "77777777.....77777777777.....77777777777");
  p.Line(0, 20, 19, 20, 7, 0xFFE0);
  // Had the phase carried on from the previous line, column 20 would be step 20 of one pattern.
  // Restarting lights columns 20 to 30, which join 16 to 19 into a run of fifteen.
  p.Line(20, 20, 39, 20, 7, 0xFFE0);
  EXPECT_EQ(RowText(p, 20, 0, 39), "77777777777.....777777777777777.....7777");
}

// The pattern counts steps along the longer axis, not columns or distance. A vertical line and a
// diagonal of 32 pixels must therefore both show exactly two periods.
TEST(PlaneLine, PatternAdvancesOncePerStepOnSteepAndDiagonalLines) {
  GraphicsPlane p;
  p.Line(5, 0, 5, 31, 7, 0xFFE0);
  std::string column;
  for (int y = 0; y < 32; ++y) column += p.Pixel(5, y) ? '7' : '.';
  EXPECT_EQ(column, "77777777777.....77777777777.....");
  GraphicsPlane d;
  d.Line(100, 100, 131, 131, 7, 0xFFE0);
  std::string diagonal;
  for (int i = 0; i < 32; ++i) diagonal += d.Pixel(100 + i, 100 + i) ? '7' : '.';
  EXPECT_EQ(diagonal, "77777777777.....77777777777.....");
  // Two periods of eleven lit pixels make 22; any more would mean pixels off the diagonal.
  EXPECT_EQ(Lit(d).size(), 22u);
}

TEST(PlaneLine, ClippedStartKeepsThePatternPhase) {
  // Expected: pixel k steps from the unclipped start is lit when bit 15 - (k mod 16) is set.
  auto on = [](int k) { return ((0xFFE0 >> (15 - k % 16)) & 1) != 0; };
  {
    GraphicsPlane p;
    // Column 0 is step 100, and 100 mod 16 is 4, so the visible part begins four pixels into the
    // pattern. Restarting the pattern at the edge would shift every gap by four.
    p.Line(-100, 10, 100, 10, 7, 0xFFE0);
    std::string want;
    for (int x = 0; x <= 100; ++x) want += on(x + 100) ? '7' : '.';
    EXPECT_EQ(RowText(p, 10, 0, 100), want);
  }
  {
    GraphicsPlane p;
    // Drawn from the right, the first visible pixel 639 is step 61, phase 13, so the line enters
    // the plane inside a gap.
    p.Line(700, 20, 600, 20, 7, 0xFFE0);
    std::string want;
    for (int x = 600; x <= 639; ++x) want += on(700 - x) ? '7' : '.';
    EXPECT_EQ(RowText(p, 20, 600, 639), want);
  }
  {
    GraphicsPlane p;
    p.Line(5, -37, 5, 50, 7, 0xFFE0);
    for (int y = 0; y <= 50; ++y) EXPECT_EQ(p.Pixel(5, y) != 0, on(y + 37)) << y;
  }
  {
    // Half a million skipped steps are counted, not walked.
    GraphicsPlane p;
    // 500003 mod 16 is 3, so column 0 has phase 3 and the first dark pixel is column 8.
    p.Line(-500003, 30, 20, 30, 7, 0xFFE0);
    std::string want;
    for (int x = 0; x <= 20; ++x) want += on(x + 500003) ? '7' : '.';
    EXPECT_EQ(RowText(p, 30, 0, 20), want);
  }
}

// Both ends are included, here and in Column. An expected shape has to be given already cut to the
// plane, because Lit reports nothing outside it.
PixelSet Row(int y, int x0, int x1) {
  PixelSet s;
  for (int x = x0; x <= x1; ++x) s.insert({x, y});
  return s;
}
PixelSet Column(int x, int y0, int y1) {
  PixelSet s;
  for (int y = y0; y <= y1; ++y) s.insert({x, y});
  return s;
}
PixelSet Diagonal(int n) {
  PixelSet s;
  for (int i = 0; i < n; ++i) s.insert({i, i});
  return s;
}

// Ends are clipped after mapping but with the rounding in mind: -0.6 rounds to row -1 and 399.6 to
// row 400, both outside, while 399.4 still belongs to row 399. A line with a NaN or infinite end
// draws nothing and raises no error. The line from (-20, 10) to (10, -20) has a bounding box that
// overlaps the plane although x + y stays at -10, so comparing boxes is not enough to decide what
// is visible.
TEST(PlaneLine, ClipsAtAndFarBeyondTheEdges) {
  struct {
    const char* name;
    float x1, y1, x2, y2;
    PixelSet want;
  } kCases[] = {
      {"top edge", 0, 0, 639, 0, Row(0, 0, 639)},
      {"bottom edge", 639, 399, 0, 399, Row(399, 0, 639)},
      {"left edge", 0, 0, 0, 399, Column(0, 0, 399)},
      {"right edge beyond both ends", 639, -50, 639, 450, Column(639, 0, 399)},
      {"just above the plane", -10, -0.6f, 700, -0.6f, {}},
      {"just below the plane", -10, 399.6f, 700, 399.6f, {}},
      {"rounds onto the last row", -10, 399.4f, 700, 399.4f, Row(399, 0, 639)},
      {"across from far outside", -1e30f, 100, 1e30f, 100, Row(100, 0, 639)},
      {"float max both ways", -kMax, 200, kMax, 200, Row(200, 0, 639)},
      {"from inside to far out", 320, 200, 1e30f, 200, Row(200, 320, 639)},
      {"vertical from far out", 7, 1e30f, 7, -1e30f, Column(7, 0, 399)},
      {"diagonal from far outside", -1000, -1000, 2000, 2000, Diagonal(400)},
      {"wholly left", -10, -10, -5, 500, {}},
      {"wholly beyond the corner", 700, -5, 800, -100, {}},
      {"passes the corner outside", -20, 10, 10, -20, {}},
      {"huge and missing", 1e30f, -1e30f, 2e30f, -5e29f, {}},
      {"NaN start", kNaN, 10, 100, 10, {}},
      {"NaN end", 10, 10, 100, kNaN, {}},
      {"infinite end", 10, 10, kInf, 10, {}},
      {"infinite both", -kInf, 10, kInf, 10, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    GraphicsPlane p;
    p.Line(c.x1, c.y1, c.x2, c.y2, 7, -1);
    EXPECT_EQ(Lit(p), c.want);
  }
}

TEST(PlaneLine, FarOutDiagonalCrossesThePlaneOnItsDiagonal) {
  // Both ends 1e30 out: double precision there is far coarser than a pixel, so the line may
  // sit one pixel off y = x, but it crosses the whole plane.
  GraphicsPlane p;
  p.Line(-1e30f, -1e30f, 1e30f, 1e30f, 7, -1);
  PixelSet lit = Lit(p);
  // Neighbouring doubles near 1e30 lie about 1.4e14 apart, so the cut cannot be exact. A line
  // shifted to y = x + 1 covers columns 0 to 398, which is 399 pixels; the exact diagonal has 400.
  EXPECT_GE(lit.size(), 399u);
  EXPECT_LE(lit.size(), 400u);
  for (const auto& [x, y] : lit) EXPECT_LE(std::abs(x - y), 1) << x << "," << y;
  // One end near the plane: the cut is taken from that end and stays exact.
  GraphicsPlane q;
  q.Line(-1e30f, -1e30f, 10, 10, 7, -1);
  EXPECT_EQ(Lit(q), Diagonal(11));
}

TEST(PlaneLine, HugeWindowScalesNeverOverflow) {
  GraphicsPlane p;
  // The horizontal scale is about 639 / 1e-38 = 6.4e40, already beyond the largest float, and an
  // end at kMax maps to roughly 2e79. Both fit easily in a double, so the mapping has to be done
  // there.
  p.SetWindow(0, 0, 1e-38f, 1e-38f, true);
  p.Line(-kMax, -kMax, kMax, kMax, 7, -1);
  // 5e-39 is half the window height, so this line runs near the middle row and should cross the
  // centre of the plane.
  p.Line(0, 5e-39f, kMax, 5e-39f, 7, -1);
  EXPECT_EQ(Lit(p).count({320, 200}), 1u);
}

// -1 selects the foreground; any other value is cut to its low three bits, so -2 gives 6, 9 gives
// 1, 12 gives 4 and -8 gives 0. Lines accept negative colours that Circle and Arc reject.
TEST(PlaneLine, ColoursTakeTheForegroundOrTheirLowestBits) {
  struct {
    int colour, want;
  } kCases[] = {{-1, 3}, {-2, 6}, {9, 1}, {7, 7}, {0, 0}, {-8, 0}, {12, 4}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.colour);
    GraphicsPlane p;
    p.SetForeground(3);
    // Putting colour 5 down first separates a line drawn in colour 0 from a line not drawn at all.
    p.Line(0, 0, 9, 0, 5, -1);  // 0 must overwrite
    p.Line(0, 0, 9, 0, c.colour, -1);
    EXPECT_EQ(p.Pixel(4, 0), c.want);
  }
  // A new plane starts with foreground 7, which -1 must pick up without a SetForeground call.
  GraphicsPlane p;
  EXPECT_EQ(p.Foreground(), 7);
  p.Line(0, 0, 0, 0, -1, -1);
  EXPECT_EQ(p.Pixel(0, 0), 7);
}

// ---------------------------------------------------------------------------------------------
// Circles

TEST(PlaneCircle, SmallCircleIsTheMidpointCircle) {
  GraphicsPlane p;
  p.Circle(20, 20, 3, 7);
  // The picture starts at (16, 16), which puts the centre in its fifth column and row and leaves a
  // blank margin one pixel wide to expose anything drawn too far out.
  EXPECT_EQ(Art(p, 16, 16, 9, 9), (std::vector<std::string>{
                                      ".........",
                                      "...777...",
                                      "..7...7..",
                                      ".7.....7.",
                                      ".7.....7.",
                                      ".7.....7.",
                                      "..7...7..",
                                      "...777...",
                                      ".........",
                                  }));
}

// The centres off the plane are chosen so that a part still shows: centre -300 with radius 400
// reaches column 100, and centre row 5000 with radius 4900 reaches up to row 100. Radius 1000
// around the middle encloses the whole plane, so there the expected set is empty.
TEST(PlaneCircle, MatchesTheTextbookMidpointCircleOnAndOffThePlane) {
  struct {
    int cx, cy, r;
  } kCases[] = {
      {320, 200, 0},    {100, 100, 1},        {320, 200, 50},    {320, 200, 199},
      {0, 0, 100},      {639, 399, 37},       {-300, 200, 400},  {700, -50, 200},
      {320, 200, 1000}, {-2000, -2000, 2900}, {320, 5000, 4900}, {1000, 200, 380},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << " r " << c.r);
    GraphicsPlane p;
    p.Circle(c.cx, c.cy, c.r, 7);
    EXPECT_EQ(Lit(p), ReferenceCircle(c.cx, c.cy, c.r));
  }
}

TEST(PlaneCircle, RadiusIsMeasuredAlongTheHorizontalAxis) {
  // x: 2 window units per pixel, y: 1 per 4 pixels; the circle stays round in pixels.
  GraphicsPlane p;
  // The scales are 0.5 pixels per unit across and 4 down. Radius 6 must become 3 pixels; taking it
  // from the vertical scale would give 24, and applying both would give an ellipse.
  p.SetWindow(0, 0, 1278, 99.75f, true);
  p.Circle(640, 50, 6, 7);
  EXPECT_EQ(Lit(p), ReferenceCircle(320, 200, 3));
  GraphicsPlane y;
  y.SetWindow(0, 0, 35000, 27500, false);
  // One pixel is 35000 / 639 units wide, so this radius is 40 pixels in a window whose y runs
  // upwards.
  y.Circle(17500, 13750, 35000.0f / 639 * 40, 2);
  EXPECT_EQ(Lit(y), ReferenceCircle(320, 200, 40));
}

// The check is on the radius as given, before scaling: -0.001 would round to 0 pixels but is still
// error 5, while -0.0 is not below zero and passes. NaN and positive infinity raise no error.
// Colour -1 is the foreground and 8 is accepted, but -2 is an error.
TEST(PlaneCircle, ChecksItsRadiusAndColour) {
  struct {
    float r;
    int colour, error;
  } kCases[] = {
      {10, 7, 0},  {-0.0f, 7, 0}, {-0.001f, 7, 5}, {-kInf, 7, 5}, {10, -1, 0},
      {10, -2, 5}, {10, 8, 0},    {kNaN, 7, 0},    {kInf, 7, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.r << " colour " << c.colour);
    GraphicsPlane p;
    EXPECT_EQ(ErrorOf([&] { p.Circle(320, 200, c.r, c.colour); }), c.error);
  }
}

TEST(PlaneCircle, ColourMinusOneIsTheForegroundOthersTheirLowBits) {
  GraphicsPlane p;
  p.SetForeground(5);
  // Radius 0 lights the centre alone, which makes the colour easy to read back. Colour 10 keeps
  // its low three bits, 2.
  p.Circle(100, 100, 0, -1);
  p.Circle(200, 100, 0, 10);
  EXPECT_EQ(p.Pixel(100, 100), 5);
  EXPECT_EQ(p.Pixel(200, 100), 2);
}

TEST(PlaneCircle, HugeRadiiAndFarCentresReturn) {
  GraphicsPlane p;
  p.Circle(320, 200, 1e30f, 7);  // the plane lies inside
  EXPECT_TRUE(Lit(p).empty());
  // No pixels are checked for this group; the calls must come back without an error or an endless
  // walk although their radii or centres are far beyond integer range or not numbers.
  p.Circle(-1e30f, 200, 1e30f, 7);
  p.Circle(1e30f, 1e30f, 1, 7);
  p.Circle(320, 200, kMax, 7);
  p.Circle(kNaN, 200, 5, 7);
  p.Arc(-1e30f, 200, 1e30f, 7, 0, 1);
  // A radius of ten million pixels through the plane: a near-vertical arc at x = 100.
  GraphicsPlane q;
  // The rightmost point is -9999900 + 10000000 = 100. At 200 rows from the centre the circle has
  // curved away by only 200 * 200 / 20000000 = 0.002 pixels, so every visible row rounds to column
  // 100.
  q.Circle(-9999900, 200, 1e7f, 7);
  EXPECT_EQ(Lit(q), Column(100, 0, 399));
}

// ---------------------------------------------------------------------------------------------
// Arcs

constexpr float kDeg = static_cast<float>(std::numbers::pi / 180);

// In a y-up window on the pixel grid: window (x, y) is pixel (x, 399 - y).
GraphicsPlane YUp() {
  GraphicsPlane p;
  p.SetWindow(0, 0, 639, 399, false);
  return p;
}

TEST(PlaneArc, ArcAcrossZeroStaysOnTheRight) {
  GraphicsPlane arc = YUp();
  // Window y 199 is pixel row 200. The start is greater than the end, so the arc has to run on
  // through 0 rather than back. At 10 degrees it is 50 * sin(10°) = 8.7 pixels from the axis,
  // hence the limit of 9 rows below.
  arc.Arc(320, 199, 50, 7, 350 * kDeg, 10 * kDeg);
  const PixelSet lit = Lit(arc);
  ASSERT_FALSE(lit.empty());
  EXPECT_EQ(lit.count({370, 200}), 1u);
  for (const auto& [x, y] : lit) {
    EXPECT_GT(x, 360);
    EXPECT_LE(std::abs(y - 200), 9);
  }
  // Together with its complement it is the whole circle.
  GraphicsPlane rest = YUp();
  rest.Arc(320, 199, 50, 7, 10 * kDeg, 350 * kDeg);
  PixelSet both = lit;
  const PixelSet other = Lit(rest);
  both.insert(other.begin(), other.end());
  // The two arcs may share their end pixels, but no pixel of the circle may fall between them.
  EXPECT_EQ(both, ReferenceCircle(320, 200, 50));
  EXPECT_EQ(other.count({370, 200}), 0u);
  EXPECT_EQ(other.count({270, 200}), 1u);
}

// Angles grow from the positive x axis towards positive window y. That is upwards on screen in a
// y-up window and downwards in screen order, so the same angles give mirrored arcs. The fourth
// quadrant ends at 359.9 degrees to stay under the limit of two pi.
TEST(PlaneArc, CounterClockwiseInWindowCoordinates) {
  struct {
    const char* name;
    bool screenOrder;
    float start, end;
    int quadrantX, quadrantY;  // sign of the pixel offsets of every lit pixel
  } kCases[] = {
      {"first quadrant y-up: above right", false, 0, 90 * kDeg, 1, -1},
      {"second quadrant y-up: above left", false, 90 * kDeg, 180 * kDeg, -1, -1},
      {"fourth quadrant y-up: below right", false, 270 * kDeg, 359.9f * kDeg, 1, 1},
      {"first quadrant screen order: below right", true, 0, 90 * kDeg, 1, 1},
      {"second quadrant screen order: below left", true, 90 * kDeg, 180 * kDeg, -1, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    GraphicsPlane p;
    p.SetWindow(0, 0, 639, 399, c.screenOrder);
    // Centre at pixel (320, 200) in both orders.
    p.Arc(320, c.screenOrder ? 200 : 199, 40, 7, c.start, c.end);
    const PixelSet lit = Lit(p);
    // A quarter circle of radius 40 has about 2 * 40 / 1.414 = 57 pixels, so this rules out an arc
    // that is empty or cut short and would pass the sign checks below.
    EXPECT_GT(lit.size(), 50u);
    for (const auto& [x, y] : lit) {
      // A product of zero is allowed because the end pixels of a quadrant lie on the axes.
      EXPECT_GE((x - 320) * c.quadrantX, 0) << x << "," << y;
      EXPECT_GE((y - 200) * c.quadrantY, 0) << x << "," << y;
    }
  }
}

TEST(PlaneArc, EqualEndsDrawTheFullCircle) {
  struct {
    float start, end;
  } kCases[] = {{0, 0}, {1.5f, 1.5f}, {-1.5f, 1.5f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    GraphicsPlane p = YUp();
    p.Arc(320, 199, 30, 7, c.start, c.end);
    PixelSet lit = Lit(p);
    const PixelSet circle = ReferenceCircle(320, 200, 30);
    for (const auto& px : circle) EXPECT_EQ(lit.count(px), 1u);
    // A negative start adds a radius line, so in that case the circle is merely contained in the
    // picture and the exact comparison is left out.
    if (c.start >= 0) {
      EXPECT_EQ(lit, circle);
    }
  }
}

// The sign of an angle is a flag: the arc uses the absolute value, and a minus sign adds a line
// from the centre to that end. Each end has its own flag.
TEST(PlaneArc, NegativeAnglesDrawTheirRadiusLines) {
  const float kQuarter = static_cast<float>(std::numbers::pi / 2);
  const float kHalf = static_cast<float>(std::numbers::pi);
  struct {
    const char* name;
    float start, end;
    bool up, left;  // radius lines expected: to the top (90°) and to the left (180°)
  } kCases[] = {
      {"both negative: a pie slice", -kQuarter, -kHalf, true, true},
      {"start negative", -kQuarter, kHalf, true, false},
      {"end negative", kQuarter, -kHalf, false, true},
      {"none", kQuarter, kHalf, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    GraphicsPlane p = YUp();
    p.Arc(320, 199, 40, 7, c.start, c.end);
    // This holds everything the call drew, including the radius lines.
    PixelSet arcOnly = Lit(p);
    // The radius lines run from the centre to the circle: pixel (320, 160) and (280, 200).
    const PixelSet up = Column(320, 160, 200), left = Row(200, 280, 320);
    // Row 160 is the top of the circle and belongs to the arc in all four cases; the rows between
    // it and the centre are lit by the radius line alone.
    for (int y = 160; y < 200; ++y) EXPECT_EQ(p.Pixel(320, y) != 0, c.up || y == 160) << y;
    for (int x = 280; x < 320; ++x) EXPECT_EQ(p.Pixel(x, 200) != 0, c.left || x == 280) << x;
    EXPECT_EQ(p.Pixel(320, 200) != 0, c.up || c.left);
    // Nothing but the arc and the radius lines.
    GraphicsPlane q = YUp();
    // The same angles without their signs give the bare arc, to which the expected radius lines
    // are added by hand.
    q.Arc(320, 199, 40, 7, std::fabs(c.start), std::fabs(c.end));
    PixelSet expected = Lit(q);
    if (c.up) expected.insert(up.begin(), up.end());
    if (c.left) expected.insert(left.begin(), left.end());
    EXPECT_EQ(arcOnly, expected);
  }
}

// The limit is compared in double. As a float, two pi becomes about 6.2831855, slightly more than
// the true 6.2831853, so a comparison in float would accept it. The limit applies to the absolute
// value of either end; infinity exceeds it, while a NaN angle raises no error.
TEST(PlaneArc, ChecksAnglesAgainstTheDoubleTwoPi) {
  const float kTwoPiF = static_cast<float>(2 * std::numbers::pi);  // rounds up past 2 pi
  struct {
    float r;
    int colour;
    float start, end;
    int error;
  } kCases[] = {
      {10, 7, 0, 6.2831850f, 0},  // the float just below 2 pi
      {10, 7, 0, 6.2832f, 5},     {10, 7, -6.2832f, 0, 5}, {10, 7, 0, kTwoPiF, 5},
      {10, 7, -6.2831850f, 1, 0}, {10, 7, 7, 1, 5},        {-0.0f, 7, 0, 1, 0},
      {-1, 7, 0, 1, 5},           {10, -2, 0, 1, 5},       {10, -1, 0, 1, 0},
      {10, 7, kNaN, 1, 0},        {10, 7, 0, kInf, 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.r << " " << c.colour << " " << c.start << ".." << c.end);
    GraphicsPlane p;
    EXPECT_EQ(ErrorOf([&] { p.Arc(320, 200, c.r, c.colour, c.start, c.end); }), c.error);
  }
}

// ---------------------------------------------------------------------------------------------
// Fills

void Box(GraphicsPlane& p, int x0, int y0, int x1, int y1, int colour) {
  // Each side starts where the previous one ended, so the corners are shared and the outline has
  // no gap. It assumes the default window, where units are pixels.
  p.Line(x0, y0, x1, y0, colour, -1);
  p.Line(x1, y0, x1, y1, colour, -1);
  p.Line(x1, y1, x0, y1, colour, -1);
  p.Line(x0, y1, x0, y0, colour, -1);
}

TEST(PlanePaint, ClosedOutlineBoundsTheFill) {
  GraphicsPlane p;
  Box(p, 2, 2, 8, 6, 7);
  // The seed comes first, then the paint colour, then the colour that stops the fill. The interior
  // is columns 3 to 7 and rows 3 to 5.
  p.Paint(5, 4, 2, 7);
  EXPECT_EQ(Art(p, 0, 0, 11, 9), (std::vector<std::string>{
                                     "...........",
                                     "...........",
                                     "..7777777..",
                                     "..7222227..",
                                     "..7222227..",
                                     "..7222227..",
                                     "..7777777..",
                                     "...........",
                                     "...........",
                                 }));
}

TEST(PlanePaint, FillLeaksThroughAGapInTheOutline) {
  GraphicsPlane p;
  Box(p, 2, 2, 8, 6, 7);
  p.Line(8, 4, 8, 4, 0, -1);  // a one-pixel gap on the right side
  p.Paint(5, 4, 2, 7);
  EXPECT_EQ(Art(p, 0, 0, 11, 9), (std::vector<std::string>{
                                     "22222222222",
                                     "22222222222",
                                     "22777777722",
                                     "22722222722",
                                     "22722222222",
                                     "22722222722",
                                     "22777777722",
                                     "22222222222",
                                     "22222222222",
                                 }));
  // Once outside the box nothing else holds the fill back, so it must reach the far corner of the
  // plane.
  EXPECT_EQ(p.Pixel(639, 399), 2);
}

TEST(PlanePaint, DiagonalGapDoesNotLeak) {
  // 4-connected: a diagonal outline closes the region.
  GraphicsPlane p;
  // The pixels of this line touch only at their corners. A fill that also stepped diagonally would
  // slip between them and colour the other side.
  p.Line(0, 5, 5, 0, 7, -1);
  p.Paint(1, 1, 3, 7);
  EXPECT_EQ(Art(p, 0, 0, 7, 7), (std::vector<std::string>{
                                    "333337.",
                                    "33337..",
                                    "3337...",
                                    "337....",
                                    "37.....",
                                    "7......",
                                    ".......",
                                }));
}

// A seed that is on the border colour, off the plane or not a usable number is ignored without an
// error. Row 400 is the first one below the plane.
TEST(PlanePaint, SeedsThatPaintNothing) {
  struct {
    const char* name;
    float x, y;
  } kCases[] = {
      {"on the border", 2, 4}, {"left of the plane", -1, 4}, {"below the plane", 5, 400},
      {"NaN", kNaN, 4},        {"infinite", 5, kInf},        {"huge", 1e30f, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    GraphicsPlane p;
    Box(p, 2, 2, 8, 6, 7);
    // auto makes this a copy, so the later drawing cannot change it.
    const auto before = p.Pixels();
    p.Paint(c.x, c.y, 2, 7);
    EXPECT_EQ(p.Pixels(), before);
  }
}

TEST(PlanePaint, CrossesPixelsThatAlreadyHaveThePaintColour) {
  GraphicsPlane p;
  Box(p, 0, 0, 10, 4, 7);
  // The seed is left of the wall. A fill that took paint-coloured pixels as done and stopped there
  // would leave columns 6 to 9 empty.
  p.Line(5, 1, 5, 3, 2, -1);  // a wall in the paint colour, not the border colour
  p.Paint(2, 2, 2, 7);
  EXPECT_EQ(Art(p, 0, 0, 12, 5), (std::vector<std::string>{
                                     "77777777777.",
                                     "72222222227.",
                                     "72222222227.",
                                     "72222222227.",
                                     "77777777777.",
                                 }));
}

// Paint and border follow the colour rules of lines: -1 is the foreground, here 5, and other
// values keep their low three bits, so paint -2 becomes 6 and border 15 becomes 7. With paint and
// border equal, the fill must still cover the interior and come to an end.
TEST(PlanePaint, PaintEqualToBorderAndOtherColourRules) {
  struct {
    const char* name;
    int paint, border, outline, want;
  } kCases[] = {
      {"paint is the border colour", 7, 7, 7, 7},
      {"foreground paint", -1, 7, 7, 5},
      {"foreground border", 1, -1, 5, 1},
      {"low bits of both", -2, 15, 7, 6},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    GraphicsPlane p;
    p.SetForeground(5);
    Box(p, 2, 2, 8, 6, c.outline);
    p.Paint(5, 4, c.paint, c.border);
    EXPECT_EQ(p.Pixel(5, 4), c.want);
    EXPECT_EQ(p.Pixel(3, 3), c.want);
    EXPECT_EQ(p.Pixel(0, 0), 0);  // bounded by the outline
  }
}

TEST(PlanePaint, EmptyPlaneFillsCompletely) {
  GraphicsPlane p;
  // No pixel has the border colour 5, so only the plane's edges stop the fill.
  p.Paint(320, 200, 3, 5);
  EXPECT_EQ(p.Pixels(), std::vector<uint8_t>(kW * kH, 3));
}

// A plain 4-connected breadth-first fill to compare the span fill with.
void ReferenceFill(std::vector<uint8_t>& px, int sx, int sy, uint8_t paint, uint8_t border) {
  // The seed must lie on the plane, because it is used as an index without a check. A seed on the
  // border colour leaves the buffer as it was.
  if (px[sy * kW + sx] == border) return;
  // Colour cannot tell which pixels are done, since some may have the paint colour beforehand and
  // paint may equal border. The separate marks settle both cases.
  std::vector<bool> seen(px.size());
  std::queue<std::pair<int, int>> todo;
  todo.push({sx, sy});
  seen[sy * kW + sx] = true;
  while (!todo.empty()) {
    auto [x, y] = todo.front();
    todo.pop();
    px[y * kW + x] = paint;
    const std::pair<int, int> next[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (auto [nx, ny] : next) {
      if (nx < 0 || nx >= kW || ny < 0 || ny >= kH) continue;
      const int i = ny * kW + nx;
      if (seen[i] || px[i] == border) continue;
      // Marking when a pixel is queued, not when it is taken out, keeps it from being queued again
      // by its other neighbours.
      seen[i] = true;
      todo.push({nx, ny});
    }
  }
}

// Lines and circles may start up to 50 pixels outside the plane, so the regions are also closed
// off by its edges. The generator has a fixed seed, which keeps a failing round repeatable with
// the same build.
TEST(PlanePaint, SpanFillMatchesAPlainFloodFillOnTangledOutlines) {
  std::mt19937 rng(20240601);
  std::uniform_real_distribution<float> x(-50, 690), y(-50, 450);
  std::uniform_int_distribution<int> colour(0, 7);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    GraphicsPlane p;
    for (int i = 0; i < 60; ++i) p.Line(x(rng), y(rng), x(rng), y(rng), colour(rng), -1);
    for (int i = 0; i < 10; ++i) p.Circle(x(rng), y(rng), 80, colour(rng));
    // Unlike the shapes, the seed is kept on the plane, as ReferenceFill needs.
    const int sx = static_cast<int>(std::uniform_int_distribution<int>(0, kW - 1)(rng));
    const int sy = static_cast<int>(std::uniform_int_distribution<int>(0, kH - 1)(rng));
    const int paint = colour(rng), border = colour(rng);
    // The reference fill starts from the plane's own pixels, so a difference at the end can come
    // only from the fill and not from the outlines.
    std::vector<uint8_t> want = p.Pixels();
    ReferenceFill(want, sx, sy, static_cast<uint8_t>(paint), static_cast<uint8_t>(border));
    p.Paint(sx, sy, paint, border);
    EXPECT_TRUE(p.Pixels() == want);
  }
}

TEST(GraphicsPlane, DrawingsLeftToItsThreadArriveInOrder) {
  // The same random drawings, many batches of them, on a plane read only at the end (its
  // thread draws them) and on one read after every call (nothing is left pending): the same
  // pixels. A copy taken half way holds the picture of that moment.
  std::mt19937 rng(99);
  // The ranges keep every call valid: radii are not negative and angles stay within 6.28, just
  // under two pi, so no drawing raises an error in the middle of the run.
  std::uniform_real_distribution<float> x(-50, 690), y(-50, 450), r(0, 120), a(-6.28f, 6.28f);
  std::uniform_int_distribution<int> kind(0, 9), colour(0, 7);
  GraphicsPlane queued, stepped;
  std::vector<uint8_t> halfWay;
  GraphicsPlane copy;
  for (int i = 0; i < 30000; ++i) {
    const int k = kind(rng), c = colour(rng);
    // All random values are drawn before the inner loop, so both planes get identical arguments.
    const float x1 = x(rng), y1 = y(rng), x2 = x(rng), y2 = y(rng), radius = r(rng);
    const float from = a(rng), to = a(rng);
    // About half the time the border equals the paint colour; otherwise it is the next colour,
    // with 7 wrapping to 0.
    const int border = colour(rng) % 2 ? c : (c + 1) % 8;
    for (GraphicsPlane* p : {&queued, &stepped}) {
      if (k < 6) {
        p->Line(x1, y1, x2, y2, c, k == 0 ? 0xF0F0 : -1);
      } else if (k == 6) {
        p->Circle(x1, y1, radius, c);
      } else if (k == 7) {
        p->Arc(x1, y1, radius, c, from, to);
      } else if (k == 8) {
        // A fill depends on everything drawn before it, so a drawing done out of order would
        // spread into a visibly different picture.
        p->Paint(x1, y1, c, border);
      } else if (i % 1000 == 9) {
        p->Clear();
      }
    }
    // The value is not needed; the read itself makes this plane finish its drawing.
    stepped.Pixel(0, 0);
    if (i == 15000) {
      // The source may still have drawings waiting at this point. The copy must include them all,
      // up to and including this step, and none that follow.
      copy = queued;
      halfWay = stepped.Pixels();
    }
  }
  EXPECT_TRUE(queued.Pixels() == stepped.Pixels());
  // One plane was read after every step and the other was not, so equal numbers show that reading
  // does not move the generation.
  EXPECT_EQ(queued.Generation(), stepped.Generation());
  EXPECT_TRUE(copy.Pixels() == halfWay);
}

TEST(GraphicsPlane, ClearBlanksEveryPixel) {
  GraphicsPlane p;
  p.Paint(0, 0, 4, 0);
  p.Clear();
  EXPECT_EQ(p.Pixels(), std::vector<uint8_t>(kW * kH, 0));
}

// Each call is compared with a value taken just before it, so one that left the generation
// unchanged could not hide behind an earlier one. Only a change is required, not a direction or a
// step size.
TEST(GraphicsPlane, GenerationMovesWhenDrawing) {
  GraphicsPlane p;
  uint64_t g = p.Generation();
  p.Line(0, 0, 5, 5, 7, -1);
  EXPECT_NE(p.Generation(), g);
  g = p.Generation();
  p.Circle(50, 50, 5, 7);
  EXPECT_NE(p.Generation(), g);
  g = p.Generation();
  p.Paint(100, 100, 3, 7);
  EXPECT_NE(p.Generation(), g);
  g = p.Generation();
  p.Clear();
  EXPECT_NE(p.Generation(), g);
}

}  // namespace
}  // namespace mz
