#include "glyphs/text_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>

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

Placed Resolve(const TextItem& item, GlyphFont& font, double capitalsEm) {
  Placed p;
  if (item.kind == TextItem::Kind::kParagraphBreak) return p;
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
  return p;
}

// The text a layout reads, as often as it needs to.
struct Source {
  std::string_view text;
  bool mtext = false;
  TextEncoding encoding = TextEncoding::kShiftJis;
};

// The placed characters of a text one after the other, read from its bytes as they are needed:
// a layout reads a long text more than once rather than keep its characters.
class Cursor {
 public:
  Cursor(const Source& source, GlyphFont& font)
      : decoder_(source.text, source.mtext, source.encoding),
        font_(font),
        capitalsEm_(1 / font.CapHeight()) {}

  // The next character (or paragraph break); false after the last.
  bool Next(Placed& p) {
    TextItem item;
    if (!decoder_.Next(item)) return false;
    ++index_;
    p = Resolve(item, font_, capitalsEm_);
    return true;
  }
  // Passes over the items before `index`.
  void SkipTo(size_t index) {
    TextItem item;
    while (index_ < index && decoder_.Next(item)) ++index_;
  }

 private:
  TextDecoder decoder_;
  GlyphFont& font_;
  double capitalsEm_;
  size_t index_ = 0;
};

// Draws placed characters through `toText`, which takes the text's local plane (in heights,
// x along the baseline, y up) into the output's units. With a receiver the strokes are handed
// over a batch at a time.
class Painter {
 public:
  Painter(const Source& source, GlyphFont& font, TextShape& out, StrokeReceiver* receiver,
          const Affine& toText, double height, double tolerance, double stretch)
      : source_(source),
        font_(font),
        out_(out),
        receiver_(receiver),
        placesGlyphs_(receiver != nullptr && receiver->PlacesGlyphs()),
        toText_(toText),
        height_(height),
        stretch_(stretch),
        glyphs_(source, font) {
    tolerance_ = tolerance > 0 && std::isfinite(tolerance) ? tolerance : height / 100;
  }

  // The characters [begin, end) on the baseline at y, starting at x; widthFactor stretches
  // their advances and shapes. Runs come in the order of the text. Returns where the pen ends.
  double Run(size_t begin, size_t end, double x, double y, double widthFactor) {
    double start = x;
    uint8_t kinds = 0;
    glyphs_.SkipTo(begin);
    Placed p;
    for (size_t i = begin; i < end && glyphs_.Next(p); ++i) {
      double advance = p.advance * widthFactor;
      if (p.placeholder) {
        Placeholder(x, advance, y);
      } else if (!p.blank) {
        DrawGlyph(p, x, y, widthFactor);
      }
      kinds |= p.lines;
      x += advance;
    }
    if (kinds != 0) Lines(begin, end, start, y, widthFactor, kinds);
    return x;
  }

  // What is left goes to the receiver.
  void Finish() {
    if (receiver_ != nullptr && !out_.strokes.empty()) {
      receiver_->Take(out_.strokes);
      out_.strokes.clear();
    }
  }

 private:
  void Add(Point p) {
    out_.strokes.Add(p);
    out_.ink.Add(p);
  }

  void Polyline(std::initializer_list<Point> local) {
    for (Point p : local) Add(toText_(p));
    out_.strokes.EndPolyline();
    Pass();
  }

  void Pass() {
    if (receiver_ != nullptr && out_.strokes.AllPoints().size() >= kStrokeBatch) Finish();
  }

  void DrawGlyph(const Placed& p, double x, double y, double widthFactor) {
    double lift = p.frame ? font_.FrameBottom() : 0.0;
    Affine place{p.em * widthFactor, 0, 0, p.em, x, y + lift * p.em};
    Affine m = Compose(toText_, place);
    int cls = ToleranceClass(tolerance_ / (height_ * p.em * stretch_));
    const FlatGlyph& flat = font_.Flattened(*p.glyph, cls);
    if (placesGlyphs_) {
      Finish();
      receiver_->TakeGlyph(flat, m);
      const Extents& e = flat.extents;
      if (!e.Empty()) {
        for (Point corner : {Point{e.minX, e.minY}, Point{e.maxX, e.minY}, Point{e.minX, e.maxY},
                             Point{e.maxX, e.maxY}}) {
          out_.ink.Add(m(corner));
        }
      }
      return;
    }
    for (std::span<const Point> contour : flat.contours) {
      for (Point q : contour) Add(m(q));
      out_.strokes.EndPolyline();
    }
    Pass();
  }

  // The cell's box, a tenth of its width in from either side so that neighbours stay apart.
  void Placeholder(double x, double advance, double y) {
    double x0 = x + advance / 10, x1 = x + advance * 9 / 10;
    Polyline({{x0, y}, {x0, y + 1}, {x1, y + 1}, {x1, y}, {x0, y}});
    ++out_.placeholders;
  }

  // Under-, over- and strike-through lines along the runs of characters that have them, each
  // kind reading the text again with a cursor of its own.
  void Lines(size_t begin, size_t end, double x, double y, double widthFactor, uint8_t kinds) {
    static constexpr struct {
      uint8_t bit;
      double y;
    } kKinds[] = {{kUnderline, kUnderlineY}, {kOverline, kOverlineY}, {kStrikeThrough, kStrikeY}};
    for (size_t k = 0; k < std::size(kKinds); ++k) {
      const auto& kind = kKinds[k];
      if ((kinds & kind.bit) == 0) continue;
      std::optional<Cursor>& cursor = lines_[k];
      if (!cursor) cursor.emplace(source_, font_);
      cursor->SkipTo(begin);
      double pen = x, from = 0;
      bool on = false;
      Placed p;
      for (size_t i = begin; i < end && cursor->Next(p); ++i) {
        bool has = (p.lines & kind.bit) != 0;
        if (has && !on) from = pen;
        if (!has && on) Polyline({{from, y + kind.y}, {pen, y + kind.y}});
        on = has;
        pen += p.advance * widthFactor;
      }
      if (on) Polyline({{from, y + kind.y}, {pen, y + kind.y}});
    }
  }

  const Source& source_;
  GlyphFont& font_;
  TextShape& out_;
  StrokeReceiver* receiver_;
  bool placesGlyphs_;
  Affine toText_;
  double height_;
  double tolerance_;
  double stretch_;
  Cursor glyphs_;
  std::optional<Cursor> lines_[3];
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

void LayoutText(const TextEntity& text, double tolerance, GlyphFont& font, TextShape& out,
                StrokeReceiver* receiver, const Affine& output) {
  Reset(out, output(Finite(text.insertion) ? text.insertion : Point{}));
  double height = text.height;
  double widthFactor = text.widthFactor == 0 ? 1 : text.widthFactor;
  if (!(height > 0) || !std::isfinite(height) || !std::isfinite(widthFactor) ||
      !std::isfinite(text.rotationDeg) || !std::isfinite(text.obliqueDeg) ||
      !Finite(text.insertion) || (text.alignment && !Finite(*text.alignment))) {
    return;
  }
  const Source source{text.text, false, text.encoding};
  int horizontal = text.horizontal >= 0 && text.horizontal <= 5 ? text.horizontal : 0;
  int vertical = text.vertical >= 0 && text.vertical <= 3 ? text.vertical : 0;
  // A text left on its baseline is drawn as it is read; any other is measured first.
  const bool left = horizontal == 0 && vertical == 0;
  double natural = 0;  // in heights, with the width factor
  if (!left) {
    Cursor cursor(source, font);
    for (Placed p; cursor.Next(p);) natural += p.advance * widthFactor;
  }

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
  } else if (!left) {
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
  toText = Compose(output, toText);

  Painter painter(source, font, out, receiver, toText, height, tolerance,
                  std::max(std::fabs(widthFactor), 1.0) * (1 + std::fabs(slant)));
  // The pen sums the advances as the measure does.
  const double pen = painter.Run(0, SIZE_MAX, 0, 0, widthFactor);
  painter.Finish();
  if (left) natural = pen;
  SetBox(out, toText, 0, 0, natural, 1);
}

namespace {

struct Line {
  size_t begin = 0, end = 0;
  double width = 0;  // in heights, without the blanks at its end
};

// Breaks paragraphs into lines no wider than `limit` (heights; 0 or less: no limit), taking
// their characters one at a time and keeping none: what follows the last place the line may
// end is summed as it comes. A line may end at a blank (dropped at the break) and between two
// characters either of which is full-width, unless that puts closing punctuation first or
// opening punctuation last. A word wider than the limit stays whole. Widths are summed from a
// line's first character on, as the pen that draws it moves.
class LineBreaker {
 public:
  explicit LineBreaker(double limit) : limit_(limit) {}

  // Item `i`, a character; true, with `line`, when the line before it ends.
  bool Add(const Placed& p, size_t i, Line& line) {
    bool ended = false;
    if (p.blank) {
      if (IsBreakingBlank(p.codePoint) && seenVisible_) MayEndBefore(i);
    } else {
      if (seenVisible_ && !previous_.blank && (p.frame || previous_.frame) &&
          !IsClosing(p.codePoint) && !IsOpening(previous_.codePoint)) {
        MayEndBefore(i);
      }
      if (limit_ > 0 && haveBreak_ && x_ + p.advance > limit_ * (1 + 1e-9)) {
        line = {start_, breakEnd_, breakWidth_};
        ended = true;
        // The next line begins with the first character after the break that is no blank.
        start_ = tailStarted_ ? tailStart_ : i;
        x_ = tailPen_;
        visibleWidth_ = tailVisible_;
        seenVisible_ = tailStarted_;
        haveBreak_ = false;
      }
    }
    x_ += p.advance;
    if (!p.blank) {
      visibleWidth_ = x_;
      seenVisible_ = true;
    }
    if (tailStarted_ || !p.blank) {
      if (!tailStarted_) tailStart_ = i;
      tailStarted_ = true;
      tailPen_ += p.advance;
      if (!p.blank) tailVisible_ = tailPen_;
    }
    previous_ = p;
    return ended;
  }

  // The paragraph's last line, which ends before item `end`; the next paragraph begins after it.
  Line Finish(size_t end) {
    Line line{start_, end, visibleWidth_};
    *this = LineBreaker(limit_);
    start_ = end + 1;
    return line;
  }

 private:
  // The line may end before item `end` (what follows it is the tail).
  void MayEndBefore(size_t end) {
    haveBreak_ = true;
    breakEnd_ = end;
    breakWidth_ = visibleWidth_;
    tailStarted_ = false;
    tailPen_ = 0;
    tailVisible_ = 0;
  }

  double limit_;
  size_t start_ = 0;
  double x_ = 0;             // the pen from the line's first character
  double visibleWidth_ = 0;  // the pen after its last character that is no blank
  bool seenVisible_ = false;
  Placed previous_;
  bool haveBreak_ = false;
  size_t breakEnd_ = 0;
  double breakWidth_ = 0;
  // After the last place the line may end: where the next line would begin (its first
  // character that is no blank), the pen from there, and the pen after its last visible one.
  bool tailStarted_ = false;
  size_t tailStart_ = 0;
  double tailPen_ = 0;
  double tailVisible_ = 0;
};

// Every line of the text, in order, to onLine(line).
template <typename OnLine>
void BreakLines(const Source& source, GlyphFont& font, double limit, OnLine onLine) {
  Cursor cursor(source, font);
  LineBreaker breaker(limit);
  size_t i = 0;
  for (Placed p; cursor.Next(p); ++i) {
    Line line;
    if (p.glyph == nullptr) {
      onLine(breaker.Finish(i));
    } else if (breaker.Add(p, i, line)) {
      onLine(line);
    }
  }
  onLine(breaker.Finish(i));
}

}  // namespace

void LayoutMText(const MTextEntity& text, double tolerance, GlyphFont& font, TextShape& out,
                 StrokeReceiver* receiver, const Affine& output) {
  Reset(out, output(Finite(text.insertion) ? text.insertion : Point{}));
  double height = text.height;
  if (!(height > 0) || !std::isfinite(height) || !std::isfinite(text.rotationDeg) ||
      !std::isfinite(text.boxWidth) || !Finite(text.insertion) ||
      (text.xAxis && !Finite(*text.xAxis))) {
    return;
  }
  const Source source{text.text, true, text.encoding};
  double limit = text.boxWidth > 0 ? text.boxWidth / height : 0;
  double spacing = text.lineSpacing > 0 && std::isfinite(text.lineSpacing) ? text.lineSpacing : 1;
  double pitch = kMTextPitch * spacing;
  int attachment = text.attachment >= 1 && text.attachment <= 9 ? text.attachment : 1;
  int row = (attachment - 1) / 3, column = (attachment - 1) % 3;
  // A block that hangs from the insertion point is drawn as its lines come; one centred on it
  // or standing on it needs the count of its lines first, from a reading of its own.
  size_t lines = 0;
  if (row != 0) BreakLines(source, font, limit, [&](const Line&) { ++lines; });
  double top = 0;
  if (row != 0) {
    double blockHeight = 1 + (lines - 1) * pitch;
    top = row == 1 ? blockHeight / 2 : blockHeight;
  }

  double theta = text.rotationDeg * kPi / 180;
  if (text.xAxis && (text.xAxis->x != 0 || text.xAxis->y != 0)) {
    theta = std::atan2(text.xAxis->y, text.xAxis->x);
  }
  Affine toText = Compose(Rotation(theta), Affine{height, 0, 0, height, 0, 0});
  toText.tx = text.insertion.x;
  toText.ty = text.insertion.y;
  if (!toText.Finite()) return;
  toText = Compose(output, toText);

  Painter painter(source, font, out, receiver, toText, height, tolerance, 1);
  double widest = 0;
  size_t j = 0;
  BreakLines(source, font, limit, [&](const Line& line) {
    double x = column == 0 ? 0 : column == 1 ? -line.width / 2 : -line.width;
    painter.Run(line.begin, line.end, x, top - 1 - j * pitch, 1);
    widest = std::max(widest, line.width);
    ++j;
  });
  painter.Finish();
  double blockHeight = 1 + (j - 1) * pitch;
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
