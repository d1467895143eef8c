// Fills on the plane and to the printer. On the plane an area is painted by scan lines with its
// outline (so a fill thinner than a pixel still shows), a band quad by quad with its middle
// line, its sections a pixel apart at least. To the printer both go as strokes of the pen
// (kPenWidth), kFillStep apart and half a pen inside the outline: an area by parallel strokes
// across it, one pen-down run for each span a line has inside the loops, in the direction that
// needs the fewest lines (the paper's x or y, or the outline's longest edge); a band by strokes
// running its length, each one run through all its sections. So a fill costs its area over the pen,
// in bytes and in time.
#include <algorithm>
#include <cmath>

#include "console/console.hpp"
#include "draw/paper_sink.hpp"

namespace mz {

namespace {

constexpr double kHalfPen = kPenWidth / 2;

// A length without std::hypot's care for overflow: the points are on the paper.
double Span(Vec2 v) { return std::sqrt(Dot(v, v)); }
double Span(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// How far a stroke stops short of an edge it meets at `run` (along the stroke per unit across)
// for the pen to keep half its width clear of the edge; at most four half pens, for edges
// nearly along the strokes.
double Inset(double run) { return kHalfPen * std::min(std::sqrt(1.0 + run * run), 4.0); }

// The spread of the points across lines running along `along`.
double Across(std::span<const Vec2> points, Vec2 along) {
  double low = 0.0, high = 0.0;
  bool any = false;
  for (Vec2 p : points) {
    const double v = Cross(along, p);
    if (!std::isfinite(v)) return HUGE_VAL;
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  }
  return high - low;
}

// The direction of the strokes: the paper's x, its y or the outline's longest edge, whichever
// spreads the loops least across it (the fewest strokes).
Vec2 StrokeDirection(std::span<const Vec2> points, std::span<const size_t> loopEnds) {
  Vec2 longest{1.0, 0.0};
  double longestLength = 0.0;
  size_t begin = 0;
  for (size_t end : loopEnds) {
    for (size_t i = begin; i < end && end <= points.size(); ++i) {
      const Vec2 d = points[i + 1 < end ? i + 1 : begin] - points[i];
      const double length = Length(d);
      if (length > longestLength && std::isfinite(length)) {
        longestLength = length;
        longest = d * (1.0 / length);
      }
    }
    begin = end;
  }
  Vec2 best{1.0, 0.0};
  double spread = Across(points, best);
  for (Vec2 along : {Vec2{0.0, 1.0}, longest}) {
    const double s = Across(points, along);
    if (s < spread) {
      spread = s;
      best = along;
    }
  }
  return best;
}

// The length of a run of points (x, y, ...), measured from its start only up to `limit`.
double LengthUpTo(const std::vector<double>& xy, double limit) {
  double length = 0.0;
  for (size_t i = 0; i + 3 < xy.size() && length < limit; i += 2) {
    length += Span(xy[i + 2] - xy[i], xy[i + 3] - xy[i + 1]);
  }
  return length;
}

// Shortens a run of points at its start (atEnd: its end) by `by` along it, no more than its
// length.
void Cut(std::vector<double>& xy, double by, bool atEnd) {
  const size_t points = xy.size() / 2;
  if (points < 2) return;
  // Point i counted from the end cut.
  const auto at = [&](size_t i) { return 2 * (atEnd ? points - 1 - i : i); };
  double left = by;
  size_t k = 0;
  for (; k + 1 < points; ++k) {
    const double dx = xy[at(k + 1)] - xy[at(k)], dy = xy[at(k + 1) + 1] - xy[at(k) + 1];
    const double length = Span(dx, dy);
    if (length > left) {
      xy[at(k)] += dx * (left / length);
      xy[at(k) + 1] += dy * (left / length);
      break;
    }
    left -= length;
  }
  if (atEnd) {
    xy.resize(2 * (points - k));
  } else {
    xy.erase(xy.begin(), xy.begin() + static_cast<std::ptrdiff_t>(2 * k));
  }
}

void Reverse(std::vector<double>& xy) {
  std::reverse(xy.begin(), xy.end());
  for (size_t i = 0; i + 1 < xy.size(); i += 2) std::swap(xy[i], xy[i + 1]);
}

}  // namespace

void PaperSink::Fill(std::span<const Vec2> points, std::span<const size_t> loopEnds,
                     const Pen& pen) {
  const int16_t colour = PlaneColourOfAci(pen.aci);
  FillOnPlane(console_, printer_.paperWidth, printer_.paperHeight, points, loopEnds, colour,
              crossings_);
  size_t begin = 0;
  for (size_t end : loopEnds) {
    if (end > points.size() || end <= begin) break;
    PlaneChain(points.subspan(begin, end - begin), colour);
    DrawLine(console_, points[end - 1].x, points[end - 1].y, points[begin].x, points[begin].y,
             colour, -1);
    begin = end;
  }
  if (printing_) PrintFill(points, loopEnds);
}

void PaperSink::Band(std::span<const Vec2> left, std::span<const Vec2> right, bool freeStart,
                     bool freeEnd, const Pen& pen) {
  const int16_t colour = PlaneColourOfAci(pen.aci);
  const size_t n = std::min(left.size(), right.size());
  // On the plane, sections closer than a pixel to the last one drawn are passed over.
  const double pixel = 2 * planeTolerance_;
  size_t from = 0;
  for (size_t k = 1; k < n; ++k) {
    if (k + 1 < n && Span(left[k] - left[from]) < pixel && Span(right[k] - right[from]) < pixel) {
      continue;
    }
    const Vec2 quad[4] = {left[from], left[k], right[k], right[from]};
    const size_t ends[1] = {4};
    FillOnPlane(console_, printer_.paperWidth, printer_.paperHeight, quad, ends, colour,
                crossings_);
    const Vec2 a = (left[from] + right[from]) * 0.5, b = (left[k] + right[k]) * 0.5;
    DrawLine(console_, a.x, a.y, b.x, b.y, colour, -1);
    from = k;
  }
  if (printing_) PrintBand(left.first(n), right.first(n), freeStart, freeEnd);
}

void PaperSink::PrintStroke(std::vector<double>& xy, bool trimStart, bool trimEnd, bool reversed) {
  if (trimStart || trimEnd) {
    // Half a pen off each free end, at most to the middle of the run.
    const double length = LengthUpTo(xy, kPenWidth);
    const double by = length < kPenWidth ? length / 2 : kHalfPen;
    if (trimStart) Cut(xy, by, false);
    if (trimEnd) Cut(xy, by, true);
  }
  if (reversed) Reverse(xy);
  PrinterRun(printer_, xy);
}

void PaperSink::PrintFill(std::span<const Vec2> points, std::span<const size_t> loopEnds) {
  const Vec2 along = StrokeDirection(points, loopEnds);
  scanner_.Start(points, loopEnds, along);
  double low = scanner_.Low(), high = scanner_.High();
  if (!(low <= high)) return;
  if (printer_.paperWidth > 0 && printer_.paperHeight > 0) {
    // Strokes beyond the paper (and a pen around it) are not sent.
    const double w = printer_.paperWidth, h = printer_.paperHeight;
    double paperLow = 0.0, paperHigh = 0.0;
    bool first = true;
    for (Vec2 corner : {Vec2{0.0, 0.0}, Vec2{w, 0.0}, Vec2{0.0, h}, Vec2{w, h}}) {
      const double v = Cross(along, corner);
      paperLow = first ? v : std::min(paperLow, v);
      paperHigh = first ? v : std::max(paperHigh, v);
      first = false;
    }
    low = std::max(low, paperLow - kPenWidth);
    high = std::min(high, paperHigh + kPenWidth);
    if (!(low <= high)) return;
  }
  // The lines: one through the middle of an area thinner than the pen, else from half a pen
  // inside its lowest to half a pen inside its highest, at most kFillStep apart.
  const double inner = high - low - kPenWidth;
  const int steps = inner > 0.0 ? static_cast<int>(std::ceil(inner / kFillStep)) : 0;
  bool reversed = false;
  for (int i = 0; i <= steps; ++i) {
    const double v = steps == 0 ? (low + high) / 2 : low + kHalfPen + inner * i / steps;
    scanner_.Spans(v, spans_);
    for (size_t t = 0; t + 1 < spans_.size(); t += 2) {
      const size_t s = reversed ? spans_.size() - 2 - t : t;
      double a = spans_[s].u + Inset(spans_[s].run);
      double b = spans_[s + 1].u - Inset(spans_[s + 1].run);
      if (a > b) a = b = (spans_[s].u + spans_[s + 1].u) / 2;
      const Vec2 from = scanner_.PointAt(a, v), to = scanner_.PointAt(b, v);
      stroke_.assign({from.x, from.y, to.x, to.y});
      PrintStroke(stroke_, false, false, reversed);
    }
    reversed = !reversed;  // to and fro, as a plotter's pen goes
  }
}

void PaperSink::PrintBand(std::span<const Vec2> left, std::span<const Vec2> right, bool freeStart,
                          bool freeEnd) {
  const size_t n = left.size();
  if (n < 2) return;
  // A section meets the band's sides at a slant where they turn (a mitre): the sine of the
  // angle between the section and the side through it, on either side.
  const auto slant = [&](std::span<const Vec2> side, size_t k, Vec2 across, double length) {
    Vec2 along = k + 1 < n ? side[k + 1] - side[k] : side[k] - side[k - 1];
    double run = Span(along);
    if (!(run > 0.0) && k > 0) {
      along = side[k] - side[k - 1];
      run = Span(along);
    }
    const double lengths = length * run;
    const double sine = lengths > 0.0 ? std::fabs(Cross(across, along)) / lengths : 1.0;
    return std::isfinite(sine) && sine > 0.1 ? sine : 1.0;
  };
  // Each section's width across the band's sides, and where on it (as shares from the left)
  // the strokes begin and end: half a pen inside either side, or on the middle where the
  // band is thinner than the pen.
  sections_.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const Vec2 across = right[k] - left[k];
    const double length = Span(across);
    const double sineLeft = slant(left, k, across, length);
    const double sineRight = slant(right, k, across, length);
    Section& c = sections_[k];
    c.width = length * std::min(sineLeft, sineRight);
    c.first = c.last = 0.5;
    if (c.width > kPenWidth) {
      c.first = kHalfPen / (length * sineLeft);
      c.last = 1.0 - kHalfPen / (length * sineRight);
    }
  }
  // The strokes across the quad from section k to k + 1.
  const auto strokesOf = [&](size_t k) {
    const double widest = std::max(sections_[k].width, sections_[k + 1].width);
    if (!(widest > kPenWidth) || !std::isfinite(widest)) return size_t{1};
    return static_cast<size_t>(std::ceil((widest - kPenWidth) / kFillStep)) + 1;
  };
  size_t begin = 0;
  while (begin + 1 < n) {
    // A run of quads that take the same number of strokes, each stroke one run through them.
    const size_t count = strokesOf(begin);
    size_t end = begin + 1;
    while (end + 1 < n && strokesOf(end) == count) ++end;
    if (strokes_.size() < count) strokes_.resize(count);
    for (size_t j = 0; j < count; ++j) {
      std::vector<double>& xy = strokes_[j];
      xy.clear();
      for (size_t k = begin; k <= end; ++k) {
        const Section& c = sections_[k];
        const double f = count == 1 ? 0.5 : c.first + (c.last - c.first) * j / (count - 1);
        const Vec2 p = left[k] + (right[k] - left[k]) * f;
        xy.push_back(p.x);
        xy.push_back(p.y);
      }
      PrintStroke(xy, freeStart && begin == 0, freeEnd && end == n - 1, j % 2 == 1);
    }
    begin = end;
  }
}

}  // namespace mz
