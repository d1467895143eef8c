/*
 * Lets the user walk through drives and directories on the text screen and pick a file. Each round
 * of the main loop reads the directory, sorts directories and files apart, joins them after the
 * drives into one list of lines, and waits for a choice. The chosen line number is mapped back by
 * its place in that list, so the order drives, directories, files must be the same where lines are
 * built and where they are decoded. The directory text ends in a separator, as patterns and names
 * are appended straight to it.
 */
#include "console/file_selector.hpp"

#include <cstdio>

#include "console/file_selector_internal.hpp"
#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "platform/errors.hpp"
#include "platform/sjis.hpp"

namespace mz {
namespace selector {
namespace {

const std::string kParentName = "親";

// Blanks to fill text up to width bytes; a text wider than that is an invalid argument, as a
// negative count of blanks is.
std::string Blanks(int width, size_t used) {
  // Tested before the subtraction, which is unsigned and would wrap to a huge count.
  if (used > static_cast<size_t>(width)) throw ProgramError{err::kInvalidArgument};
  return std::string(static_cast<size_t>(width) - used, ' ');
}

// Exactly `columns` columns: blank-padded, or cut without leaving half a double-byte character.
std::string FitColumns(std::string text, size_t columns) {
  if (text.size() > columns) {
    size_t i = 0;
    while (i < columns) {
      // Steps over whole characters: three double-byte ones cut to 5 columns stop at 4 bytes, and
      // the resize below adds a blank for the fifth.
      size_t step = IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
      if (i + step > columns) break;
      i += step;
    }
    text.resize(i);
  }
  text.resize(columns, ' ');
  return text;
}

// Shell sort with halving gaps; each gap repeats its passes while they exchange, a later pass
// ending at the last exchange of the one before less the gap.
template <typename Greater, typename Exchange>
void ShellSort(int n, Greater greater, Exchange exchange) {
  for (int gap = n / 2; gap > 0; gap /= 2) {
    int limit = n - gap;
    for (;;) {
      int last = 0;
      for (int i = 1; i <= limit; ++i) {
        if (greater(i - 1, i - 1 + gap)) {
          exchange(i - 1, i - 1 + gap);
          last = i;
        }
      }
      if (last == 0) break;
      // Pairs after the last exchange are already in order. With n = 5 and gap 2 the first pass
      // takes i = 1 to 3; an exchange at 3 leaves only i = 1 for the next. A limit of zero or less
      // gives an empty pass, which ends this gap.
      limit = last - gap;
    }
  }
}

// Compares bytes as unsigned values, so names starting with a double-byte character come after
// ASCII ones. Equal texts are not greater, without which the sort's passes would not end.
bool ByteGreater(std::string_view a, std::string_view b) { return a.compare(b) > 0; }

void WriteStatusLine(Console& console, std::string_view directory) {
  console.SetTextColour(colour::kWhite);
  console.MoveCursor(kStatusRow, 1);
  console.WriteText("現在のディレクトリー = ");
  console.WriteText(directory);
  // The padding wipes what a longer path left on the row; a path over the limit throws.
  console.WriteText(Blanks(kMaxDirectoryBytes, directory.size()));
}

// Blanks rows 1 to 21 (the list and the row below it); the text window stays whole.
void ClearListRows(Console& console) {
  const std::string blankRow(80, ' ');
  console.SetTextColour(colour::kWhite);
  for (int row = 1; row < kStatusRow; ++row) {
    console.MoveCursor(row, 1);
    console.WriteText(blankRow);
  }
}

}  // namespace

std::string FindEntry(Dos& dos, std::string_view pattern, FindState& state, int next,
                      uint8_t attributes) {
  DirEntry entry;
  bool found = next == 0 ? dos.FindFirst(pattern, attributes, state.search, entry)
                         : dos.FindNext(state.search, entry);
  // A failed search clears the entry, so callers that look at its attribute or date do not see the
  // one before. The empty name marks the end.
  state.entry = found ? entry : DirEntry{};
  if (!found) return {};
  return state.entry.name.substr(0, 13);
}

std::vector<std::string> ListDrives(Dos& dos, int capacity) {
  std::vector<std::string> drives;
  for (int n = 1; n <= 26 && static_cast<int>(drives.size()) < capacity; ++n) {
    if (dos.DriveExists(n)) drives.push_back(std::string(1, static_cast<char>(64 + n)) + ":");
  }
  return drives;
}

std::vector<std::string> ListDirectories(Console& console, std::string_view directory,
                                         int capacity) {
  const std::string pattern = std::string(directory) + "*.*";
  CheckListing(console, pattern, 25);

  std::vector<std::string> list;
  FindState state;
  std::string name = FindEntry(console.dos(), pattern, state, 0, kDirectoryMask);
  // The first entry is handled apart from the loop: in a subdirectory it is the directory's own
  // "." and is dropped, while ".." comes later and gets the parent label.
  if (state.entry.attribute == kAttrDirectory && name != ".") list.push_back(name);
  // Counts entries looked at, not those kept, so skipped ones use up capacity too.
  for (int seen = 1; seen < capacity; ++seen) {
    name = FindEntry(console.dos(), pattern, state, 1, kDirectoryMask);
    if (name.empty()) break;
    if (state.entry.attribute != kAttrDirectory) continue;
    list.push_back(name == ".." ? kParentName : name);
  }
  return list;
}

// Unpacks a DOS date: seven bits of years since 1980, four of month, five of day. The month
// straddles the two bytes: 1B45h has high 27 and low 69, giving year 93, month 8 + 2 = 10 and day
// 5, shown as "93/10/ 5".
std::string DateText(uint16_t date) {
  const int high = date >> 8, low = date & 0xFF;
  const int year = (high / 2 + 80) % 100;  // the last two digits of the decimal text
  const int month = (high % 2) * 8 + low / 32;
  const int day = low % 32;
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%2d/%2d", year, month, day);
  return text;
}

std::vector<FileItem> ListFiles(Dos& dos, std::string_view directory, std::string_view extension,
                                int capacity) {
  const std::string pattern = std::string(directory) + "*." + std::string(extension);
  std::vector<FileItem> files;
  FindState state;
  for (int n = 0; n < capacity; ++n) {
    // The loop counter doubles as the flag for FindEntry: 0 starts the search, later values
    // continue it.
    std::string name = FindEntry(dos, pattern, state, n, 0);
    if (name.empty()) break;
    files.push_back({name.substr(0, name.find('.')), DateText(state.entry.date)});
  }
  return files;
}

void SortFiles(std::vector<FileItem>& files) {
  ShellSort(
      static_cast<int>(files.size()),
      [&](int a, int b) { return ByteGreater(files[a].name, files[b].name); },
      [&](int a, int b) { std::swap(files[a], files[b]); });
}

std::vector<std::string> DisplayLines(const std::vector<std::string>& drives,
                                      const std::vector<std::string>& directories,
                                      const std::vector<FileItem>& files) {
  // Built in order, so a long name before the 201st line reports its error first.
  std::vector<std::string> lines;
  auto add = [&](std::string text) {
    if (lines.size() == kMaxDisplayLines) throw ProgramError{err::kIndexOutOfRange};
    lines.push_back(FitColumns(std::move(text), kLineColumns));
  };
  for (const std::string& d : drives) add("<< " + d + " >>            ドライブ");
  for (const std::string& d : directories) {
    // FindEntry lets 13 bytes through, but a directory name of more than 12 throws here.
    add("<" + d + Blanks(12, d.size()) + ">      ディレクトリー");
  }
  for (const FileItem& f : files) add(f.name + Blanks(17, f.name.size()) + f.date);
  return lines;
}

// Returns the chosen line, counted from 1, or 0 on cancel. The window's first line is top and the
// bar's screen row is cur, so the bar is on line top + cur - 1.
int PickLine(Console& console, const std::vector<std::string>& lines) {
  const int count = static_cast<int>(lines.size());
  const int visible = count < kVisibleLines ? count : kVisibleLines;
  auto line = [&](int index) -> const std::string& {
    static const std::string kNone;
    return index >= 1 && index <= count ? lines[index - 1] : kNone;
  };
  int top = 1, cur = 1;
  auto redrawWindow = [&] {
    console.SetTextColour(colour::kWhite);
    console.MoveCursor(1, 1);
    for (int i = top; i < top + visible; ++i) console.WriteLine(line(i));
  };
  auto drawLine = [&](int index, int colour) {
    console.SetTextColour(colour);
    console.MoveCursor(cur, 1);
    console.WriteText(line(index));
  };

  redrawWindow();
  for (;;) {
    // Drops keys that came in during drawing, so a held key does not run on after its release.
    console.DiscardKeys();
    const int index = top + cur - 1;
    drawLine(index, colour::kWhiteReverse);

    std::string k;
    int16_t column = 0, row = 0;
    WaitKeyOrClick(console, k, column, row);

    if (k == key::kUp) {
      if (cur > 1) {
        // Restores the old row while cur still points at it, since drawLine takes its row from
        // cur.
        drawLine(index, colour::kWhite);
        --cur;
      } else if (top > 1) {
        --top;
        redrawWindow();
      }
    } else if (k == key::kDown) {
      if (index < count) {
        if (cur < kVisibleLines) {
          drawLine(index, colour::kWhite);
          ++cur;
        } else {
          ++top;
          redrawWindow();
        }
      }
    } else if (k == key::kPageDown) {
      const int before = top;
      // Moves ten lines while that leaves a full window of 20, else to the last full window. With
      // 35 lines top goes 1, 11, 16 and stays there. The bar keeps its screen row, so the
      // selection moves along with the window.
      if (top + 29 <= count) {
        top += 10;
      } else if (top + 19 < count) {
        top = count - 19;
      }
      if (top != before) redrawWindow();
    } else if (k == key::kPageUp) {
      const int before = top;
      if (top > 10) {
        top -= 10;
      } else if (top > 1) {
        top = 1;
      }
      if (top != before) redrawWindow();
    } else if (k == key::kEnter || k == key::kF9) {
      return index;
    } else if (k == kLeftClickKey) {
      if (row == cur) return index;
      // A click on another row moves the bar only if a line is shown there; a second click on it
      // accepts. With 8 lines and top at 1, rows 1 to 8 count.
      if (row <= kVisibleLines && row <= count - top + 1) {
        drawLine(index, colour::kWhite);
        cur = row;
      } else if (row == 24 && column >= 66 && column <= 71) {
        return index;
      }
    } else if (k == key::kEsc || k == kRightClickKey) {
      return 0;
    }
  }
}

// Keeps the text up to the separator before the final one: "C:\A\B\" gives "C:\A\". The scan stops
// at the second-last byte to leave the closing separator out, and a root comes back unchanged.
std::string ParentDirectory(std::string_view directory) {
  // Walk the text as Shift JIS from its first byte: a trail byte 5Ch is no separator.
  size_t cut = 3;  // a root keeps its drive and separator
  const size_t last = directory.size() >= 2 ? directory.size() - 2 : 0;  // the second-last byte
  for (size_t i = 0; i < directory.size() && i <= last;) {
    const unsigned char b = static_cast<unsigned char>(directory[i]);
    if (b == '\\' && i >= 2) cut = i + 1;
    i += IsLeadByte(b) ? 2 : 1;
  }
  return std::string(directory.substr(0, cut));
}

}  // namespace selector

void SortTexts(std::vector<std::string>& list) {
  selector::ShellSort(
      static_cast<int>(list.size()),
      [&](int a, int b) { return selector::ByteGreater(list[a], list[b]); },
      [&](int a, int b) { std::swap(list[a], list[b]); });
}

// Returns the file's name without extension, or an empty text on cancel. The caller's directory is
// changed as the user moves, so it keeps the last place even after a cancel.
std::string SelectFile(Console& console, PointerFlags& flags, std::string& directory,
                       std::string_view extension) {
  using namespace selector;
  if (PointerPresent(console, flags)) ShowPointer(console, flags);
  const std::vector<std::string> drives = ListDrives(console.dos(), kDriveCapacity);

  std::string result;
  for (;;) {
    WriteStatusLine(console, directory);
    std::vector<std::string> directories = ListDirectories(console, directory, kDirectoryCapacity);
    SortTexts(directories);
    std::vector<FileItem> files = ListFiles(console.dos(), directory, extension, kFileCapacity);
    SortFiles(files);
    const std::vector<std::string> lines = DisplayLines(drives, directories, files);

    int k = PickLine(console, lines);
    if (k == 0) break;
    const size_t index = static_cast<size_t>(k - 1);
    if (index >= drives.size() + directories.size()) {
      result = files[index - drives.size() - directories.size()].name;
      break;
    }
    if (index < drives.size()) {
      directory = drives[index] + "\\";
    } else if (const std::string& name = directories[index - drives.size()]; name == kParentName) {
      directory = ParentDirectory(directory);
    } else {
      directory += name + "\\";
    }
    // The pointer is hidden while the rows under it are blanked, then shown again for the next
    // round.
    if (PointerPresent(console, flags)) HidePointer(console, flags);
    ClearListRows(console);
    if (PointerPresent(console, flags)) ShowPointer(console, flags);
  }
  if (PointerPresent(console, flags)) HidePointer(console, flags);
  return result;
}

}  // namespace mz
