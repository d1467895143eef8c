#include "console/helpers.hpp"

#include <cstring>

#include "console/text_colours.hpp"
#include "platform/errors.hpp"

namespace mz {

namespace {

constexpr int kMessageColumn = 2;
constexpr int kMessageWidth = 70;

// Driver requests of the pointing device.
constexpr int16_t kResetAndDetect = 0;
constexpr int16_t kShow = 1;
constexpr int16_t kHide = 2;
constexpr int16_t kRightPresses = 3;
constexpr int16_t kLeftPresses = 4;
constexpr int16_t kHorizontalRange = 7;
constexpr int16_t kVerticalRange = 8;

// Directory entries, hidden and system files as well as ordinary ones.
constexpr uint8_t kListingMask = kAttrHidden | kAttrSystem | kAttrDirectory;

Console::PointerRegisters Request(Console& console, int16_t request, int16_t b = 0, int16_t c = 0,
                                  int16_t d = 0) {
  return console.PointerDriver({request, b, c, d});
}

void RequirePointer(Console& console, PointerFlags& flags) {
  if (!PointerPresent(console, flags)) throw ProgramError{err::kDeviceUnavailable};
}

// Text cell of a pixel: (v + cellSize - 1) div cellSize, at least 1.
int16_t CellOf(int pixel, int cellSize) {
  // Rounds up: with 8-pixel cells, pixel 8 gives 15 / 8 = 1 and pixel 9 gives 16 / 8 = 2. Pixel 0
  // gives 0, which the next line raises to 1.
  int cell = (pixel + cellSize - 1) / cellSize;
  return static_cast<int16_t>(cell < 1 ? 1 : cell);
}

}  // namespace

void ShowMessageLine(Console& console, int colour, std::string_view text) {
  console.SetTextColour(colour);
  console.MoveCursor(kMessageRow, kMessageColumn);
  std::string line(text);
  // Longer text is written whole, not cut; the test also keeps the unsigned subtraction from
  // wrapping round.
  if (line.size() < static_cast<size_t>(kMessageWidth))
    line.append(kMessageWidth - line.size(), ' ');
  console.WriteText(line);
}

// Polls until something arrives, calling Idle after each empty pass. Without a left press column
// and row keep their old values, so callers must check key before using them.
void WaitKeyOrClick(Console& console, std::string& key, int16_t& column, int16_t& row) {
  for (;;) {
    key = console.ReadKey();
    if (Request(console, kRightPresses).b != 0) {
      key = kRightClickKey;
      return;
    }
    Console::PointerRegisters left = Request(console, kLeftPresses);
    // A left press replaces a key read in the same pass. Pixel (17, 33) becomes column 24 / 8 = 3
    // and row 48 / 16 = 3.
    if (left.b != 0) {
      column = CellOf(left.c, 8);
      row = CellOf(left.d, 16);
      key = kLeftClickKey;
    }
    if (!key.empty()) return;
    console.Idle();
  }
}

bool PointerPresent(Console& console, PointerFlags& flags) {
  if (flags.detected) return true;
  // Only success is remembered: without a device, each call sends the request again.
  flags.detected = Request(console, kResetAndDetect).a != 0;
  return flags.detected;
}

void ResetPointer(Console& console, PointerFlags& flags) {
  RequirePointer(console, flags);
  Request(console, kResetAndDetect);
}

void HidePointer(Console& console, PointerFlags& flags) {
  RequirePointer(console, flags);
  // The flag keeps a repeated hide from reaching the driver; ShowPointer does the same for shows.
  if (flags.visible) {
    Request(console, kHide);
    flags.visible = false;
  }
}

void ShowPointer(Console& console, PointerFlags& flags) {
  RequirePointer(console, flags);
  if (!flags.visible) {
    Request(console, kShow);
    flags.visible = true;
  }
}

void SetPointerRange(Console& console, PointerFlags& flags, int16_t top, int16_t left,
                     int16_t bottom, int16_t right) {
  RequirePointer(console, flags);
  // The driver takes one axis at a time, so the corners are regrouped into left to right and top
  // to bottom.
  Request(console, kHorizontalRange, 0, left, right);
  Request(console, kVerticalRange, 0, top, bottom);
}

void InitPointer(Console& console, PointerFlags& flags, bool& present) {
  present = PointerPresent(console, flags);
  if (present) {
    ResetPointer(console, flags);
    HidePointer(console, flags);
    // The limits agree with CellOf: 640 gives column 647 / 8 = 80 and 400 gives row 415 / 16 = 25.
    SetPointerRange(console, flags, 1, 1, 400, 640);
    ShowPointer(console, flags);
  }
}

void CheckListing(Console& console, std::string_view pattern, int row) {
  console.SetTextWindow(row, row);
  console.SetTextColour(colour::kBlack);
  bool found = false;
  try {
    // Each name written scrolls the one-row window blank again, so the first name leaves the
    // screen as every name of the folder would, at the cost of one entry however large it is.
    DirEntry entry;
    if (console.dos().FirstEntry(pattern, kListingMask, entry)) {
      found = true;
      console.WriteLine(entry.name);
    }
  } catch (const ProgramError& e) {
    // A directory that cannot be reached lists nothing, like an empty match.
    if (e.number != err::kPathNotFound && e.number != err::kFileNotFound) throw;
  }
  // A failure leaves the narrowed window to the error handler, which restores the screen.
  if (!found) throw ProgramError{err::kFileNotFound};
  console.ResetTextWindow();
  console.SetTextColour(colour::kWhite);
}

void PrepareJobScreen(Console& console) {
  console.SelectScreen(ScreenVariant::kJob);
  console.ClearScreen();
}

namespace {

// The body of a number field (sign, digits, commas: at most 27 bytes) written backwards ending
// at end; its first byte.
char* WriteNumberBody(int64_t value, bool grouped, char* end) {
  char* p = end;
  // Negating in unsigned arithmetic also covers the lowest int64_t, whose magnitude has no signed
  // counterpart.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  if (grouped) {
    // Three digits at a time, a comma between the groups; the first group without zeros in front.
    for (;;) {
      // For 1005 the first group is 5 with 1 left over, so 5, 0, 0 and a comma are written; the
      // next group, 1, ends the loop: "1,005".
      const auto group = static_cast<unsigned>(magnitude % 1000);
      magnitude /= 1000;
      *--p = static_cast<char>('0' + group % 10);
      if (magnitude == 0 && group < 10) break;
      *--p = static_cast<char>('0' + group / 10 % 10);
      if (magnitude == 0 && group < 100) break;
      *--p = static_cast<char>('0' + group / 100);
      if (magnitude == 0) break;
      *--p = ',';
    }
  } else {
    // Runs at least once, so zero still yields a digit.
    do {
      *--p = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
  }
  if (value < 0) *--p = '-';
  return p;
}

// At most 20 digits, 6 commas and a sign; the assertion keeps one more byte for the "%" of
// WriteNumberField.
constexpr int kNumberBodyMax = 27;
static_assert(kNumberFieldCapacity > kNumberBodyMax);

}  // namespace

// width must not exceed kNumberFieldCapacity, since the padding fills the local buffer. The value
// 42 in width 4 gives two blanks and "42"; 12345 in width 3 gives "%12345". No terminating zero is
// written, so callers need the returned length.
size_t WriteNumberField(int64_t value, int width, bool grouped, char* out) {
  // Written backwards at the end of the buffer, then moved to its start.
  char buffer[kNumberFieldCapacity];
  char* const end = buffer + sizeof buffer;
  char* p = WriteNumberBody(value, grouped, end);
  if (end - p > width) {
    *--p = '%';
  } else {
    while (end - p < width) *--p = ' ';
  }
  const auto size = static_cast<size_t>(end - p);
  std::memcpy(out, p, size);
  return size;
}

std::string FormatNumberField(int64_t value, int width, bool grouped) {
  if (width <= static_cast<int>(kNumberFieldCapacity)) {
    char text[kNumberFieldCapacity];
    return std::string(text, WriteNumberField(value, width, grouped, text));
  }
  // Here width exceeds the longest possible body, so the number fits and the count of blanks
  // cannot go negative.
  char body[kNumberBodyMax];
  char* const end = body + sizeof body;
  const char* p = WriteNumberBody(value, grouped, end);
  const auto size = static_cast<size_t>(end - p);
  return std::string(static_cast<size_t>(width) - size, ' ').append(p, size);
}

}  // namespace mz
