/*
 * Turns host file data into DOS directory entries and gathers the matches of one search. Collect
 * fills a DirSearch in one go from a listing made beforehand, and Next only steps an index through
 * that list, so changes in the folder in between do not show. Collect appends and leaves the index
 * alone, so a new search needs a fresh DirSearch.
 */
#include "platform/dos_search.hpp"

#include <algorithm>
#include <ctime>

#include "platform/dos_names.hpp"
#include "platform/sjis.hpp"

namespace mz::dossearch {
namespace fs = std::filesystem;
namespace {

// Packs local time into the two DOS words, with seconds halved to fit five bits. 2024-03-05
// 14:30:59 gives the date 44 << 9 | 3 << 5 | 5 = 0x5865 and the time 14 << 11 | 30 << 5 | 29 =
// 0x73DD.
void DosDateTime(time_t t, uint16_t& date, uint16_t& time) {
  struct tm tm {};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 1980) {
    date = (1 << 5) | 1;  // 1980-01-01 00:00:00
    time = 0;
    return;
  }
  // 127 is the largest year offset seven bits hold; 2108 would lose its top bit in the cast below.
  if (tm.tm_year + 1900 > 2107) {
    date = (127 << 9) | (12 << 5) | 31;
    time = (23 << 11) | (59 << 5) | 29;
    return;
  }
  date = static_cast<uint16_t>((tm.tm_year + 1900 - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  // A leap second (60) would halve to 30, past the largest valid value, 29.
  time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | std::min(tm.tm_sec, 59) / 2);
}

}  // namespace

DirEntry MakeEntry(std::string name, const struct stat& st) {
  DirEntry e;
  e.name = std::move(name);
  if (S_ISDIR(st.st_mode)) {
    e.attribute = kAttrDirectory;
  } else {
    e.attribute = (st.st_mode & 0222) == 0 ? kAttrReadOnly | kAttrArchive : kAttrArchive;
    e.size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  }
  DosDateTime(st.st_mtime, e.date, e.time);
  return e;
}

bool Admitted(uint8_t attribute, uint8_t mask) {
  uint8_t special = attribute & (kAttrHidden | kAttrSystem | kAttrDirectory | kAttrVolume);
  // A folder (16) under mask 0 leaves 16 and is refused; under mask 16 nothing is left and it
  // passes.
  return (special & ~mask) == 0;
}

std::pair<std::string_view, std::string_view> SplitPattern(std::string_view pattern) {
  const bool drive =
      pattern.size() >= 2 && pattern[1] == ':' &&
      ((pattern[0] >= 'A' && pattern[0] <= 'Z') || (pattern[0] >= 'a' && pattern[0] <= 'z'));
  size_t cut = drive ? 2 : 0;
  // A trail byte may equal the backslash (0x83 0x5C is one character), so pairs are stepped over
  // whole. "A:SUB\*.TXT" splits into "A:SUB\" and "*.TXT".
  for (size_t i = cut; i < pattern.size();) {
    if (IsLeadByte(static_cast<unsigned char>(pattern[i])) && i + 1 < pattern.size()) {
      i += 2;
    } else {
      if (pattern[i] == '\\' || pattern[i] == '/') cut = i + 1;
      ++i;
    }
  }
  return {pattern.substr(0, cut), pattern.substr(cut)};
}

void Collect(const doslist::Listing& listing, const fs::path& folder, const fs::path& parent,
             bool subfolder, std::string_view name, uint8_t attributes, DirSearch& search) {
  // A subdirectory shows "." and ".." first; a root shows neither.
  if (subfolder && (attributes & kAttrDirectory) != 0) {
    const fs::path* dirs[2] = {&folder, &parent};
    const char* names[2] = {".", ".."};
    for (int i = 0; i < 2; ++i) {
      struct stat st {};
      if (!dosname::MatchPattern(name, names[i]) || stat(dirs[i]->c_str(), &st) != 0) continue;
      DirEntry e = MakeEntry(names[i], st);
      e.attribute = kAttrDirectory;
      e.size = 0;
      search.matches.push_back(std::move(e));
    }
  }
  // Keeps the dot entries out of the sort: a name such as "#1" would otherwise come before ".".
  const size_t firstEntry = search.matches.size();
  if (dosname::HasWildcard(name)) {
    for (const doslist::HostEntry& e : listing.entries) {
      if (e.view.empty() || !dosname::MatchPattern(name, e.view)) continue;
      DirEntry de = MakeEntry(e.view, e.st);
      if (Admitted(de.attribute, attributes)) search.matches.push_back(std::move(de));
    }
  } else if (name == "." || name == "..") {
    // Only the entries above.
  } else if (dosname::IsFormable(name)) {
    // No wildcard: exactly the entry the name resolves to.
    const doslist::HostEntry* e = doslist::Match(listing, name);
    if (e != nullptr && !e->view.empty()) {
      DirEntry de = MakeEntry(e->view, e->st);
      if (Admitted(de.attribute, attributes)) search.matches.push_back(std::move(de));
    }
  }
  std::sort(search.matches.begin() + static_cast<std::ptrdiff_t>(firstEntry), search.matches.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
}

bool Next(DirSearch& search, DirEntry& entry) {
  if (search.next >= search.matches.size()) {
    entry = DirEntry{};
    return false;
  }
  entry = search.matches[search.next++];
  return true;
}

}  // namespace mz::dossearch
