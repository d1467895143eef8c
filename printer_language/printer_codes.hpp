// The printer languages as bytes: the job start and end of each kind, the LIPS command bytes,
// the compact LIPS numbers both ways and the whole degrees of a LIPS arc. Header only, standard
// library only: the printer layer writes streams with it, the plotter reads them.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mz {

// LIPS: vector commands in compact numbers, each ended by RS (1Eh).
// The job start: ESC c, ESC < and ESC [ & } reset the printer and take it into its vector
// commands; then the fixed set-up commands of every job, each ended by RS.
inline constexpr std::string_view kLipsJobStart =
    "\x1b\x63\x1b\x3c\x1b\x5b\x26\x7d"
    "\x20\x40\x21\x1e\x23\x1e\x21\x30\x22\x31\x1e\x24\x1e";
// Opens the plot area: the paper width and height follow as LIPS numbers, then kLipsCommandEnd.
inline constexpr std::string_view kLipsPlotArea = "\x28\x30\x30";
// Ends a LIPS command.
inline constexpr char kLipsCommandEnd = '\x1e';
// The most bytes of one LIPS command, its RS included: a run of lines longer than this goes as
// several commands, and a reader looks no further for a command's end.
inline constexpr size_t kLipsLongestCommand = 256;
// A line: the start point, then the end point as its offsets from the start. A run of lines
// (ENTITIES=ALL) is one command: the start point, then each further point as its offsets from
// the point before it.
inline constexpr char kLipsLine = '\x31';
// A full circle: the centre and the radius.
inline constexpr char kLipsCircle = '\x35';
// An arc: the centre, the radius, the start angle and the sweep in whole degrees.
inline constexpr std::string_view kLipsArc = "\x7d\x36\x30";
// The job end: two closing commands, then FF and CR put out the page.
inline constexpr std::string_view kLipsJobEnd = "\x25\x1e\x7d\x70\x1e\x0c\x0d";

// NEC: after its job start the printer takes HP-GL commands in plain text.
// The job start: ESC c 1 resets the printer, FS d240. and FS fLC0. set it up, FS Y switches it
// to HP-GL.
inline constexpr std::string_view kNecJobStart =
    "\x1b\x63\x31\x1c\x64\x32\x34\x30\x2e\x1c\x66\x4c\x43\x30\x2e\x1c\x59";
// Initialises HP-GL and opens the plot area: "W,0,0,H;" follows (paper units).
inline constexpr std::string_view kNecPlotArea = "IN;IP;SC";
// The most bytes of one HP-GL command, its ';' included: a run of relative moves (PR, of
// ENTITIES=ALL) longer than this goes as several commands, and a reader looks no further for a
// command's end.
inline constexpr size_t kHpglLongestCommand = 256;
// The job end: FS Z ends the HP-GL part, FF and CR put out the page, ESC c 1 resets the
// printer.
inline constexpr std::string_view kNecJobEnd = "\x1c\x5a\x0c\x0d\x1b\x63\x31";

// Both job starts begin with ESC, the byte a reader of a stream looks for to find a job.
inline constexpr char kJobStartLead = '\x1b';
static_assert(kLipsJobStart[0] == kJobStartLead && kNecJobStart[0] == kJobStartLead);

// The compact number of floor(value): a sign and up to five digits, elements 1 to count of
// `digit` (1 the least significant, with the sign), sent from digit[count] down to digit[1].
struct LipsDigits {
  std::array<int16_t, 6> digit{};  // elements 1..5
  int16_t count = 1;
};

// floor(value) as LIPS digits: a low digit of 4 bits (30h-3Fh for a number of 0 or more,
// 20h-2Fh for a negative one), which marks the end of the number, and up to four higher digits
// of 6 bits (40h-7Fh); magnitudes keep their low 28 bits. False, the digits left as they were,
// when the floor is beyond 32 bits or value is NaN: the printer layer's error 6.
[[nodiscard]] inline bool EncodeLipsNumber(const double& value, LipsDigits& digits) {
  const double whole = std::floor(value);
  if (!(std::fabs(whole) < 2147483648.0)) return false;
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
  digits.digit[1] = static_cast<int16_t>(digits.digit[1] + 0x20 + (value >= 0 ? 0x10 : 0));
  for (int k = 2; k <= digits.count; ++k) {
    digits.digit[k] = static_cast<int16_t>(digits.digit[k] + 0x40);
  }
  return true;
}

enum class LipsRead : uint8_t {
  kOk,     // a whole number was read
  kShort,  // the bytes end inside the number
  kBad,    // a byte that is no digit, or more than four high digits
};

// The compact number that starts at bytes[pos]: up to four high digits 40h-7Fh, then the low
// digit with the sign, 30h-3Fh for zero and above, 20h-2Fh below zero (20h alone is -0). On
// kOk, value is the number and pos is past it.
inline LipsRead DecodeLipsNumber(std::string_view bytes, size_t& pos, double& value) {
  int64_t m = 0;
  int high = 0;
  while (pos < bytes.size()) {
    const auto b = static_cast<uint8_t>(bytes[pos]);
    if (b >= 0x40 && b <= 0x7F) {
      if (++high > 4) return LipsRead::kBad;
      m = m * 64 + (b - 0x40);
      ++pos;
      continue;
    }
    if (b >= 0x20 && b <= 0x3F) {
      m = m * 16 + (b & 0x0F);
      value = b < 0x30 ? -static_cast<double>(m) : static_cast<double>(m);
      ++pos;
      return LipsRead::kOk;
    }
    return LipsRead::kBad;
  }
  return LipsRead::kShort;
}

// The whole degrees of an arc that one LIPS arc command draws: the encoder floors the command's
// start angle and sweep, so of an arc from `first` to `last` degrees (counter-clockwise) the
// command draws exactly the part from ceil(first) to floor(last), an angle within `slack` of a
// whole degree counted as on it. What lies outside that part is the sender's to draw otherwise.
struct LipsArcPart {
  double from = 0;  // whole degrees
  double to = 0;

  // Less than one whole degree: no arc command.
  bool Empty() const { return to - from < 1.0; }
  // The command's start angle: from, brought into (-180, 180].
  double Start() const {
    double start = std::fmod(from, 360.0);
    if (start > 180.0) start -= 360.0;
    if (start <= -180.0) start += 360.0;
    return start;
  }
  double Sweep() const { return to - from; }
};

inline LipsArcPart LipsArcPartOf(double first, double last, double slack) {
  return {std::ceil(first - slack), std::floor(last + slack)};
}

}  // namespace mz
