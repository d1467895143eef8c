// The text layer and the graphics plane: cell writing with deferred wrap and window scrolling,
// and the plane's window mapping and argument checks in front of its rasterisers.
#include "platform/screen.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <numbers>
#include <thread>
#include <utility>

#include "platform/errors.hpp"
#include "platform/sjis.hpp"

namespace mz {

namespace {

[[noreturn]] void InvalidArgument() { throw ProgramError{err::kInvalidArgument}; }

// Erased cells get colour 7, not the current colour.
constexpr TextCell kBlankCell{};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text layer

TextScreen::TextScreen() : cells_(kColumns * kRows) {}

// The index is not checked here, so callers must pass a row of 1 to 25 and a column of 1 to 80.
// Row 2, column 3 is cell (2 - 1) * 80 + 2 = 82.
TextCell& TextScreen::CellAt(int row, int column) {
  return cells_[(row - 1) * kColumns + (column - 1)];
}

const TextCell& TextScreen::At(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) InvalidArgument();
  return cells_[(row - 1) * kColumns + (column - 1)];
}

std::string TextScreen::RowBytes(int row) const {
  if (row < 1 || row > kRows) InvalidArgument();
  std::string bytes(kColumns, ' ');
  const TextCell* cell = &cells_[(row - 1) * kColumns];
  for (int i = 0; i < kColumns; ++i) bytes[i] = static_cast<char>(cell[i].byte);
  return bytes;
}

void TextScreen::SetColour(int colour) {
  if (colour < 0 || colour > 31) InvalidArgument();
  colour_ = colour;
  ++generation_;
}

void TextScreen::SetWindow(int top, int bottom) {
  // The check comes before the first assignment, so a refused window leaves the old window and
  // cursor as they were.
  if (top < 1 || bottom > kRows || top > bottom) InvalidArgument();
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  column_ = 1;
  ++generation_;
}

void TextScreen::ResetWindow() { SetWindow(1, kRows); }

void TextScreen::MoveCursor(int row, int column) {
  if (row < top_ || row > bottom_ || column < 1 || column > kColumns) InvalidArgument();
  row_ = row;
  column_ = column;
  ++generation_;
}

void TextScreen::Blank(int row, int column) { CellAt(row, column) = kBlankCell; }

// Rows move as whole blocks, so no double-byte pair is split. With a window of 5 to 10, cells 320
// to 799 take part: rows 6 to 10 move to 5 to 9 and row 10 is blanked. In a window of one row
// nothing moves and that row is blanked.
void TextScreen::ScrollUp() {
  auto first = cells_.begin() + (top_ - 1) * kColumns;
  auto last = cells_.begin() + bottom_ * kColumns;
  std::move(first + kColumns, last, first);
  std::fill(last - kColumns, last, kBlankCell);
}

void TextScreen::Wrap() {
  column_ = 1;
  if (row_ >= bottom_) {
    row_ = bottom_;
    ScrollUp();
  } else {
    ++row_;
  }
}

// A single cell at the cursor; the other half of a double-byte character it hits is blanked.
void TextScreen::PutByte(uint8_t b, CellPart part) {
  // The wrap is deferred: a byte put in column 80 leaves the cursor at 81, and the row changes, or
  // the window scrolls, only when another character follows. A full bottom row therefore stays in
  // place.
  if (column_ > kColumns) Wrap();
  TextCell& cell = CellAt(row_, column_);
  // The part must be read before the cell is overwritten. The neighbour exists on the same row,
  // because PutDouble starts a pair in column 79 at the latest.
  if (cell.part == CellPart::kLead) Blank(row_, column_ + 1);
  if (cell.part == CellPart::kTrail) Blank(row_, column_ - 1);
  cell = TextCell{b, static_cast<uint8_t>(colour_), part};
  ++column_;
}

void TextScreen::PutDouble(uint8_t lead, uint8_t trail) {
  // Column 80 cannot hold a lead byte: wrap first and leave it as it is.
  if (column_ >= kColumns) Wrap();
  TextCell* cell = &CellAt(row_, column_);
  // Only pairs that straddle the two cells need blanking: one ending in the first cell loses its
  // lead, one starting in the second loses its trail. A pair lying exactly on both cells is simply
  // overwritten.
  if (cell[0].part == CellPart::kTrail) Blank(row_, column_ - 1);
  if (cell[1].part == CellPart::kLead) Blank(row_, column_ + 2);
  const auto colour = static_cast<uint8_t>(colour_);
  cell[0] = TextCell{lead, colour, CellPart::kLead};
  cell[1] = TextCell{trail, colour, CellPart::kTrail};
  column_ += 2;
}

void TextScreen::Write(std::string_view sjis) {
  if (sjis.empty()) return;
  row_ = std::clamp(row_, top_, bottom_);
  const auto* bytes = reinterpret_cast<const unsigned char*>(sjis.data());
  const size_t size = sjis.size();
  for (size_t i = 0; i < size; ++i) {
    const unsigned char b = bytes[i];
    // Whatever byte follows a lead byte is taken as its trail, without a check of its value. Pairs
    // are not joined across calls: a lead byte ending one call is stored singly, and the next call
    // starts afresh.
    if (IsLeadByte(b) && i + 1 < size) {
      PutDouble(b, bytes[i + 1]);
      ++i;
    } else {
      PutByte(b, CellPart::kSingle);
    }
  }
  ++generation_;
}

void TextScreen::NewLine() {
  row_ = std::clamp(row_, top_, bottom_);
  // This also uses up a deferred wrap: from column 81 the cursor goes down one row, not two.
  Wrap();
  ++generation_;
}

void TextScreen::ClearWindow() {
  std::fill(cells_.begin() + (top_ - 1) * kColumns, cells_.begin() + bottom_ * kColumns,
            kBlankCell);
  row_ = top_;
  column_ = 1;
  ++generation_;
}

// ---------------------------------------------------------------------------------------------
// Graphics plane

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

using raster::RoundPx;

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

}  // namespace

namespace {

// Drawings gathered before they go to the thread: enough to make the hand-over rare.
constexpr size_t kBatch = 4096;

}  // namespace

// The plane's drawing thread: takes a batch of drawings at a time and carries them out on the
// plane's pixels. The program hands over the next batch only when the thread is done with the
// last one, and waits for it before the pixels are read; a failure of a drawing (memory for the
// fill's stacks) comes back to the program there.
class GraphicsPlane::DrawingThread {
 public:
  explicit DrawingThread(const GraphicsPlane& plane)
      : plane_(plane), work_(MakeBatch()), thread_([this] { Work(); }) {}
  // A batch being drawn is finished before the thread sees stop_ and ends; one that it has not
  // begun is dropped. Joining here keeps the thread from outliving the members it uses.
  ~DrawingThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  DrawingThread(const DrawingThread&) = delete;
  DrawingThread& operator=(const DrawingThread&) = delete;

  // Gives the thread `batch` once it is idle; `batch` comes back empty.
  void HandOver(std::vector<Command>& batch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    // A failure of the previous batch surfaces before the swap, so the caller's batch is still
    // intact when this throws.
    Rethrow();
    // Swapping passes the two reserved buffers back and forth, so handing over allocates nothing.
    work_.swap(batch);
    batch.clear();
    busy_ = true;
    changed_.notify_all();
  }
  // Waits until the thread is idle.
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    Rethrow();
  }

 private:
  // While busy_ is set, work_, failure_ and the plane's pixels belong to this thread, which is why
  // it can draw with the mutex released. Clearing busy_ under the mutex gives them back, with
  // every write visible to whoever waited.
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return busy_ || stop_; });
      if (stop_) return;
      lock.unlock();
      try {
        for (const Command& command : work_) plane_.Carry(command);
      } catch (...) {
        // The rest of the batch is skipped after a failure. The exception is kept until the next
        // HandOver or Wait.
        failure_ = std::current_exception();
      }
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    }
  }
  void Rethrow() {
    // The exchange clears the stored failure, so it is reported once and later batches go on
    // normally.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }
  static std::vector<Command> MakeBatch() {
    std::vector<Command> batch;
    batch.reserve(kBatch);
    return batch;
  }

  const GraphicsPlane& plane_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Command> work_;
  bool busy_ = false, stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: it starts working at once
};

GraphicsPlane::GraphicsPlane() : pixels_(kWidth * kHeight, 0) { pending_.reserve(kBatch); }

// Defined here, where DrawingThread is complete, as the unique_ptr needs. thread_ is declared
// after the pixels, fill stacks and queue, so it is destroyed, and its thread joined, before them.
GraphicsPlane::~GraphicsPlane() = default;

GraphicsPlane::GraphicsPlane(const GraphicsPlane& other)
    : pixels_(other.Pixels()),
      x1_(other.x1_),
      y1_(other.y1_),
      x2_(other.x2_),
      y2_(other.y2_),
      screenOrder_(other.screenOrder_),
      foreground_(other.foreground_),
      generation_(other.generation_) {
  pending_.reserve(kBatch);
}

GraphicsPlane& GraphicsPlane::operator=(const GraphicsPlane& other) {
  if (this == &other) return *this;
  // The plane's own thread could still be writing to pixels_, so it must be idle before they are
  // replaced. It is kept for later drawings.
  Finish();
  pixels_ = other.Pixels();
  x1_ = other.x1_;
  y1_ = other.y1_;
  x2_ = other.x2_;
  y2_ = other.y2_;
  screenOrder_ = other.screenOrder_;
  foreground_ = other.foreground_;
  generation_ = other.generation_;
  return *this;
}

// The reference is good only until the next call, which may swap the queue away, so a command must
// be filled in at once. The thread is created when the 4097th drawing finds 4096 waiting.
GraphicsPlane::Command& GraphicsPlane::Queue(Command::Kind kind) {
  if (pending_.size() == kBatch) {
    if (!thread_) thread_ = std::make_unique<DrawingThread>(*this);
    thread_->HandOver(pending_);
    handedOver_ = true;
  }
  Command& c = pending_.emplace_back();
  c.kind = kind;
  return c;
}

void GraphicsPlane::FinishSlow() const {
  // With no thread yet, the waiting drawings, at most one batch, are carried out on the calling
  // thread.
  if (!thread_) {
    for (const Command& command : pending_) Carry(command);
    pending_.clear();
    return;
  }
  if (!pending_.empty()) {
    thread_->HandOver(pending_);
    handedOver_ = true;
  }
  // Cleared before the wait because Wait may throw; by then the thread is idle, so no batch is
  // outstanding.
  handedOver_ = false;
  thread_->Wait();
}

void GraphicsPlane::Carry(const Command& c) const {
  uint8_t* const pixels = pixels_.data();
  switch (c.kind) {
    case Command::Kind::kLine:
      raster::Line(pixels, c.a, c.b, c.colour, c.pattern);
      break;
    case Command::Kind::kCircle:
      raster::Circle(pixels, c.a, c.b.x, c.colour, c.arc, c.axes);
      break;
    case Command::Kind::kPaint:
      fill_.Run(pixels, c.seedX, c.seedY, c.colour, c.border);
      break;
    case Command::Kind::kClear:
      std::fill(pixels_.begin(), pixels_.end(), 0);
      break;
  }
}

void GraphicsPlane::Clear() {
  Queue(Command::Kind::kClear);
  ++generation_;
}

void GraphicsPlane::SetWindow(float x1, float y1, float x2, float y2, bool screenOrder) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
      x1 == x2 || y1 == y2) {
    InvalidArgument();
  }
  // Nothing is queued and no drawing is waited for: queued commands already hold pixel
  // coordinates, so a new window affects later calls only.
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  screenOrder_ = screenOrder;
}

// Floats are at most 3.4e38 apart and at least 1.4e-45, so the results stay finite in double
// for finite input.
GraphicsPlane::PixelPoint GraphicsPlane::Map(float x, float y) const {
  PixelPoint p;
  // In a y-up window (0, 0)-(1, 1), the point (0.5, 1) maps to x = 319.5, y = 0, and y = 0 maps to
  // 399.
  p.x = (x - x1_) * (kWidth - 1) / (x2_ - x1_);
  p.y = screenOrder_ ? (y - y1_) * (kHeight - 1) / (y2_ - y1_)
                     : (y2_ - y) * (kHeight - 1) / (y2_ - y1_);
  return p;
}

raster::Orientation GraphicsPlane::Axes() const {
  // Each sign tells whether the pixel coordinate grows with the window's. With y2 > y1 in a y-up
  // window, signY is -1, as larger y lies higher on the plane.
  return {x2_ > x1_ ? 1.0 : -1.0, (y2_ > y1_) == screenOrder_ ? 1.0 : -1.0};
}

void GraphicsPlane::Line(float x1, float y1, float x2, float y2, int colour, int style) {
  Command& c = Queue(Command::Kind::kLine);
  c.a = Map(x1, y1);
  c.b = Map(x2, y2);
  c.colour = static_cast<uint8_t>(Resolve(colour));
  // Style -1 becomes 0xFFFF, the solid pattern.
  c.pattern = static_cast<uint16_t>(style & 0xFFFF);
  ++generation_;
}

void GraphicsPlane::Circle(float x, float y, float r, int colour) {
  if (r < 0 || colour < -1) InvalidArgument();
  ++generation_;
  const PixelPoint centre = Map(x, y);
  // The horizontal scale alone sets the radius: in a window 1278 units wide, r = 100 gives 50
  // pixels.
  const double radiusPx = r * std::fabs((kWidth - 1) / (x2_ - x1_));
  // A NaN radius passes the r < 0 test above and is stopped here, before anything is queued.
  if (!Finite(centre.x, centre.y) || !std::isfinite(radiusPx)) return;
  Command& c = Queue(Command::Kind::kCircle);
  c.a = centre;
  c.b.x = radiusPx;
  c.colour = static_cast<uint8_t>(Resolve(colour));
  c.axes = Axes();
}

void GraphicsPlane::Arc(float x, float y, float r, int colour, float start, float end) {
  // The float nearest to 2 pi is about 6.2831855, just above the double, so it counts as too
  // large. A NaN angle passes these comparisons and draws nothing further down.
  if (r < 0 || colour < -1 || std::fabs(double{start}) > kTwoPi ||
      std::fabs(double{end}) > kTwoPi) {
    InvalidArgument();
  }
  ++generation_;
  const PixelPoint centre = Map(x, y);
  const double radiusPx = r * std::fabs((kWidth - 1) / (x2_ - x1_));
  if (!Finite(centre.x, centre.y) || !std::isfinite(radiusPx) || !Finite(start, end)) return;
  const auto ink = static_cast<uint8_t>(Resolve(colour));

  const double from = std::fabs(double{start}), to = std::fabs(double{end});
  raster::ArcSpan arc;
  arc.start = std::fmod(from, kTwoPi);
  const double stop = std::fmod(to, kTwoPi);
  // Absolute values are compared, so start -1 and end 1 give the full circle, plus the radius line
  // for the negative start.
  arc.full = from == to || arc.start == stop;
  arc.span = stop - arc.start;
  // An arc that passes angle 0 has its end below its start: from 6 to 1 the difference -5 becomes
  // a span of about 1.283.
  if (arc.span < 0) arc.span += kTwoPi;
  const raster::Orientation axes = Axes();
  Command& circle = Queue(Command::Kind::kCircle);
  circle.a = centre;
  circle.b.x = radiusPx;
  circle.colour = ink;
  circle.arc = arc;
  circle.axes = axes;

  // Radius lines run from the rounded centre to the drawn circle.
  const PixelPoint c{RoundPx(centre.x), RoundPx(centre.y)};
  const double rr = RoundPx(radiusPx);
  for (const float angle : {start, end}) {
    // Negative zero is not below zero, so a radius line at angle 0 cannot be asked for.
    if (!(angle < 0)) continue;
    const double a = std::fabs(double{angle});
    const PixelPoint tip{c.x + rr * std::cos(a) * axes.signX, c.y + rr * std::sin(a) * axes.signY};
    Command& line = Queue(Command::Kind::kLine);
    line.a = c;
    line.b = tip;
    line.colour = ink;
    line.pattern = 0xFFFF;
  }
}

void GraphicsPlane::Paint(float x, float y, int paint, int border) {
  const PixelPoint seed = Map(x, y);
  if (!Finite(seed.x, seed.y)) return;
  const double sxD = RoundPx(seed.x), syD = RoundPx(seed.y);
  // Tested as doubles, since converting a value outside int's range would be undefined. Seeds off
  // the plane return before the generation is bumped.
  if (!(sxD >= 0 && sxD <= kWidth - 1 && syD >= 0 && syD <= kHeight - 1)) return;
  const auto ink = static_cast<uint8_t>(Resolve(paint));
  const auto edge = static_cast<uint8_t>(Resolve(border));
  const int seedX = static_cast<int>(sxD), seedY = static_cast<int>(syD);
  Command& c = Queue(Command::Kind::kPaint);
  c.seedX = seedX;
  c.seedY = seedY;
  c.colour = ink;
  c.border = edge;
  ++generation_;
}

}  // namespace mz
