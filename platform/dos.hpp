// DOS-style file services over host folders: drive letters mapped to folders, case-insensitive
// 8.3 names (host names that do not fit get stable aliases), sequential text files, directory
// search with attributes and DOS dates, rename, drive probe and free space.
// Paths are Shift JIS texts such as "C:\DXF\A.DXF" (walked as Shift JIS: a trail byte 5Ch is
// no separator). A path without a drive letter is relative to the host's current directory.
// Every failure throws ProgramError with the number of the error table (platform/errors.hpp).
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

enum class OpenMode { kInput, kOutput, kAppend };

struct DiskFreeInfo {
  uint32_t freeClusters = 0;
  uint32_t sectorsPerCluster = 0;
  uint32_t bytesPerSector = 0;
};

// Faults a test can inject (options of the headless machine, see README).
struct DosFaults {
  std::map<char, uint64_t> freeBytes;  // drive letter -> reported free bytes
  std::map<char, int64_t> diskFullAfter;  // drive -> bytes writable before error 61
  std::map<char, bool> writeProtected;   // drive -> writes and creates fail with 70
  bool renameFails = false;              // every rename fails with 70
  std::map<char, bool> vanished;         // drive -> gone: probe false, access error 71
};

class Dos {
 public:
  Dos();
  ~Dos();

  // Drive letter (A-Z, either case) -> host folder. The default machine maps C: to the host's
  // current directory.
  void MapDrive(char letter, const std::filesystem::path& root);
  bool DriveExists(int drive) const;  // 1 = A
  DosFaults& Faults() { return faults_; }

  // Sequential text files. Handles are small positive integers, at most 15 open (error 67).
  // Input: lines end at CR LF or a lone LF; a Ctrl-Z byte ends the file wherever it stands.
  // Output and append write exactly the bytes given.
  int Open(std::string_view path, OpenMode mode);
  void Close(int handle);
  void CloseAll();
  bool AtEnd(int handle);  // no character left to read
  // Reads one line (without its line end) into `line`, reusing its storage. Error 62 when
  // nothing is left, 14 for a line longer than 1 MiB, 54 on a file not open for input.
  void ReadLine(int handle, std::string& line);
  void Write(int handle, std::string_view bytes);
  void WriteLine(int handle, std::string_view text);  // text + CR LF
  int64_t Length(int handle);
  // Position reached in the file in whole 128-byte blocks (bytes consumed / 128).
  int32_t Position128(int handle);

  void Rename(std::string_view from, std::string_view to);  // 58 when `to` exists, 74 across drives
  void Remove(std::string_view path);

  // Directory search for a pattern such as "C:\DXF\*.DXF" (wildcards in the last component
  // only, DOS matching on the 8.3 name) and an attribute mask: ordinary files always; hidden,
  // system and directory entries only when their bit is in the mask. A subdirectory lists "."
  // and ".." first, as DOS does; host dot-files are hidden. Entries in host byte order.
  bool FindFirst(std::string_view pattern, uint8_t attributes, DirSearch& search, DirEntry& entry);
  bool FindNext(DirSearch& search, DirEntry& entry);

  // Free space of drive (1 = A); false when the drive does not exist. Capped so that the product
  // stays within 2,147,483,647 bytes.
  bool DiskFree(int drive, DiskFreeInfo& info);

  // Host path of a DOS path (resolving existing names without regard to case; names that do
  // not exist are taken as written). For the front ends' and tests' use; throws like Open.
  std::filesystem::path HostPath(std::string_view path) const;

 private:
  struct File;
  struct Drive {
    std::filesystem::path root;
  };
  File& FileOf(int handle);

  std::map<char, Drive> drives_;
  std::map<int, std::unique_ptr<File>> files_;
  DosFaults faults_;
};

}  // namespace mz
