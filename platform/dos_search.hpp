// Directory search of the DOS file services (find first / find next): the entries and their
// attribute bytes and DOS dates, and the matches of a pattern's last component in a folder's
// listing, in the order DOS gives them. The search itself is Dos::FindFirst / FindNext.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_listing.hpp"

namespace mz {

inline constexpr uint8_t kAttrReadOnly = 1;
inline constexpr uint8_t kAttrHidden = 2;
inline constexpr uint8_t kAttrSystem = 4;
inline constexpr uint8_t kAttrVolume = 8;
inline constexpr uint8_t kAttrDirectory = 16;
inline constexpr uint8_t kAttrArchive = 32;

struct DirEntry {
  std::string name;       // 8.3 name as DOS shows it (upper case), at most 12 bytes
  uint8_t attribute = 0;  // attribute byte; a directory answers exactly 16
  uint16_t date = 0;      // DOS date word: (year - 1980) << 9 | month << 5 | day
  uint16_t time = 0;      // DOS time word
  uint32_t size = 0;      // bytes (capped at 4 GiB - 1)
};

// State of one directory search (find first / find next).
struct DirSearch {
  std::vector<DirEntry> matches;
  size_t next = 0;
};

namespace dossearch {

// The entry of a host file or folder under `name`: a folder answers 16, a file 32, or 33 when
// it has no write permission bit; the date and time of its modification in local time, clamped
// to the DOS range (1980 to 2107).
DirEntry MakeEntry(std::string name, const struct stat& st);

// Admitted by the attribute mask: ordinary files always, other bits only when asked for.
bool Admitted(uint8_t attribute, uint8_t mask);

// A pattern split before its last component (walked as Shift JIS): the folder, with its
// separator, and the name that may hold wildcards.
std::pair<std::string_view, std::string_view> SplitPattern(std::string_view pattern);

// The matches of `name` in the listing of `folder`: with wildcards every listed entry whose
// 8.3 name matches, without them the entry the name resolves to; "." and ".." first when
// `subfolder` (the folder and its parent, `parent`), the rest in byte order of their 8.3 names.
void Collect(const doslist::Listing& listing, const std::filesystem::path& folder,
             const std::filesystem::path& parent, bool subfolder, std::string_view name,
             uint8_t attributes, DirSearch& search);

// The next match into `entry`; false (and an empty entry) when none is left.
bool Next(DirSearch& search, DirEntry& entry);

}  // namespace dossearch
}  // namespace mz
