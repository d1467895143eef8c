#include "plotter/plot_raster.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mz {
namespace {

constexpr int kCoverageSteps = 4096;      // entries of the coverage table over 0 .. reach^2
constexpr double kArcTolerancePx = 0.05;  // the most a chord may stray from its arc
constexpr size_t kBatch = 1 << 16;        // lines gathered before they are drawn
constexpr int kBandPixels = 512 * 1024;   // pixels of a band: within a second-level cache

// floor(v) and ceil(v) within [lo, hi]; NaN gives lo. Without a call to the library's floor,
// which the baseline instruction set does not have: these run at every step of a stroke.
int FloorWithin(double v, int lo, int hi) {
  if (!(v > lo)) return lo;
  if (v > hi) return hi;
  const int i = static_cast<int>(v);  // truncates towards zero: v > lo >= -1 here mostly
  return i - (static_cast<double>(i) > v ? 1 : 0);
}
int CeilWithin(double v, int lo, int hi) {
  if (!(v > lo)) return lo;
  if (v > hi) return hi;
  const int i = static_cast<int>(v);
  return i + (static_cast<double>(i) < v ? 1 : 0);
}

}  // namespace

InkRaster::InkRaster(int width, int height, double penWidthPx)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      half_(std::max(penWidthPx, 0.0) / 2),
      reach_(half_ + 0.5),
      toIndex_(kCoverageSteps / (reach_ * reach_)),
      coverage_(kCoverageSteps + 1),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 255) {
  // The share of a pixel, taken across the stroke, that a pen of width 2 half covers when the
  // pixel's centre is d from the stroke's middle.
  for (int i = 0; i < static_cast<int>(coverage_.size()); ++i) {
    const double d = std::sqrt(i / toIndex_);
    const double covered =
        std::clamp(std::min(0.5, d + half_) - std::max(-0.5, d - half_), 0.0, 1.0);
    coverage_[static_cast<size_t>(i)] = static_cast<uint8_t>(std::lround(255 * (1 - covered)));
  }
  coverage_.back() = 255;
}

void InkRaster::Segment(double x1, double y1, double x2, double y2) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
    return;
  }
  if (std::max(x1, x2) < -reach_ || std::min(x1, x2) > width_ + reach_ ||
      std::max(y1, y2) < -reach_ || std::min(y1, y2) > height_ + reach_) {
    return;
  }
  pending_.push_back(Line{x1, y1, x2, y2});
  if (pending_.size() >= kBatch) Flush();
}

void InkRaster::Flush() {
  if (pending_.empty()) return;
  const int bandRows = std::max(1, kBandPixels / width_);
  for (int top = 0; top < height_; top += bandRows) {
    const int bottom = std::min(height_, top + bandRows) - 1;
    for (const Line& l : pending_) {
      if (std::max(l.y1, l.y2) + reach_ < top || std::min(l.y1, l.y2) - reach_ > bottom + 1) {
        continue;
      }
      Stroke(l, top, bottom);
    }
  }
  pending_.clear();
}

// m is the major axis: along it the line advances at least as fast as across it, so each step
// of m meets the stroke in a span of a few pixels of n.
void InkRaster::Stroke(const Line& line, int top, int bottom) {
  const bool transposed = std::fabs(line.x2 - line.x1) > std::fabs(line.y2 - line.y1);
  double m1 = line.y1, n1 = line.x1, m2 = line.y2, n2 = line.x2;
  int mLo = top, mHi = bottom, nLo = 0, nHi = width_ - 1;  // the pixels that may be inked
  if (transposed) {
    m1 = line.x1, n1 = line.y1, m2 = line.x2, n2 = line.y2;
    mLo = 0, mHi = width_ - 1, nLo = top, nHi = bottom;
  }
  if (m2 < m1) {
    std::swap(m1, m2);
    std::swap(n1, n2);
  }
  const double dm = m2 - m1, dn = n2 - n1;
  const double length2 = dm * dm + dn * dn;
  const double inverse2 = length2 > 0 ? 1 / length2 : 0;
  const double reach = reach_;
  // The steps of m at which the stroke is within reach of the pixels [nLo, nHi].
  double mStart = m1 - reach, mEnd = m2 + reach;
  const double nFirst = nLo + 0.5 - reach, nLast = nHi + 0.5 + reach;
  if (dn != 0) {
    double ta = (nFirst - n1) / dn, tb = (nLast - n1) / dn;
    if (ta > tb) std::swap(ta, tb);
    ta = std::max(ta, 0.0);
    tb = std::min(tb, 1.0);
    if (ta > tb) return;
    mStart = std::max(mStart, m1 + ta * dm - reach);
    mEnd = std::min(mEnd, m1 + tb * dm + reach);
  } else if (n1 < nFirst || n1 > nLast) {
    return;
  }
  const size_t mStride = transposed ? 1 : static_cast<size_t>(width_);
  const size_t nStride = transposed ? static_cast<size_t>(width_) : 1;
  const int mFrom = FloorWithin(mStart, mLo, mHi + 1);
  const int mTo = CeilWithin(mEnd, mLo - 1, mHi);
  // Across the line, the stroke's reach is wider by the length over its run along m.
  const double slope = dm > 0 ? dn / dm : 0;
  const double halfSpan = dm > 0 ? reach * std::sqrt(length2) / dm : reach;
  const double last = static_cast<double>(kCoverageSteps);
  // Locals: a store through a byte pointer could change any member as far as the compiler
  // knows, which would reload them at every pixel.
  const uint8_t* const table = coverage_.data();
  const double toIndex = toIndex_;
  uint8_t* const pixels = pixels_.data();
  const int spanPixels = static_cast<int>(2 * halfSpan) + 1;  // at most, in a strip this wide
  // Away from the ends the nearest point of the segment to a pixel is the foot of the
  // perpendicular: the distance is the offset across the line times its cosine to n.
  const double across2 = length2 > 0 ? dm * dm * inverse2 * toIndex : 0;
  const double interiorFrom = m1 + reach, interiorTo = m2 - reach;
  double mc = mFrom + 0.5;
  double nAt = n1 + (mc - m1) * slope;
  uint8_t* row = pixels + static_cast<size_t>(mFrom) * mStride;
  for (int m = mFrom; m <= mTo; ++m, mc += 1, nAt += slope, row += mStride) {
    int nFrom = CeilWithin(nAt - halfSpan - 0.5, nLo - 1, nHi + 1);
    int nTo = nFrom + spanPixels - 1;
    if (nFrom < nLo) nFrom = nLo;
    if (nTo > nHi) nTo = nHi;
    uint8_t* pixel = row + static_cast<ptrdiff_t>(nFrom) * static_cast<ptrdiff_t>(nStride);
    if (mc >= interiorFrom && mc <= interiorTo) {
      double u = nFrom + 0.5 - nAt;
      for (int n = nFrom; n <= nTo; ++n, pixel += nStride, u += 1) {
        const double index = std::min(u * u * across2, last);
        *pixel = std::min(*pixel, table[static_cast<int>(index)]);
      }
      continue;
    }
    const double pm = mc - m1;
    for (int n = nFrom; n <= nTo; ++n, pixel += nStride) {
      const double pn = n + 0.5 - n1;
      const double t = std::min(std::max((pm * dm + pn * dn) * inverse2, 0.0), 1.0);
      const double em = pm - t * dm, en = pn - t * dn;
      const double index = std::min((em * em + en * en) * toIndex, last);
      *pixel = std::min(*pixel, table[static_cast<int>(index)]);
    }
  }
}

void InkRaster::Arc(double cx, double cy, double r, double from, double to) {
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || !std::isfinite(from) ||
      !std::isfinite(to) || r < 0 || to < from) {
    return;
  }
  // Chords that stray at most kArcTolerancePx from the arc; a circle of a pixel or two still
  // gets a few.
  const double step =
      r > kArcTolerancePx ? 2 * std::acos(1 - kArcTolerancePx / r) : std::numbers::pi / 2;
  const double sweep = std::min(to - from, 2 * std::numbers::pi);
  const int chords =
      std::clamp(static_cast<int>(std::ceil(sweep / std::max(step, 1e-9))), 1, 1 << 20);
  double x = cx + r * std::cos(from), y = cy + r * std::sin(from);
  for (int i = 1; i <= chords; ++i) {
    const double t = from + sweep * i / chords;
    const double nx = cx + r * std::cos(t), ny = cy + r * std::sin(t);
    Segment(x, y, nx, ny);
    x = nx;
    y = ny;
  }
}

bool InkRaster::WritePng(const std::string& path, std::string& error) {
  Flush();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width_);
  image.height = static_cast<png_uint_32>(height_);
  image.format = PNG_FORMAT_GRAY;
  image.flags = PNG_IMAGE_FLAG_FAST;
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels_.data(), width_, nullptr)) {
    error = image.message[0] != '\0' ? image.message : "cannot be written";
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace mz
