#include "glyphs/text_layout.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "glyphs/text_codes.hpp"

namespace mz::glyphs {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFullWidthAdvance = 0.75;  // em: a glyph this wide is a full-width design
constexpr double kMTextPitch = 5.0 / 3.0;   // heights from one MTEXT baseline to the next
// Where the lines of %%u / \L, %%o / \O and \K run, in heights above the baseline.
constexpr double kUnderlineY = -0.2;
constexpr double kOverlineY = 1.2;
constexpr double kStrikeY = 0.5;

// x' = a x + b y + tx, y' = c x + d y + ty.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Point operator()(Point p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
  bool Finite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(tx) && std::isfinite(ty);
  }
};

// `outer` after `inner`.
Affine Compose(const Affine& outer, const Affine& inner) {
  return {outer.a * inner.a + outer.b * inner.c,
          outer.a * inner.b + outer.b * inner.d,
          outer.c * inner.a + outer.d * inner.c,
          outer.c * inner.b + outer.d * inner.d,
          outer.a * inner.tx + outer.b * inner.ty + outer.tx,
          outer.c * inner.tx + outer.d * inner.ty + outer.ty};
}

Affine Rotation(double theta) {
  double c = std::cos(theta), s = std::sin(theta);
  return {c, -s, s, c, 0, 0};
}

bool IsBlank(char32_t cp) { return cp == U' ' || cp == 0x00A0 || cp == 0x3000; }
bool IsBreakingBlank(char32_t cp) { return cp == U' ' || cp == 0x3000; }

// Characters a line may not begin with, and characters it may not end with.
constexpr std::u32string_view kClosing = U")]},.!?:;、。〉》」』】〕ー！），．：；？］｝｡｣､ｰ";
constexpr std::u32string_view kOpening = U"([{〈《「『【〔（［｛｢";
bool IsClosing(char32_t cp) { return kClosing.find(cp) != std::u32string_view::npos; }
bool IsOpening(char32_t cp) { return kOpening.find(cp) != std::u32string_view::npos; }

// One character of the text with its glyph and its size, in heights (before the width factor).
struct Placed {
  const Glyph* glyph = nullptr;  // null for a paragraph break
  char32_t codePoint = 0;
  uint8_t lines = 0;
  bool frame = false;        // sized by its em square, else by the capitals
  bool blank = false;        // draws nothing
  bool placeholder = false;  // the font lacks it: drawn as its box
  double em = 0;             // the em square's size in heights
  double advance = 0;        // in heights
};

void Resolve(const std::vector<TextItem>& items, GlyphFont& font, std::vector<Placed>& out) {
  double capitalsEm = 1 / font.CapHeight();
  out.reserve(items.size());
  for (const TextItem& item : items) {
    Placed p;
    if (item.kind == TextItem::Kind::kParagraphBreak) {
      out.push_back(p);
      continue;
    }
    const Glyph& g = font.Find(item.codePoint);
    p.glyph = &g;
    p.codePoint = item.codePoint;
    p.lines = item.lines;
    p.frame = item.sizing == Sizing::kFrame ||
              (item.sizing == Sizing::kByAdvance && g.present && g.advance >= kFullWidthAdvance);
    p.blank = IsBlank(item.codePoint);
    p.placeholder = !g.present && !p.blank;
    p.em = p.frame ? 1.0 : capitalsEm;
    // A character the font lacks takes a full cell when full-width, else half of one.
    bool halfWidthKana = item.codePoint >= 0xFF61 && item.codePoint <= 0xFF9F;
    p.advance = g.present ? g.advance * p.em : (p.frame && !halfWidthKana ? 1.0 : 0.5);
    out.push_back(p);
  }
}

// Draws placed characters through `toText`, which takes the text's local plane (in heights,
// x along the baseline, y up) into the output's units.
class Painter {
 public:
  Painter(GlyphFont& font, TextShape& out, const Affine& toText, double height, double tolerance,
          double stretch)
      : font_(font), out_(out), toText_(toText), height_(height), stretch_(stretch) {
    tolerance_ = tolerance > 0 && std::isfinite(tolerance) ? tolerance : height / 100;
  }

  // The characters [begin, end) on the baseline at y, starting at x; widthFactor stretches
  // their advances and shapes.
  void Run(const std::vector<Placed>& placed, size_t begin, size_t end, double x, double y,
           double widthFactor) {
    double start = x;
    for (size_t i = begin; i < end; ++i) {
      const Placed& p = placed[i];
      double advance = p.advance * widthFactor;
      if (p.placeholder) {
        Placeholder(x, advance, y);
      } else if (!p.blank) {
        DrawGlyph(p, x, y, widthFactor);
      }
      x += advance;
    }
    Lines(placed, begin, end, start, y, widthFactor);
  }

  void Polyline(std::initializer_list<Point> local) {
    for (Point p : local) Add(toText_(p));
    out_.strokes.EndPolyline();
  }

 private:
  void Add(Point p) {
    out_.strokes.Add(p);
    out_.ink.Add(p);
  }

  void DrawGlyph(const Placed& p, double x, double y, double widthFactor) {
    double lift = p.frame ? font_.FrameBottom() : 0.0;
    Affine place{p.em * widthFactor, 0, 0, p.em, x, y + lift * p.em};
    Affine m = Compose(toText_, place);
    int cls = ToleranceClass(tolerance_ / (height_ * p.em * stretch_));
    for (std::span<const Point> contour : font_.Contours(*p.glyph, cls)) {
      for (Point q : contour) Add(m(q));
      out_.strokes.EndPolyline();
    }
  }

  // The cell's box, a tenth of its width in from either side so that neighbours stay apart.
  void Placeholder(double x, double advance, double y) {
    double x0 = x + advance / 10, x1 = x + advance * 9 / 10;
    Polyline({{x0, y}, {x0, y + 1}, {x1, y + 1}, {x1, y}, {x0, y}});
    ++out_.placeholders;
  }

  // Under-, over- and strike-through lines along the runs of characters that have them.
  void Lines(const std::vector<Placed>& placed, size_t begin, size_t end, double x, double y,
             double widthFactor) {
    static constexpr struct {
      uint8_t bit;
      double y;
    } kKinds[] = {{kUnderline, kUnderlineY}, {kOverline, kOverlineY}, {kStrikeThrough, kStrikeY}};
    for (const auto& kind : kKinds) {
      double pen = x, from = 0;
      bool on = false;
      for (size_t i = begin; i < end; ++i) {
        bool has = (placed[i].lines & kind.bit) != 0;
        if (has && !on) from = pen;
        if (!has && on) Polyline({{from, y + kind.y}, {pen, y + kind.y}});
        on = has;
        pen += placed[i].advance * widthFactor;
      }
      if (on) Polyline({{from, y + kind.y}, {pen, y + kind.y}});
    }
  }

  GlyphFont& font_;
  TextShape& out_;
  Affine toText_;
  double height_;
  double tolerance_;
  double stretch_;
};

void Reset(TextShape& out, Point at) {
  out.strokes.clear();
  out.placeholders = 0;
  out.ink = Extents{};
  out.box.fill(at);
}

bool Finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void SetBox(TextShape& out, const Affine& toText, double x0, double y0, double x1, double y1) {
  out.box = {toText({x0, y0}), toText({x0, y1}), toText({x1, y1}), toText({x1, y0})};
}

}  // namespace

void LayoutText(const TextEntity& text, double tolerance, GlyphFont& font, TextShape& out) {
  Reset(out, Finite(text.insertion) ? text.insertion : Point{});
  double height = text.height;
  double widthFactor = text.widthFactor == 0 ? 1 : text.widthFactor;
  if (!(height > 0) || !std::isfinite(height) || !std::isfinite(widthFactor) ||
      !std::isfinite(text.rotationDeg) || !std::isfinite(text.obliqueDeg) ||
      !Finite(text.insertion) || (text.alignment && !Finite(*text.alignment))) {
    return;
  }
  std::vector<TextItem> items;
  DecodeText(text.text, items, text.encoding);
  std::vector<Placed> placed;
  Resolve(items, font, placed);
  double natural = 0;  // in heights, with the width factor
  for (const Placed& p : placed) natural += p.advance * widthFactor;

  int horizontal = text.horizontal >= 0 && text.horizontal <= 5 ? text.horizontal : 0;
  int vertical = text.vertical >= 0 && text.vertical <= 3 ? text.vertical : 0;
  double theta = text.rotationDeg * kPi / 180;
  Point anchor = text.insertion;
  double ox = 0, oy = 0;  // the alignment point in the text's plane, in heights
  if (horizontal == 3 || horizontal == 5) {
    if (text.alignment && natural > 0) {
      double dx = text.alignment->x - text.insertion.x, dy = text.alignment->y - text.insertion.y;
      double distance = std::hypot(dx, dy);
      if (distance > 0) {
        theta = std::atan2(dy, dx);
        double k = distance / (natural * height);
        if (horizontal == 3) {
          height *= k;
        } else {
          widthFactor *= k;
          natural *= k;
        }
        // Mirroring turns about the middle, so the text still spans the two points.
        anchor = {(text.insertion.x + text.alignment->x) / 2,
                  (text.insertion.y + text.alignment->y) / 2};
        ox = natural / 2;
      }
    }
  } else if (horizontal != 0 || vertical != 0) {
    if (text.alignment) anchor = *text.alignment;
    ox = horizontal == 0 ? 0 : horizontal == 2 ? natural : natural / 2;
    if (horizontal == 4) {
      oy = 0.5;
    } else if (vertical == 1) {
      oy = -font.Descent() / font.CapHeight();
    } else if (vertical == 2) {
      oy = 0.5;
    } else if (vertical == 3) {
      oy = 1;
    }
  }
  double slant = std::tan(text.obliqueDeg * kPi / 180);
  double mirrorX = (text.generation & 2) != 0 ? -1 : 1;
  double mirrorY = (text.generation & 4) != 0 ? -1 : 1;
  // Slant about the baseline, move the alignment point to the origin, mirror, scale to the
  // height, turn, and put the origin on the anchor.
  Affine local{1, slant, 0, 1, -ox, -oy};
  Affine mirrorScale{mirrorX * height, 0, 0, mirrorY * height, 0, 0};
  Affine toText = Compose(Rotation(theta), Compose(mirrorScale, local));
  toText.tx += anchor.x;
  toText.ty += anchor.y;
  if (!toText.Finite()) return;

  Painter painter(font, out, toText, height, tolerance,
                  std::max(std::fabs(widthFactor), 1.0) * (1 + std::fabs(slant)));
  painter.Run(placed, 0, placed.size(), 0, 0, widthFactor);
  SetBox(out, toText, 0, 0, natural, 1);
}

namespace {

struct Line {
  size_t begin = 0, end = 0;
  double width = 0;  // in heights, without the blanks at its end
};

double Width(const std::vector<Placed>& placed, size_t begin, size_t end) {
  size_t last = end;
  while (last > begin && placed[last - 1].blank) --last;
  double w = 0;
  for (size_t i = begin; i < last; ++i) w += placed[i].advance;
  return w;
}

// Breaks the paragraph [begin, end) into lines no wider than `limit` (heights; 0 or less: no
// limit). A line may end at a blank (dropped at the break) and between two characters either
// of which is full-width, unless that puts closing punctuation first or opening punctuation
// last. A word wider than the limit stays whole.
void Wrap(const std::vector<Placed>& placed, size_t begin, size_t end, double limit,
          std::vector<Line>& lines) {
  size_t start = begin;
  double x = 0;
  bool seenVisible = false;  // the line so far has something to draw
  bool haveBreak = false;
  size_t breakEnd = 0, breakNext = 0;  // where the line would end, and the next one begin
  for (size_t i = begin; i < end; ++i) {
    const Placed& p = placed[i];
    if (p.blank) {
      if (IsBreakingBlank(p.codePoint) && seenVisible) {
        haveBreak = true;
        breakEnd = i;
        breakNext = i + 1;
      }
      x += p.advance;
      continue;
    }
    if (seenVisible) {
      const Placed& q = placed[i - 1];
      if (!q.blank && (p.frame || q.frame) && !IsClosing(p.codePoint) && !IsOpening(q.codePoint)) {
        haveBreak = true;
        breakEnd = i;
        breakNext = i;
      }
    }
    if (limit > 0 && haveBreak && x + p.advance > limit * (1 + 1e-9)) {
      lines.push_back({start, breakEnd, Width(placed, start, breakEnd)});
      start = breakNext;
      while (start < i && placed[start].blank) ++start;
      haveBreak = false;
      x = 0;
      seenVisible = false;
      for (size_t j = start; j < i; ++j) {
        x += placed[j].advance;
        seenVisible = seenVisible || !placed[j].blank;
      }
    }
    x += p.advance;
    seenVisible = true;
  }
  lines.push_back({start, end, Width(placed, start, end)});
}

}  // namespace

void LayoutMText(const MTextEntity& text, double tolerance, GlyphFont& font, TextShape& out) {
  Reset(out, Finite(text.insertion) ? text.insertion : Point{});
  double height = text.height;
  if (!(height > 0) || !std::isfinite(height) || !std::isfinite(text.rotationDeg) ||
      !std::isfinite(text.boxWidth) || !Finite(text.insertion) ||
      (text.xAxis && !Finite(*text.xAxis))) {
    return;
  }
  std::vector<TextItem> items;
  DecodeMText(text.text, items, text.encoding);
  std::vector<Placed> placed;
  Resolve(items, font, placed);

  double limit = text.boxWidth > 0 ? text.boxWidth / height : 0;
  std::vector<Line> lines;
  size_t begin = 0;
  for (size_t i = 0; i <= placed.size(); ++i) {
    if (i == placed.size() || placed[i].glyph == nullptr) {
      Wrap(placed, begin, i, limit, lines);
      begin = i + 1;
    }
  }
  double spacing = text.lineSpacing > 0 && std::isfinite(text.lineSpacing) ? text.lineSpacing : 1;
  double pitch = kMTextPitch * spacing;
  double blockHeight = 1 + (lines.size() - 1) * pitch;
  int attachment = text.attachment >= 1 && text.attachment <= 9 ? text.attachment : 1;
  int row = (attachment - 1) / 3, column = (attachment - 1) % 3;
  double top = row == 0 ? 0 : row == 1 ? blockHeight / 2 : blockHeight;

  double theta = text.rotationDeg * kPi / 180;
  if (text.xAxis && (text.xAxis->x != 0 || text.xAxis->y != 0)) {
    theta = std::atan2(text.xAxis->y, text.xAxis->x);
  }
  Affine toText = Compose(Rotation(theta), Affine{height, 0, 0, height, 0, 0});
  toText.tx = text.insertion.x;
  toText.ty = text.insertion.y;
  if (!toText.Finite()) return;

  Painter painter(font, out, toText, height, tolerance, 1);
  double widest = 0;
  for (size_t j = 0; j < lines.size(); ++j) {
    const Line& line = lines[j];
    double x = column == 0 ? 0 : column == 1 ? -line.width / 2 : -line.width;
    painter.Run(placed, line.begin, line.end, x, top - 1 - j * pitch, 1);
    widest = std::max(widest, line.width);
  }
  double boxWidth = limit > 0 ? limit : widest;
  double x0 = column == 0 ? 0 : column == 1 ? -boxWidth / 2 : -boxWidth;
  SetBox(out, toText, x0, top - blockHeight, x0 + boxWidth, top);
}

TextShape LayoutText(const TextEntity& text, double tolerance) {
  TextShape shape;
  LayoutText(text, tolerance, SharedFont(), shape);
  return shape;
}

TextShape LayoutMText(const MTextEntity& text, double tolerance) {
  TextShape shape;
  LayoutMText(text, tolerance, SharedFont(), shape);
  return shape;
}

}  // namespace mz::glyphs
