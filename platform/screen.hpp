// The machine's display memory: the 80 x 25 text layer (Shift JIS bytes with a colour per
// cell) and the 640 x 400 graphics plane in eight colours. Pure model: no I/O, no front end.
// Invalid arguments throw ProgramError{5}. Rows and columns are 1-based.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_raster.hpp"

namespace mz {

enum class CellPart : uint8_t { kSingle, kLead, kTrail };

struct TextCell {
  uint8_t byte = ' ';
  uint8_t colour = 7;  // 0-31: bits 0-2 colour, +8 reverse video, +16 blink
  CellPart part = CellPart::kSingle;
};

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  TextScreen();

  void SetColour(int colour);  // 0..31, else error 5
  int Colour() const { return colour_; }

  // Confines writing and scrolling to rows top..bottom (1 <= top <= bottom <= 25, else error 5).
  // Both put the cursor at column 1 of the window's top row.
  void SetWindow(int top, int bottom);
  void ResetWindow();  // the whole screen
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

  // Row outside the window or column outside 1..80: error 5.
  void MoveCursor(int row, int column);
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }  // may be 81: the next character wraps first

  // Writes Shift JIS bytes at the cursor in the current colour, without a line end. A
  // double-byte character takes two cells; one that would start in column 80 wraps to the next
  // row first. Past column 80 the next character wraps; past the window's bottom row the window
  // scrolls up one row. Overwriting half of a double-byte character blanks its other half. A
  // lead byte that ends the text is stored as a single cell. A cursor left outside a window
  // that was narrowed later is first brought to the nearest row of the window.
  void Write(std::string_view sjis);
  // Line end: column 1 of the next row, scrolling the window when on its bottom row.
  void NewLine();
  // Blanks the rows of the window (colour 7) and puts the cursor at its top left.
  void ClearWindow();

  // Row 1..25, column 1..80, else error 5.
  const TextCell& At(int row, int column) const;
  // The 80 bytes of a row as stored (for dumps and tests).
  std::string RowBytes(int row) const;

  // Bumped on every change, so a front end redraws only when something changed.
  uint64_t Generation() const { return generation_; }

 private:
  void PutByte(uint8_t b, CellPart part);
  void PutDouble(uint8_t lead, uint8_t trail);
  void Blank(int row, int column);
  void Wrap();  // column 1 of the next row, scrolling on the window's bottom row
  void ScrollUp();
  TextCell& CellAt(int row, int column);

  std::vector<TextCell> cells_;
  int colour_ = 7;
  int top_ = 1, bottom_ = kRows;
  int row_ = 1, column_ = 1;
  uint64_t generation_ = 0;
};

// The drawing operations check their arguments and map the window at once, then go to the
// plane's own drawing thread, which carries them out in order while the program goes on (as the
// old machine's graphics controller drew on its own). Reading the pixels waits until every
// drawing asked for is on them; a reference from Pixels() holds until the next drawing call.
// Small work never starts the thread: it is carried out when the pixels are read.
class GraphicsPlane {
 public:
  static constexpr int kWidth = raster::kWidth;
  static constexpr int kHeight = raster::kHeight;

  GraphicsPlane();
  ~GraphicsPlane();
  // A copy holds the picture as it is with every drawing done; it starts without a thread.
  GraphicsPlane(const GraphicsPlane& other);
  GraphicsPlane& operator=(const GraphicsPlane& other);

  void Clear();  // all pixels 0

  // Maps the rectangle (x1, y1)-(x2, y2) onto the whole plane, with separate horizontal and
  // vertical scales. screenOrder: y grows downward; otherwise y grows upward. x1 == x2 or
  // y1 == y2, or a non-finite corner: error 5. Pixel x = (x - x1) * 639 / (x2 - x1), pixel
  // y = (y - y1) * 399 / (y2 - y1) in screen order, else (y2 - y) * 399 / (y2 - y1), rounded
  // to the nearest pixel. At start the window is (0, 0)-(639, 399) in screen order.
  void SetWindow(float x1, float y1, float x2, float y2, bool screenOrder);

  void SetForeground(int colour) { foreground_ = colour & 7; }  // 7 at start
  int Foreground() const { return foreground_; }

  // A straight line in window units, clipped to the plane. colour -1 is the foreground colour,
  // any other by its lowest three bits. style: 16-bit pattern, bit 15 is the first pixel and
  // the pattern restarts at each line; -1 solid, 0 nothing. Huge or non-finite coordinates
  // never crash or hang (a line with a NaN end draws nothing).
  void Line(float x1, float y1, float x2, float y2, int colour, int style);

  // A full circle of radius r (window units measured along the horizontal axis; drawn round on
  // the pixel grid: the midpoint circle). Negative r or colour < -1: error 5. Work is bounded
  // by the plane, whatever the radius; a non-finite centre or radius draws nothing.
  void Circle(float x, float y, float r, int colour);
  // An arc counter-clockwise (in window coordinates) from start to end, radians. A negative
  // angle also draws the radius line to that end and its absolute value is used. |angle| > 2 pi
  // (compared with the double 2 pi), negative r or colour < -1: error 5. Equal start and end
  // draw the full circle. Angles follow the window's axes: in a y-up window the arc runs
  // counter-clockwise on the screen, in a screen-order window clockwise.
  void Arc(float x, float y, float r, int colour, float start, float end);

  // Span flood fill from (x, y) with paint over the 4-connected pixels that are not of the
  // border colour. A seed outside the plane, non-finite or on a border pixel paints nothing.
  // Colours: -1 foreground, else lowest 3 bits. Costs the area it paints; allocates nothing
  // once the plane's fill stacks have grown.
  void Paint(float x, float y, int paint, int border);

  uint8_t Pixel(int x, int y) const {
    Finish();
    return pixels_[y * kWidth + x];
  }
  const std::vector<uint8_t>& Pixels() const {
    Finish();
    return pixels_;
  }
  // Bumped by every drawing call that can change pixels (a fill whose seed lies on the plane
  // counts, even when its seed turns out to have the border colour), without waiting.
  uint64_t Generation() const { return generation_; }

  // Waits until every drawing asked for is on the pixels.
  void Finish() const {
    if (!pending_.empty() || handedOver_) FinishSlow();
  }

 private:
  using PixelPoint = raster::PixelPoint;
  // One drawing, mapped and resolved: what the rasterisers need and nothing of the window.
  struct Command {
    enum class Kind : uint8_t { kLine, kCircle, kPaint, kClear };
    Kind kind = Kind::kLine;
    uint8_t colour = 0;        // the ink; a fill's paint
    uint8_t border = 0;        // a fill's border colour
    uint16_t pattern = 0;      // a line's pattern
    int seedX = 0, seedY = 0;  // a fill's seed pixel
    PixelPoint a, b;           // a line's ends; a circle's centre (a) and radius (b.x)
    raster::ArcSpan arc;
    raster::Orientation axes;
  };
  class DrawingThread;

  PixelPoint Map(float x, float y) const;  // window units to unrounded pixel coordinates
  int Resolve(int colour) const { return colour == -1 ? foreground_ : colour & 7; }
  raster::Orientation Axes() const;  // of the window, for the angles of arcs
  // A new drawing at the end of the queue, to be filled in; the queue goes to the thread when
  // a full batch waits.
  Command& Queue(Command::Kind kind);
  void Carry(const Command& command) const;  // on the pixels, by the thread or in FinishSlow
  void FinishSlow() const;

  // The pixels and the fill's scratch belong to the drawing thread while it works.
  mutable std::vector<uint8_t> pixels_;
  mutable raster::FloodFill fill_;  // kept from fill to fill
  // Drawings not yet handed over, and whether a batch went to the thread since the last wait.
  mutable std::vector<Command> pending_;
  mutable bool handedOver_ = false;
  mutable std::unique_ptr<DrawingThread> thread_;
  // Window corners (double) and orientation.
  double x1_ = 0, y1_ = 0, x2_ = kWidth - 1, y2_ = kHeight - 1;
  bool screenOrder_ = true;
  int foreground_ = 7;
  uint64_t generation_ = 0;
};

}  // namespace mz
