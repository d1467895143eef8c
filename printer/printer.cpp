#include "printer/printer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "dxf/checked_math.hpp"
#include "dxf/text.hpp"
#include "platform/errors.hpp"
#include "platform/sjis.hpp"
#include "printer/status_word.hpp"

namespace mz {
namespace {

// One offer of the byte to the port: true when it was taken.
bool SendByteOnce(Printer& printer, uint8_t byte) {
  const uint16_t status = printer.console.printerPort().OutputByte(byte);
  return status == 0 || ByteTaken(status);  // 0: the port took the byte
}

// PrinterSendByte after the first refusal of the byte: offered again at once, then the prompt
// after every further refusal.
void SendRefusedByte(Printer& printer, uint8_t byte) {
  for (;;) {
    if (SendByteOnce(printer, byte)) return;  // the first refusal of a byte is retried silently
    Console& console = printer.console;
    // The prompt takes the message line; afterwards the text window the job had is restored
    // (a fixed rows-5-to-17 window would leave the job's later message lines outside it).
    const int windowTop = console.machine().text.WindowTop();
    const int windowBottom = console.machine().text.WindowBottom();
    console.ResetTextWindow();
    // The job ends here unless the user lets it go on.
    const JobEnd endBefore = printer.end;
    printer.end = JobEnd::kPrinterRefused;
    ShowMessageLine(console, colour::kError, kPrinterNotReadyMessage);
    std::string key;
    int16_t column = 0, row = 0;
    WaitKeyOrClick(console, key, column, row);
    ShowMessageLine(console, colour::kCleared, "");
    if (key == "\x1a" || key == "\x1b") throw ProgramEnd{};  // the job stays open
    printer.end = endBefore;
    console.SetTextWindow(windowTop, windowBottom);
  }
}

// The bytes of `text` as PrinterSendByte sends them one after the other, handed to the port
// whole up to a refused byte, which goes the way of PrinterSendByte.
void SendText(Printer& printer, std::string_view text) {
  PrinterPort& port = printer.console.printerPort();
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  size_t done = 0;
  while (done < text.size()) {
    done += port.OutputBytes(data + done, text.size() - done);
    if (done < text.size()) SendRefusedByte(printer, data[done++]);
  }
}

// The decimal digits of a whole number, a minus sign in front when it is negative. Below 10^8
// in magnitude, most numbers of a drawing, the digits come two at a time out of one fixed-point
// quotient: f = n / 10^k with 32 bits of fraction, rounded up, so each multiplication by 100
// brings the next two digits above the fraction.
char* WriteWhole(char* p, int64_t value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  using Wide = unsigned __int128;
  // ceil(2^64 / 10^k) for k = 2, 4, 6.
  static constexpr uint64_t kScale[] = {static_cast<uint64_t>((Wide{1} << 64) / 100 + 1),
                                        static_cast<uint64_t>((Wide{1} << 64) / 10000 + 1),
                                        static_cast<uint64_t>((Wide{1} << 64) / 1000000 + 1)};
  uint64_t u = static_cast<uint64_t>(value);
  if (value < 0) {
    *p++ = '-';
    u = 0 - u;
  }
  if (u >= 100000000) return std::to_chars(p, p + 24, u).ptr;
  const auto n = static_cast<uint32_t>(u);
  if (n < 10) {
    *p++ = static_cast<char>('0' + n);
    return p;
  }
  if (n < 100) {
    std::memcpy(p, kPairs + 2 * n, 2);
    return p + 2;
  }
  // k digits after a lead of one (odd digit counts) or two.
  const int digits = n < 1000       ? 3
                     : n < 10000    ? 4
                     : n < 100000   ? 5
                     : n < 1000000  ? 6
                     : n < 10000000 ? 7
                                    : 8;
  const int pairs = (digits - 1) / 2;
  uint64_t f = static_cast<uint64_t>((Wide{n} * kScale[pairs - 1]) >> 32) + 1;
  const auto lead = static_cast<uint32_t>(f >> 32);
  if (digits % 2 == 1) {
    *p++ = static_cast<char>('0' + lead);
  } else {
    std::memcpy(p, kPairs + 2 * lead, 2);
    p += 2;
  }
  for (int i = 0; i < pairs; ++i) {
    f = (f & 0xFFFFFFFF) * 100;
    std::memcpy(p, kPairs + 2 * (f >> 32), 2);
    p += 2;
  }
  return p;
}

// An HP-GL command gathered in place before it goes to the port: its texts and numbers written
// straight into a buffer on the stack.
class CommandText {
 public:
  CommandText& operator<<(std::string_view text) {
    std::memcpy(end_, text.data(), text.size());
    end_ += text.size();
    return *this;
  }
  // DecimalText(floor(value)): a whole number below 10^16 in magnitude is written as its
  // integer's digits (zero of either sign as "0"); any other (NaN and the infinities, which
  // are errors, included) goes through DecimalText.
  CommandText& Floored(double value) {
    const double whole = std::floor(value);
    if (std::fabs(whole) < 1e16) {
      end_ = WriteWhole(end_, static_cast<int64_t>(whole));
    } else {
      end_ += WriteDecimalText(whole, end_);
    }
    return *this;
  }
  // DecimalText(value).
  CommandText& Decimal(double value) {
    end_ += WriteDecimalText(value, end_);
    return *this;
  }
  std::string_view Text() const {
    return std::string_view(text_, static_cast<size_t>(end_ - text_));
  }
  void Clear() { end_ = text_; }

 private:
  // Room for the longest command: its fixed texts and five numbers of kNumberTextCapacity.
  char text_[8 * kNumberTextCapacity];
  char* end_ = text_;
};

void SendBytes(Printer& printer, std::string_view bytes) {
  for (char b : bytes) PrinterSendByte(printer, static_cast<int16_t>(static_cast<uint8_t>(b)));
}

void SendLipsNumber(Printer& printer, double value) {
  LipsDigits digits;
  if (!EncodeLipsNumber(value, digits)) throw ProgramError{err::kOverflow};
  for (int k = digits.count; k >= 1; --k) PrinterSendByte(printer, digits.digit[k]);
}

void SendLipsByte(Printer& printer, char byte) {
  PrinterSendByte(printer, static_cast<int16_t>(static_cast<uint8_t>(byte)));
}

// LIPS: the numbers byte by byte as they are formed, so a number that overflows leaves the
// bytes of its command before it sent.
void SendLips(Printer& printer, PrimitiveKind kind, const PlotPoints& p) {
  switch (kind) {
    case PrimitiveKind::kLine:
      SendLipsByte(printer, kLipsLine);
      SendLipsNumber(printer, p[1]);
      SendLipsNumber(printer, p[2]);
      SendLipsNumber(printer, p[3] - p[1]);
      SendLipsNumber(printer, p[4] - p[2]);
      break;
    case PrimitiveKind::kCircle:
      SendLipsByte(printer, kLipsCircle);
      SendLipsNumber(printer, p[1]);
      SendLipsNumber(printer, p[2]);
      SendLipsNumber(printer, p[3]);
      break;
    case PrimitiveKind::kArc:
      SendBytes(printer, kLipsArc);
      for (int k = 1; k <= 5; ++k) SendLipsNumber(printer, p[k]);
      break;
    case PrimitiveKind::kTextBox:
      return;
  }
  SendLipsByte(printer, kLipsCommandEnd);
}

// NEC: each command formed whole, then handed to the port.
void SendNec(Printer& printer, PrimitiveKind kind, const PlotPoints& p) {
  // Every integer text of the points is formed first: a point that is not finite is an
  // overflow before anything is sent, whether or not the command carries it.
  for (int k = 1; k <= 5; ++k) {
    if (!std::isfinite(p[k])) throw ProgramError{err::kOverflow};
  }
  CommandText command;
  switch (kind) {
    case PrimitiveKind::kLine:
      command << "PU";
      command.Floored(p[1]) << ",";
      command.Floored(p[2]) << ";PD;PA";
      command.Floored(p[3]) << ",";
      command.Floored(p[4]) << ";";
      break;
    case PrimitiveKind::kCircle:
      command << "PU";
      command.Floored(p[1]) << ",";
      command.Floored(p[2]) << ";PD;CI";
      command.Floored(p[3]) << ";";
      break;
    case PrimitiveKind::kArc: {
      // The pen goes to the arc's start point, unrounded, then sweeps about the centre.
      const double xs = (std::cos(p[4] / kDegreesPerRadian) * p[3]) + p[1];
      const double ys = (std::sin(p[4] / kDegreesPerRadian) * p[3]) + p[2];
      command << "PU";
      command.Decimal(xs) << ",";
      command.Decimal(ys) << ";PD;AA";
      command.Floored(p[1]) << ",";
      command.Floored(p[2]) << ",";
      command.Floored(p[5]) << ";";
      break;
    }
    case PrimitiveKind::kTextBox:
      return;
  }
  SendText(printer, command.Text());
}

// A text reaches the paper as the four sides of its outline box, one square cell a character.
void SendTextBox(Printer& printer, const PlotPoints& p, int16_t& style, const std::string& text) {
  const TextOutline box =
      TextOutlineOf(p[1], p[2], p[3], p[4], CharacterCount(text), TextOutlineFor::kPrinter);
  const std::string empty;
  const double sides[4][4] = {{box.x1, box.y1, box.x3, box.y3},
                              {box.x3, box.y3, box.x5, box.y5},
                              {box.x5, box.y5, box.x7, box.y7},
                              {box.x1, box.y1, box.x7, box.y7}};
  for (const auto& s : sides) {
    PlotPoints side{0.0, s[0], s[1], s[2], s[3], 0.0};
    PrinterCommand(printer, PrimitiveKind::kLine, side, style, empty);
  }
}

// floor(value), quickly for the numbers of a drawing on paper (below 2^52 in magnitude).
double Floor(double value) {
  if (std::fabs(value) < 4503599627370496.0) {
    const auto whole = static_cast<double>(static_cast<int64_t>(value));
    return whole > value ? whole - 1.0 : whole;
  }
  return std::floor(value);
}

// A pen-down run written as it is read, point by point, each point on its floor: the commands
// gathered and handed to the port in pieces. A point that cannot be sent ends the run (its
// commands closed) and is error 6.
//   LIPS: the line command with the start point, then an offset from each point to the next;
//   before the command would pass kLipsLongestCommand, a new one from the last point.
//   NEC: "PU x,y;PD;", then with a second move "PR" and the moves, a new "PR" before the
//   command would pass kHpglLongestCommand, and ";PA;"; a run of one move ends "PA x,y;".
class RunWriter {
 public:
  explicit RunWriter(Printer& printer)
      : printer_(printer), lips_(printer.kind == PrinterKind::kLips) {}

  void Run(std::span<const double> xy) {
    size_t points = 0;
    bool bad = false;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
      const double x = Floor(xy[i]), y = Floor(xy[i + 1]);
      if (!Fits(x, y)) {
        bad = true;
        break;
      }
      if (points++ == 0) {
        Start(x, y);
      } else if (x != lastX_ || y != lastY_) {
        if (!Fits(x - lastX_, y - lastY_)) {
          bad = true;
          break;
        }
        Move(x, y);
      }
    }
    if (points >= 1) {
      End();
      Send();
    }
    if (bad) throw ProgramError{err::kOverflow};
  }

 private:
  // Room for the most written at once: a command's fixed text and four numbers.
  static constexpr size_t kPiece = 4 * kNumberTextCapacity + 16;

  bool Fits(double x, double y) const {
    if (lips_) return std::fabs(x) < 2147483648.0 && std::fabs(y) < 2147483648.0;
    return std::isfinite(x) && std::isfinite(y);
  }

  void Text(std::string_view text) {
    std::memcpy(end_, text.data(), text.size());
    end_ += text.size();
  }
  // A whole number (a floor) as HP-GL text.
  void Whole(double value) {
    if (std::fabs(value) < 1e16) {
      end_ = WriteWhole(end_, static_cast<int64_t>(value));
    } else {
      end_ += WriteDecimalText(value, end_);
    }
  }
  void Lips(double value) {
    LipsDigits digits;
    if (!EncodeLipsNumber(value, digits)) throw ProgramError{err::kOverflow};  // Fits said so
    for (int k = digits.count; k >= 1; --k) *end_++ = static_cast<char>(digits.digit[k]);
  }
  size_t Since(const char* at) const { return static_cast<size_t>(end_ - at); }
  // Room for a piece; what was gathered goes to the port (the stream is the same in pieces).
  void Room() {
    if (Since(bytes_) + kPiece > sizeof bytes_) Send();
  }
  void Send() {
    SendText(printer_, std::string_view(bytes_, Since(bytes_)));
    end_ = bytes_;
  }

  void Start(double x, double y) {
    startX_ = lastX_ = x;
    startY_ = lastY_ = y;
    if (lips_) {
      OpenLips();
      return;
    }
    Text("PU");
    Whole(x);
    Text(",");
    Whole(y);
    Text(";PD;");
  }
  void OpenLips() {
    const char* const at = end_;
    *end_++ = kLipsLine;
    Lips(lastX_);
    Lips(lastY_);
    command_ = Since(at);
  }

  void Move(double x, double y) {
    Room();
    if (lips_) {
      char* const at = end_;
      Lips(x - lastX_);
      Lips(y - lastY_);
      const size_t size = Since(at);
      if (moves_ > 0 && command_ + size + 1 > kLipsLongestCommand) {
        char offset[16];
        std::memcpy(offset, at, size);
        end_ = at;
        *end_++ = kLipsCommandEnd;
        OpenLips();
        std::memcpy(end_, offset, size);
        end_ += size;
      }
      command_ += size;
    } else if (moves_ == 0) {
      firstX_ = x;
      firstY_ = y;
    } else {
      if (moves_ == 1) {
        const char* const at = end_;
        Text("PR");
        Whole(firstX_ - startX_);
        Text(",");
        Whole(firstY_ - startY_);
        command_ = Since(at);
      }
      char* const at = end_;
      Text(",");
      Whole(x - lastX_);
      Text(",");
      Whole(y - lastY_);
      const size_t size = Since(at);
      if (command_ + size + 1 > kHpglLongestCommand) {
        // ",dx,dy" becomes ";PRdx,dy".
        std::memmove(at + 3, at + 1, size - 1);
        std::memcpy(at, ";PR", 3);
        end_ += 2;
        command_ = size + 1;
      } else {
        command_ += size;
      }
    }
    ++moves_;
    lastX_ = x;
    lastY_ = y;
  }

  void End() {
    Room();
    if (lips_) {
      if (moves_ == 0) {
        Lips(0);
        Lips(0);
      }
      *end_++ = kLipsCommandEnd;
    } else if (moves_ >= 2) {
      Text(";PA;");
    } else {
      Text("PA");
      Whole(moves_ == 1 ? firstX_ : startX_);
      Text(",");
      Whole(moves_ == 1 ? firstY_ : startY_);
      Text(";");
    }
  }

  Printer& printer_;
  bool lips_;
  char bytes_[4096];
  char* end_ = bytes_;
  size_t command_ = 0;  // the bytes of the command being written
  size_t moves_ = 0;
  double lastX_ = 0, lastY_ = 0;
  double startX_ = 0, startY_ = 0;  // the run's first point
  double firstX_ = 0, firstY_ = 0;  // NEC: the point of its first move
};

}  // namespace

void PrinterSendByte(Printer& printer, const int16_t& code) {
  const auto byte = static_cast<uint8_t>(code & 0xFF);
  if (!SendByteOnce(printer, byte)) SendRefusedByte(printer, byte);
}

void PrinterBeginJob(Printer& printer) {
  Console& console = printer.console;
  const uint16_t status = console.printerPort().Initialise();
  if (!PrinterUsable(status)) {
    printer.end = JobEnd::kNoPrinter;
    console.SetTextColour(colour::kGreen);
    console.MoveCursor(1, 1);
    console.WriteLine(kPrinterUnusableMessage);
    console.WriteLine("確認して何かキーを押して下さい。");
    std::string key;
    int16_t column = 0, row = 0;
    WaitKeyOrClick(console, key, column, row);
    throw ProgramEnd{};
  }
  if (printer.kind == PrinterKind::kLips) {
    SendBytes(printer, kLipsJobStart);
    SendBytes(printer, kLipsPlotArea);
    SendLipsNumber(printer, static_cast<double>(printer.paperWidth));
    SendLipsNumber(printer, static_cast<double>(printer.paperHeight));
    SendLipsByte(printer, kLipsCommandEnd);
  } else if (printer.kind == PrinterKind::kNec) {
    SendBytes(printer, kNecJobStart);
    CommandText area;
    area << kNecPlotArea;
    area.Floored(printer.paperWidth) << ",0,0,";
    area.Floored(printer.paperHeight) << ";";
    SendText(printer, area.Text());
  }
}

void PrinterEndJob(Printer& printer) {
  if (printer.kind == PrinterKind::kLips) {
    SendBytes(printer, kLipsJobEnd);
  } else if (printer.kind == PrinterKind::kNec) {
    SendBytes(printer, kNecJobEnd);
  }
}

void PrinterCommand(Printer& printer, PrimitiveKind kind, PlotPoints& points, int16_t& style,
                    const std::string& text) {
  if (printer.kind == PrinterKind::kNul) return;  // no printer: nothing is formed or sent
  if (kind == PrimitiveKind::kTextBox) {
    if (printer.kind == PrinterKind::kNec) {
      for (int k = 1; k <= 5; ++k) {
        if (!std::isfinite(points[k])) throw ProgramError{err::kOverflow};
      }
    }
    SendTextBox(printer, points, style, text);
  } else if (printer.kind == PrinterKind::kNec) {
    SendNec(printer, kind, points);
  } else {
    SendLips(printer, kind, points);
  }
}

void PrinterRun(Printer& printer, std::span<const double> xy) {
  if (printer.kind == PrinterKind::kNul) return;
  RunWriter(printer).Run(xy);
}

int16_t CharacterCount(std::string_view text) {
  int32_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(b)) {
      if (i + 1 >= text.size()) break;  // a lead byte at the very end is not counted
      ++i;
    }
    ++count;
  }
  if (count > 32767) throw ProgramError{err::kOverflow};
  return static_cast<int16_t>(count);
}

TextOutline TextOutlineOf(double x, double y, double height, double rotation, int16_t count,
                          TextOutlineFor use) {
  const double theta = rotation / kDegreesPerRadian;
  const double n = count;
  const bool plane = use == TextOutlineFor::kPlane;
  // The base line's run, its products in the order of the one it is worked out for.
  const double runX = plane ? std::cos(theta) * n * height : std::cos(theta) * height * n;
  const double runY = plane ? std::sin(theta) * n * height : std::sin(theta) * height * n;
  TextOutline box;
  box.x1 = x;
  box.y1 = y;
  box.x3 = std::cos(theta + kQuarterTurn) * height + x;
  box.y3 = std::sin(theta + kQuarterTurn) * height + y;
  box.x5 = runX + box.x3;
  box.y5 = runY + box.y3;
  box.x7 = runX + box.x1;
  box.y7 = runY + box.y1;
  if (plane) {
    for (double corner : {box.x3, box.y3, box.x5, box.y5, box.x7, box.y7}) Finite(corner);
  }
  return box;
}

}  // namespace mz
