#include "printer/printer.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "console/helpers.hpp"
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
    ShowMessageLine(console, 4, "プリンターの準備が出来ていません。確認して ANY KEY ");
    std::string key;
    int16_t column = 0, row = 0;
    WaitKeyOrClick(console, key, column, row);
    ShowMessageLine(console, 7, "");
    if (key == "\x1a" || key == "\x1b") throw ProgramEnd{};  // the job stays open
    console.SetTextWindow(windowTop, windowBottom);
  }
}

// The bytes of `text` as PrinterSendByte sends them, handed to the port whole up to a refused
// byte, which goes the way of PrinterSendByte.
void SendPiece(Printer& printer, PrinterPort& port, std::string_view text) {
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  size_t done = 0;
  while (done < text.size()) {
    done += port.OutputBytes(data + done, text.size() - done);
    if (done < text.size()) SendRefusedByte(printer, data[done++]);
  }
}

// The bytes of the pieces one after the other, as PrinterSendByte sends them: gathered into one
// command text first when they fit.
void SendText(Printer& printer, std::initializer_list<std::string_view> pieces) {
  PrinterPort& port = printer.console.printerPort();
  char command[256];
  size_t size = 0;
  for (std::string_view piece : pieces) {
    if (piece.size() > sizeof command - size) {
      for (std::string_view p : pieces) SendPiece(printer, port, p);
      return;
    }
    std::memcpy(command + size, piece.data(), piece.size());
    size += piece.size();
  }
  SendPiece(printer, port, std::string_view(command, size));
}

// DecimalText(std::floor(value)), kept in `digits` where it can be: an integral value below
// 10^16 in magnitude is written as its integer's digits (zero of either sign as "0"); any other
// value (NaN and the infinities included, which are errors) goes through DecimalText.
class FlooredText {
 public:
  explicit FlooredText(double value) {
    const double whole = std::floor(value);
    if (std::fabs(whole) < 1e16) {
      const auto integer = static_cast<int64_t>(whole);
      size_ = static_cast<size_t>(std::to_chars(digits_, digits_ + sizeof digits_, integer).ptr -
                                  digits_);
    } else {
      slow_ = DecimalText(whole);
    }
  }
  std::string_view Text() const {
    return slow_.empty() ? std::string_view(digits_, size_) : std::string_view(slow_);
  }

 private:
  char digits_[24] = {};
  size_t size_ = 0;
  std::string slow_;
};

void SendBytes(Printer& printer, std::initializer_list<int16_t> bytes) {
  for (int16_t b : bytes) PrinterSendByte(printer, b);
}

void SendLipsNumber(Printer& printer, double value) {
  LipsDigits digits;
  EncodeLipsNumber(value, digits);
  for (int k = digits.count; k >= 1; --k) PrinterSendByte(printer, digits.digit[k]);
}

// `nec`: the printer is "NEC", otherwise "LIPS".
void SendLine(Printer& printer, bool nec, const PlotPoints& p, const std::string_view (&i)[6]) {
  if (!nec) {
    SendBytes(printer, {0x31});
    SendLipsNumber(printer, p[1]);
    SendLipsNumber(printer, p[2]);
    SendLipsNumber(printer, p[3] - p[1]);
    SendLipsNumber(printer, p[4] - p[2]);
    SendBytes(printer, {0x1E});
  } else {
    SendText(printer, {"PU", i[1], ",", i[2], ";PD;PA", i[3], ",", i[4], ";"});
  }
}

void SendCircle(Printer& printer, bool nec, const PlotPoints& p, const std::string_view (&i)[6]) {
  if (!nec) {
    SendBytes(printer, {0x35});
    SendLipsNumber(printer, p[1]);
    SendLipsNumber(printer, p[2]);
    SendLipsNumber(printer, p[3]);
    SendBytes(printer, {0x1E});
  } else {
    SendText(printer, {"PU", i[1], ",", i[2], ";PD;CI", i[3], ";"});
  }
}

void SendArc(Printer& printer, bool nec, const PlotPoints& p, const std::string_view (&i)[6]) {
  if (!nec) {
    SendBytes(printer, {0x7D, 0x36, 0x30});
    for (int k = 1; k <= 5; ++k) SendLipsNumber(printer, p[k]);
    SendBytes(printer, {0x1E});
  } else {
    // The pen goes to the arc's start point, unrounded, then sweeps about the centre.
    const double xs = (std::cos(p[4] / kDegreesPerRadian) * p[3]) + p[1];
    const double ys = (std::sin(p[4] / kDegreesPerRadian) * p[3]) + p[2];
    const std::string x = DecimalText(xs);
    const std::string y = DecimalText(ys);
    SendText(printer, {"PU", x, ",", y, ";PD;AA", i[1], ",", i[2], ",", i[5], ";"});
  }
}

// A text reaches the paper as the four sides of its outline box, one square cell a character.
void SendTextBox(Printer& printer, const PlotPoints& p, int16_t& style, const std::string& text) {
  const double theta = p[4] / kDegreesPerRadian;
  const double h = p[3];
  const double n = CharacterCount(text);
  const double x1 = p[1], y1 = p[2];
  const double x3 = (std::cos(theta + kQuarterTurn) * h) + p[1];
  const double y3 = (std::sin(theta + kQuarterTurn) * h) + p[2];
  const double x5 = ((std::cos(theta) * h) * n) + x3;
  const double y5 = ((std::sin(theta) * h) * n) + y3;
  const double x7 = ((std::cos(theta) * h) * n) + x1;
  const double y7 = ((std::sin(theta) * h) * n) + y1;
  const std::string empty;
  const double sides[4][4] = {
      {x1, y1, x3, y3}, {x3, y3, x5, y5}, {x5, y5, x7, y7}, {x1, y1, x7, y7}};
  for (const auto& s : sides) {
    PlotPoints side{0.0, s[0], s[1], s[2], s[3], 0.0};
    PrinterCommand(printer, kKindLine, side, style, empty);
  }
}

}  // namespace

void PrinterSendByte(Printer& printer, const int16_t& code) {
  const auto byte = static_cast<uint8_t>(code & 0xFF);
  if (!SendByteOnce(printer, byte)) SendRefusedByte(printer, byte);
}

void PrinterBeginJob(Printer& printer) {
  Console& console = printer.console;
  const uint16_t status = console.printerPort().Initialise();
  if (!PrinterUsable(status)) {
    console.SetTextColour(2);
    console.MoveCursor(1, 1);
    console.WriteLine("プリンターが使用できませんので、プログラムを終了します。");
    console.WriteLine("確認して何かキーを押して下さい。");
    std::string key;
    int16_t column = 0, row = 0;
    WaitKeyOrClick(console, key, column, row);
    throw ProgramEnd{};
  }
  if (printer.kind == "LIPS") {
    SendBytes(printer, {0x1B, 0x63, 0x1B, 0x3C, 0x1B, 0x5B, 0x26, 0x7D, 0x20, 0x40, 0x21, 0x1E,
                        0x23, 0x1E, 0x21, 0x30, 0x22, 0x31, 0x1E, 0x24, 0x1E, 0x28, 0x30, 0x30});
    SendLipsNumber(printer, static_cast<double>(printer.paperWidth));
    SendLipsNumber(printer, static_cast<double>(printer.paperHeight));
    SendBytes(printer, {0x1E});
  } else if (printer.kind == "NEC") {
    SendBytes(printer, {0x1B, 0x63, 0x31, 0x1C, 0x64, 0x32, 0x34, 0x30, 0x2E, 0x1C, 0x66, 0x4C,
                        0x43, 0x30, 0x2E, 0x1C, 0x59});
    SendText(printer, {"IN;IP;SC" + std::to_string(printer.paperWidth) + ",0,0," +
                       std::to_string(printer.paperHeight) + ";"});
  }
}

void PrinterEndJob(Printer& printer) {
  if (printer.kind == "LIPS") {
    SendBytes(printer, {0x25, 0x1E, 0x7D, 0x70, 0x1E, 0x0C, 0x0D});
  } else if (printer.kind == "NEC") {
    SendBytes(printer, {0x1C, 0x5A, 0x0C, 0x0D, 0x1B, 0x63, 0x31});
  }
}

void EncodeLipsNumber(const double& value, LipsDigits& digits) {
  const double whole = std::floor(value);
  // The floor must fit a 32-bit integer; NaN fails the test as well.
  if (!(std::fabs(whole) < 2147483648.0)) throw ProgramError{err::kOverflow};
  int64_t m = static_cast<int64_t>(std::fabs(whole));
  digits.digit.fill(0);
  digits.digit[1] = static_cast<int16_t>(m % 16);
  m = (m - digits.digit[1]) / 16;
  for (int k = 2; k <= 5; ++k) {
    digits.digit[k] = static_cast<int16_t>(m % 64);
    m = (m - digits.digit[k]) / 64;
  }
  digits.count = 1;
  for (int k = 5; k >= 1; --k) {
    if (digits.digit[k] > 0) {
      digits.count = static_cast<int16_t>(k);
      break;
    }
  }
  // The low digit carries the sign and marks the end of the number.
  digits.digit[1] = static_cast<int16_t>(digits.digit[1] + 0x20 + (value >= 0 ? 0x10 : 0));
  for (int k = 2; k <= digits.count; ++k)
    digits.digit[k] = static_cast<int16_t>(digits.digit[k] + 0x40);
}

void PrinterCommand(Printer& printer, const std::string& kind, PlotPoints& points, int16_t& style,
                    const std::string& text) {
  const bool nec = printer.kind == "NEC";
  if (!nec && printer.kind != "LIPS") return;  // no printer: nothing is formed or sent
  // The integer texts are HP-GL's; LIPS sends the compact numbers instead.
  std::optional<FlooredText> floored[6];
  std::string_view integers[6];
  if (nec) {
    for (int k = 1; k <= 5; ++k) integers[k] = floored[k].emplace(points[k]).Text();
  }
  if (kind == kKindLine) {
    SendLine(printer, nec, points, integers);
  } else if (kind == kKindCircle) {
    SendCircle(printer, nec, points, integers);
  } else if (kind == kKindArc) {
    SendArc(printer, nec, points, integers);
  } else if (kind == kKindText) {
    SendTextBox(printer, points, style, text);
  }
}

void PrinterPolyline(Printer& printer, std::span<const double> xy) {
  const bool nec = printer.kind == "NEC";
  if (!nec && printer.kind != "LIPS") return;
  if (!nec) {
    for (size_t i = 0; i + 3 < xy.size(); i += 2) {
      const PlotPoints points{0.0, xy[i], xy[i + 1], xy[i + 2], xy[i + 3], 0.0};
      SendLine(printer, false, points, {});
    }
    return;
  }
  // HP-GL: each line "PU<start>;PD;PA<end>;" starts where the one before it ended, so each
  // point's text "x,y" is formed once. The commands are gathered and handed to the port in
  // pieces; what was gathered before a number that cannot be written is sent before its error.
  PrinterPort& port = printer.console.printerPort();
  constexpr size_t kPointRoom = 2 * 64 + 1;  // "x,y": floored numbers are at most 24 bytes
  char buffer[4096];
  size_t size = 0;
  char points[2][kPointRoom];
  size_t pointSizes[2] = {0, 0};
  const auto form = [&](double x, double y, int slot) {
    try {
      const FlooredText fx(x), fy(y);
      const std::string_view tx = fx.Text(), ty = fy.Text();
      char* point = points[slot];
      std::memcpy(point, tx.data(), tx.size());
      point[tx.size()] = ',';
      std::memcpy(point + tx.size() + 1, ty.data(), ty.size());
      pointSizes[slot] = tx.size() + 1 + ty.size();
    } catch (...) {
      SendPiece(printer, port, std::string_view(buffer, size));
      throw;
    }
  };
  const auto append = [&](std::string_view piece) {
    std::memcpy(buffer + size, piece.data(), piece.size());
    size += piece.size();
  };
  if (xy.size() >= 4) form(xy[0], xy[1], 0);
  for (size_t i = 0; i + 3 < xy.size(); i += 2) {
    const int from = static_cast<int>((i / 2) % 2), to = 1 - from;
    form(xy[i + 2], xy[i + 3], to);
    if (sizeof buffer - size < 2 * kPointRoom + 16) {
      SendPiece(printer, port, std::string_view(buffer, size));
      size = 0;
    }
    append("PU");
    append(std::string_view(points[from], pointSizes[from]));
    append(";PD;PA");
    append(std::string_view(points[to], pointSizes[to]));
    append(";");
  }
  SendPiece(printer, port, std::string_view(buffer, size));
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

}  // namespace mz
