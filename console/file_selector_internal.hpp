// Inner steps of the file selector, exposed for its tests: the directory search wrapper, the
// drive, directory and file lists, the display lines, the scrolling pick list and the walk up
// to the parent directory. Only console/file_selector.cpp and its tests include this.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/pointer_flags.hpp"
#include "platform/dos.hpp"

namespace mz::selector {

inline constexpr int kDriveCapacity = 20;
inline constexpr int kDirectoryCapacity = 100;
inline constexpr int kFileCapacity = 100;
inline constexpr int kMaxDisplayLines = 200;
inline constexpr int kLineColumns = 50;
inline constexpr int kVisibleLines = 20;
inline constexpr int kMaxDirectoryBytes = 56;
inline constexpr int kStatusRow = 22;

inline constexpr uint8_t kDirectoryMask = kAttrHidden | kAttrSystem | kAttrDirectory;  // 22

// One directory search; after each FindEntry `entry` holds the attribute byte and the date word
// of the entry found (all zero when nothing was found).
struct FindState {
  DirSearch search;
  DirEntry entry;
};

// next = 0 starts a search for pattern and attribute mask, otherwise continues it. Returns the
// name found (at most 13 bytes) or the empty text when nothing more is found.
std::string FindEntry(Dos& dos, std::string_view pattern, FindState& state, int next,
                      uint8_t attributes);

// "A:", "B:", ... for the existing drives in the order A to Z, at most capacity of them.
std::vector<std::string> ListDrives(Dos& dos, int capacity);

// The subdirectories of directory (ending in "\"), ".." shown as "親". Raises error 53 through
// the invisible listing test when the directory lists nothing.
std::vector<std::string> ListDirectories(Console& console, std::string_view directory,
                                         int capacity);

struct FileItem {
  std::string name;  // the name before its first "."
  std::string date;  // "92/ 5/ 7"
};

std::vector<FileItem> ListFiles(Dos& dos, std::string_view directory, std::string_view extension,
                                int capacity);

// The 8-column date text of a DOS date word.
std::string DateText(uint16_t date);

// Sorts by name in the order of SortTexts, each date staying with its name.
void SortFiles(std::vector<FileItem>& files);

// The list lines, drives then directories then files, each exactly 50 columns. More than 200
// lines is error 9; a directory name over 12 bytes or a file name over 17 is error 5.
std::vector<std::string> DisplayLines(const std::vector<std::string>& drives,
                                      const std::vector<std::string>& directories,
                                      const std::vector<FileItem>& files);

// Shows the lines in rows 1 to 20 and lets the user pick one: its index from 1, or 0 when
// cancelled.
int PickLine(Console& console, const std::vector<std::string>& lines);

// directory without its last component: "A:\DXF\SUB\" -> "A:\DXF\", "A:\DXF\" -> "A:\".
std::string ParentDirectory(std::string_view directory);

}  // namespace mz::selector
