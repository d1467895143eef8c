#include "plotter/plot_render.hpp"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "plotter/pdf_writer.hpp"
#include "plotter/plot_raster.hpp"

namespace mz {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMmPerInch = 25.4;
constexpr double kUnitsPerMm = 100;  // paper units are 0.01 mm
constexpr double kPenMm = 0.25;
// A circle whose radius is beyond this many device units is drawn as chords over the part of
// it that can be seen: cairo's fixed-point coordinates end near 8 million device units.
constexpr double kMaxDirectRadius = 1e6;
constexpr int kChordsPerVisiblePart = 256;
constexpr int kStrokeBatch = 1024;  // primitives per stroke: keeps each path small
// A PDF page: its content is in whole paper units from the plot area's lower left corner; an
// arc becomes Bezier curves that stray at most this far from it.
constexpr double kArcTolerancePt = 0.1;
constexpr int kMaxCurvesPerArc = 4096;

std::atomic<long> gPagesDrawn{0};

// The plot area is in paper units of 0.01 mm, the sheet in mm: the A4 area of 27500 x 17500 is 275
// x 175 mm on a sheet of 297 x 210.
struct Sheet {
  const char* name;
  int32_t areaWidth, areaHeight;
  double widthMm, heightMm;
};
constexpr Sheet kSheets[] = {
    {"A3", 35000, 27500, 420, 297},
    {"A4", 27500, 17500, 297, 210},
    {"B4", 30000, 23000, 364, 257},
    {"B5", 23000, 15000, 257, 182},
};

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

// Liang-Barsky: clips the segment to the box; false when nothing of it is inside.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double minX, double minY,
                 double maxX, double maxY) {
  // Each border i gives a parameter t = q / p at which the line crosses it; a negative p enters
  // the box, a positive one leaves it. For x from -10 to 30 and a box from 0 to 20, dx is 40, the
  // entry is -10 / -40 = 0.25 and the exit 30 / 40 = 0.75, which gives 0 to 20.
  const double dx = x2 - x1, dy = y2 - y1;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - minX, maxX - x1, y1 - minY, maxY - y1};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this border: the segment is wholly outside it or not cut by it at all. A
    // zero-length segment takes this branch four times, so a dot inside the box survives.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  // The start is kept aside because x1 and y1 are overwritten before the end is computed from
  // them.
  const double ox = x1, oy = y1;
  x1 = ox + t0 * dx;
  y1 = oy + t0 * dy;
  x2 = ox + t1 * dx;
  y2 = oy + t1 * dy;
  // NaN fails the comparisons in the loop and so gets through it; this test is what drops it,
  // along with coordinates whose difference overflows.
  return std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2);
}

// How far the Bezier curve of an arc of `angle` radians on the unit circle strays from it.
double CurveError(double angle) {
  const double s = std::sin(angle / 4), c = std::cos(angle / 4);
  const double s2 = s * s;
  return 2.0 / 27.0 * s2 * s2 * s2 / (c * c);
}

// Rounded half away from zero. v is finite and near the sheet (clipped to it); the bound keeps
// a number of a page whose plot area lies far from (0, 0) within what readers take.
int64_t Units(double v) {
  constexpr double kBound = 2e9;
  v = std::clamp(v, -kBound, kBound);
  return v < 0 ? -static_cast<int64_t>(0.5 - v) : static_cast<int64_t>(v + 0.5);
}

}  // namespace

// The dot must lie in the last path component, so "out.pdf/plot" has no extension. On false,
// format keeps its old value.
bool PlotFormatOfPath(const std::string& path, PlotFormat& format) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string ext = Lower(path.substr(dot));
  if (ext == ".pdf") {
    format = PlotFormat::kPdf;
  } else if (ext == ".svg") {
    format = PlotFormat::kSvg;
  } else if (ext == ".png") {
    format = PlotFormat::kPng;
  } else {
    return false;
  }
  return true;
}

std::string JobOutputPath(const std::string& path, int number) {
  if (number <= 1) return path;
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  const std::string suffix = '-' + std::to_string(number);
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return path + suffix;
  }
  return path.substr(0, dot) + suffix + path.substr(dot);
}

PlotSheet SheetForArea(double width, double height) {
  for (const Sheet& s : kSheets) {
    if (width == s.areaWidth && height == s.areaHeight) return {s.name, s.widthMm, s.heightMm};
    // The paper turned to portrait (the hard copy's PLACE and SHEET).
    if (width == s.areaHeight && height == s.areaWidth) return {s.name, s.heightMm, s.widthMm};
  }
  return {"", width / kUnitsPerMm * 1.1, height / kUnitsPerMm * 1.1};
}

struct PlotWriter::Surface {
  cairo_surface_t* surface = nullptr;
  ~Surface() {
    if (surface) cairo_surface_destroy(surface);
  }
};

// The page being drawn: the PDF document it goes into, its surface with its cairo context (SVG)
// or the pixels of a PNG page; and the paper units it shows, for clipping.
struct PlotWriter::Page {
  Surface own;
  cairo_t* cr = nullptr;
  std::unique_ptr<InkRaster> raster;
  PdfWriter* pdf = nullptr;
  double baseX = 0, baseY = 0;  // PDF: the paper point of content (0, 0)
  double tolerance = 0;         // PDF: of an arc, in paper units
  int64_t endUnitsX = 0, endUnitsY = 0;
  std::string path;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;  // the sheet in paper units, with a margin
  double unitsToDevice = 0;
  int batched = 0;
  bool atEnd = false;  // the path ends at (endX, endY), the end of the last segment
  double endX = 0, endY = 0;
  // Device point of paper (0, 0); device y grows downwards.
  double originX = 0, originY = 0;
  double DeviceX(double x) const { return originX + x * unitsToDevice; }
  double DeviceY(double y) const { return originY - y * unitsToDevice; }
  // A segment in paper units, clipped to the sheet.
  void Line(double x1, double y1, double x2, double y2) {
    if (raster) {
      raster->Segment(DeviceX(x1), DeviceY(y1), DeviceX(x2), DeviceY(y2));
      return;
    }
    // A segment that goes on from the end of the last one continues its path: polylines and
    // text boxes cost one number pair a vertex.
    if (pdf) {
      const int64_t ax = Units(x1 - baseX), ay = Units(y1 - baseY);
      if (!atEnd || ax != endUnitsX || ay != endUnitsY) pdf->MoveTo(ax, ay);
      endUnitsX = Units(x2 - baseX);
      endUnitsY = Units(y2 - baseY);
      pdf->LineTo(endUnitsX, endUnitsY);
      atEnd = true;
      return;
    }
    if (!atEnd || x1 != endX || y1 != endY) cairo_move_to(cr, DeviceX(x1), DeviceY(y1));
    cairo_line_to(cr, DeviceX(x2), DeviceY(y2));
    atEnd = true;
    endX = x2;
    endY = y2;
  }
  // The arc about (cx, cy) in paper units, counter-clockwise on paper from `from` to `to`
  // (radians, from <= to).
  void ArcOf(double cx, double cy, double r, double from, double to) {
    atEnd = false;
    const double k = unitsToDevice;
    // Counter-clockwise on paper is clockwise with y down.
    if (raster) {
      raster->Arc(DeviceX(cx), DeviceY(cy), r * k, -to, -from);
      return;
    }
    if (pdf) {
      PdfArc(cx - baseX, cy - baseY, r, from, to);
      return;
    }
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, DeviceX(cx), DeviceY(cy), r * k, -from, -to);
  }
  // As few Bezier curves as keep within the tolerance, each a quarter turn at most. A circle of
  // radius 0 draws nothing, as before.
  void PdfArc(double cx, double cy, double r, double from, double to) {
    if (!(r > 0)) return;
    const double sweep = std::min(to - from, 2 * kPi);
    int n = std::max(1, static_cast<int>(std::ceil(sweep / (kPi / 2) - 1e-9)));
    while (n < kMaxCurvesPerArc && CurveError(sweep / n) * r > tolerance) ++n;
    const double step = sweep / n;
    const double h = 4.0 / 3.0 * std::tan(step / 4) * r;
    double a = from, cosA = std::cos(a), sinA = std::sin(a);
    pdf->MoveTo(Units(cx + r * cosA), Units(cy + r * sinA));
    for (int i = 1; i <= n; ++i) {
      const double b = from + step * i;
      const double cosB = std::cos(b), sinB = std::sin(b);
      pdf->CurveTo(Units(cx + r * cosA - h * sinA), Units(cy + r * sinA + h * cosA),
                   Units(cx + r * cosB + h * sinB), Units(cy + r * sinB - h * cosB),
                   Units(cx + r * cosB), Units(cy + r * sinB));
      a = b;
      cosA = cosB;
      sinA = sinB;
    }
  }
  ~Page() {
    if (cr) cairo_destroy(cr);
  }
};

PlotWriter::PlotWriter(PlotOutput output, PdfWriter* document)
    : output_(std::move(output)), pdf_(document) {
  output_.dpi = std::clamp(output_.dpi, kMinDpi, kMaxDpi);
}

PlotWriter::~PlotWriter() {
  page_.reset();
  ownPdf_.reset();
}

long PlotWriter::PagesDrawn() { return gPagesDrawn.load(); }

std::string PlotWriter::Shown() const {
  return output_.shownPath.empty() ? output_.path : output_.shownPath;
}

// Sets the flag that makes Finish return false; problems of the stream go through Problem and
// leave it alone.
void PlotWriter::OutputProblem(const std::string& message) {
  outputFailed_ = true;
  problems_.push_back(message);
  outputProblems_.push_back(message);
}

void PlotWriter::Problem(uint64_t offset, const std::string& message) {
  problems_.push_back(ProblemText(offset, message));
}

// Pixels grow with the square of the dpi, hence the square root. A3 asked at 1200 dpi would be
// 19843 x 14032, about 278 million; 1200 * sqrt(100 / 278.4) is 719.1, and 719 dpi gives 11889 x
// 8408, just within the limit.
double PlotWriter::PngDpi(double widthMm, double heightMm, const std::string& path) {
  auto pixels = [&](double dpi, double mm) { return std::ceil(mm * dpi / kMmPerInch); };
  const double asked = output_.dpi;
  double dpi = asked;
  const double w = pixels(dpi, widthMm), h = pixels(dpi, heightMm);
  if (w * h <= static_cast<double>(kMaxPngPixels) && w <= kMaxPngSide && h <= kMaxPngSide) {
    return dpi;
  }
  // The largest whole dpi within the budget (at least 1: no sheet is larger than 110 m).
  dpi = std::floor(std::min({asked * std::sqrt(static_cast<double>(kMaxPngPixels) / (w * h)),
                             kMaxPngSide * kMmPerInch / std::max(widthMm, heightMm), asked}));
  // Rounding both sides up to whole pixels can still push the estimate over the limit, so it steps
  // down until the page fits or 1 dpi is reached.
  while (dpi > 1 && (pixels(dpi, widthMm) * pixels(dpi, heightMm) > kMaxPngPixels ||
                     pixels(dpi, widthMm) > kMaxPngSide || pixels(dpi, heightMm) > kMaxPngSide)) {
    --dpi;
  }
  dpi = std::max(dpi, 1.0);
  char text[256];
  std::snprintf(text, sizeof text,
                "%s: drawn at %.0f dpi, not %.0f: the page of %.0f x %.0f mm would be %.0f x %.0f "
                "pixels, more than %lld million",
                path.c_str(), dpi, asked, widthMm, heightMm, w, h,
                static_cast<long long>(kMaxPngPixels / 1000000));
  // A lower resolution is a note, not an output problem, so Finish can still return true.
  notes_.push_back(text);
  problems_.push_back(text);
  return dpi;
}

void PlotWriter::JobStart(const PlotJobInfo& job) {
  page_.reset();
  if (jobs_ >= output_.maxPages) {
    ++jobsNotDrawn_;
    return;
  }
  ++jobs_;
  ++gPagesDrawn;
  const PlotSheet sheet = SheetForArea(job.width, job.height);
  const int number = output_.firstJobNumber + jobs_ - 1;
  auto page = std::make_unique<Page>();
  page->path =
      output_.format == PlotFormat::kPdf ? output_.path : JobOutputPath(output_.path, number);
  const double deviceUnitsPerMm =
      output_.format == PlotFormat::kPng
          ? PngDpi(sheet.widthMm, sheet.heightMm,
                   output_.shownPath.empty() ? page->path : output_.shownPath) /
                kMmPerInch
          : 72.0 / kMmPerInch;
  const double sheetW = sheet.widthMm * deviceUnitsPerMm;
  const double sheetH = sheet.heightMm * deviceUnitsPerMm;
  page->unitsToDevice = deviceUnitsPerMm / kUnitsPerMm;
  const double marginX = (sheet.widthMm * kUnitsPerMm - job.width) / 2;
  const double marginY = (sheet.heightMm * kUnitsPerMm - job.height) / 2;
  const double slack = kPenMm * kUnitsPerMm;
  page->minX = job.x0 - marginX - slack;
  page->maxX = job.x0 + job.width + marginX + slack;
  page->minY = job.y0 - marginY - slack;
  page->maxY = job.y0 + job.height + marginY + slack;
  // Paper units, (x0, y0) of the plot area at the lower left of the area, y up.
  const double k = page->unitsToDevice;
  page->originX = marginX * k - job.x0 * k;
  page->originY = sheetH - marginY * k + job.y0 * k;
  const double penWidth = kPenMm * kUnitsPerMm * k;

  if (output_.format == PlotFormat::kPng) {
    try {
      page->raster = std::make_unique<InkRaster>(static_cast<int>(std::ceil(sheetW)),
                                                 static_cast<int>(std::ceil(sheetH)), penWidth);
    } catch (const std::bad_alloc&) {
      OutputProblem(page->path + ": cannot be written (out of memory)");
      return;
    }
    page_ = std::move(page);
    return;
  }
  if (output_.format == PlotFormat::kPdf) {
    if (!pdf_) {
      ownPdf_ = std::make_unique<PdfWriter>();
      if (!ownPdf_->Open(output_.path)) {
        OutputProblem(Shown() + ": " + ownPdf_->error());
        ownPdf_.reset();
        return;
      }
      pdf_ = ownPdf_.get();
    }
    if (pdf_->failed()) return;
    // Paper units at 0.01 mm with (0, 0) the plot area's lower left corner, y up as on paper.
    page->pdf = pdf_;
    page->baseX = job.x0;
    page->baseY = job.y0;
    page->tolerance = kArcTolerancePt / k;
    pdf_->BeginPage(sheetW, sheetH, k, marginX * k, marginY * k);
    pdf_->SetLineWidth(Units(kPenMm * kUnitsPerMm));
    pdf_->SetRoundCapsAndJoins();
    page_ = std::move(page);
    return;
  }
  cairo_surface_t* surface = cairo_svg_surface_create(page->path.c_str(), sheetW, sheetH);
  page->own.surface = surface;
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    OutputProblem(
        page->path + ": cannot be written (" +
        cairo_status_to_string(surface ? cairo_surface_status(surface) : CAIRO_STATUS_NO_MEMORY) +
        ")");
    return;
  }
  cairo_t* cr = cairo_create(surface);
  page->cr = cr;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, penWidth);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  page_ = std::move(page);
}

void PlotWriter::StrokeBatch() {
  if (!page_ || page_->batched == 0) return;
  if (page_->pdf) {
    page_->pdf->Stroke();
  } else if (page_->cr) {
    cairo_stroke(page_->cr);
  }
  page_->batched = 0;
  page_->atEnd = false;
}

void PlotWriter::Draw(const PlotPrimitive& p) {
  if (!page_ || (!page_->cr && !page_->raster && !page_->pdf)) return;
  Page& pg = *page_;
  if (p.kind == PlotPrimitive::Kind::kSegment) {
    double x1 = p.x1, y1 = p.y1, x2 = p.x2, y2 = p.y2;
    if (!ClipSegment(x1, y1, x2, y2, pg.minX, pg.minY, pg.maxX, pg.maxY)) return;
    pg.Line(x1, y1, x2, y2);
  } else {
    pg.atEnd = false;
    const double r = p.radius;
    if (!std::isfinite(p.cx) || !std::isfinite(p.cy) || !std::isfinite(r) || r < 0) return;
    if (p.cx + r < pg.minX || p.cx - r > pg.maxX || p.cy + r < pg.minY || p.cy - r > pg.maxY) {
      return;
    }
    double from = 0, to = 2 * kPi;  // counter-clockwise, radians
    if (p.kind == PlotPrimitive::Kind::kArc) {
      if (!std::isfinite(p.startDegrees) || !std::isfinite(p.sweepDegrees)) return;
      const double sweep = std::clamp(p.sweepDegrees, -360.0, 360.0);
      const double start = std::remainder(p.startDegrees, 360.0);
      from = start * kPi / 180;
      to = (start + sweep) * kPi / 180;
      if (to < from) std::swap(from, to);
    }
    if (r * pg.unitsToDevice <= kMaxDirectRadius) {
      pg.ArcOf(p.cx, p.cy, r, from, to);
    } else {
      // Only a short, nearly straight piece can be on the sheet: the angles under which the
      // sheet's corners are seen from the centre bound it.
      const double cornersX[4] = {pg.minX, pg.maxX, pg.maxX, pg.minX};
      const double cornersY[4] = {pg.minY, pg.minY, pg.maxY, pg.maxY};
      const double mid = std::atan2((pg.minY + pg.maxY) / 2 - p.cy, (pg.minX + pg.maxX) / 2 - p.cx);
      double lo = 0, hi = 0, far = 0;
      for (int i = 0; i < 4; ++i) {
        const double d =
            std::remainder(std::atan2(cornersY[i] - p.cy, cornersX[i] - p.cx) - mid, 2 * kPi);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        far = std::max(far, std::hypot(cornersX[i] - p.cx, cornersY[i] - p.cy));
      }
      if (far < r) return;  // the whole sheet lies inside the circle
      lo += mid;
      hi += mid;
      const double turns = std::floor((from - lo) / (2 * kPi));
      for (int m = -1; m <= 2; ++m) {
        const double shift = (turns + m) * 2 * kPi;
        const double a = std::max(from, lo + shift), b = std::min(to, hi + shift);
        if (!(a < b)) continue;
        for (int i = 0; i < kChordsPerVisiblePart; ++i) {
          const double t0 = a + (b - a) * i / kChordsPerVisiblePart;
          const double t1 = a + (b - a) * (i + 1) / kChordsPerVisiblePart;
          double x1 = p.cx + r * std::cos(t0), y1 = p.cy + r * std::sin(t0);
          double x2 = p.cx + r * std::cos(t1), y2 = p.cy + r * std::sin(t1);
          if (!ClipSegment(x1, y1, x2, y2, pg.minX, pg.minY, pg.maxX, pg.maxY)) continue;
          pg.atEnd = false;
          pg.Line(x1, y1, x2, y2);
        }
      }
      pg.atEnd = false;
    }
  }
  if ((pg.cr || pg.pdf) && ++pg.batched >= kStrokeBatch) StrokeBatch();
}

void PlotWriter::JobEnd(const PlotJobInfo& job) {
  if (!page_) return;
  if (addToPage_) addToPage_(job, *this);
  StrokeBatch();
  Page& pg = *page_;
  if (pg.raster) {
    std::string error;
    if (!pg.raster->WritePng(pg.path, error)) {
      OutputProblem(pg.path + ": cannot be written (" + error + ")");
    } else {
      written_.push_back(pg.path);
    }
  } else if (pg.pdf) {
    pg.pdf->EndPage();
  } else if (pg.cr) {
    const cairo_status_t status = cairo_status(pg.cr);
    if (status != CAIRO_STATUS_SUCCESS) {
      OutputProblem(pg.path + ": " + cairo_status_to_string(status));
    }
    cairo_destroy(pg.cr);
    pg.cr = nullptr;
    if (pg.own.surface) {
      cairo_surface_finish(pg.own.surface);
      const cairo_status_t s = cairo_surface_status(pg.own.surface);
      if (s != CAIRO_STATUS_SUCCESS) {
        OutputProblem(pg.path + ": cannot be written (" + cairo_status_to_string(s) + ")");
      } else {
        written_.push_back(pg.path);
      }
    }
  }
  page_.reset();
}

bool PlotWriter::Finish() {
  if (page_ && page_->pdf) page_->pdf->EndPage();  // a page left open ends as far as it went
  page_.reset();
  if (ownPdf_) {
    if (!ownPdf_->Finish()) {
      OutputProblem(Shown() + ": " + ownPdf_->error());
    } else {
      written_.push_back(output_.path);
    }
    ownPdf_.reset();
    pdf_ = nullptr;
  } else if (pdf_ && pdf_->failed()) {
    OutputProblem(Shown() + ": " + pdf_->error());
  }
  return !outputFailed_;
}

// Completes the parser but not the writer, so the caller can draw further jobs into the same
// output before calling its Finish.
bool RenderPlotFile(const std::string& path, uint64_t begin, uint64_t end, PlotWriter& writer,
                    std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = path + ": cannot be read";
    return false;
  }
  if (begin > 0 && std::fseek(file, static_cast<long>(begin), SEEK_SET) != 0) {
    std::fclose(file);
    error = path + ": cannot be read";
    return false;
  }
  PlotParser parser(writer, begin);
  std::string chunk(64 * 1024, '\0');
  uint64_t at = begin;
  bool ok = true;
  for (;;) {
    size_t want = chunk.size();
    // Keeps the last read within end: with begin 0 and end 100000 the reads ask for 65536 and then
    // 34464 bytes. An end at or before begin reads nothing.
    if (end > 0) want = static_cast<size_t>(std::min<uint64_t>(want, end > at ? end - at : 0));
    if (want == 0) break;
    const size_t n = std::fread(chunk.data(), 1, want, file);
    // Zero bytes means the end of the file or an error; a file shorter than end is not a failure.
    if (n == 0) {
      if (std::ferror(file)) {
        error = path + ": cannot be read";
        ok = false;
      }
      break;
    }
    parser.Feed(std::string_view(chunk.data(), n));
    at += n;
  }
  std::fclose(file);
  // Also runs after a read error, so the parser is finished with whatever it was fed.
  parser.Finish();
  return ok;
}

}  // namespace mz
