// DOS-style file services over host folders: drive letters mapped to folders, case-insensitive
// 8.3 names (host names that do not fit get aliases, stable for the run), sequential text files,
// output that replaces a file only when complete, directory search with attributes and DOS
// dates, rename, drive probe and free space.
// Paths are Shift JIS texts such as "C:\DXF\A.DXF" (walked as Shift JIS: a trail byte 5Ch is
// no separator). A path without a drive letter is relative to the host's current directory.
// Names resolve component by component, through the 8.3 names the folder is listed under (see
// dosname::AssignViews): a host file keeps the 8.3 name it was first listed under for the whole
// run, and that name never passes to another host file of the folder. A host name that is no 8.3
// name also resolves as itself, without regard to ASCII case (several such: the first in byte
// order). A name that resolves to nothing is created as written, in the byte form the folder's
// names have (Shift JIS when it holds Shift JIS names, UTF-8 otherwise), unless it is the 8.3
// name a host file of the folder had earlier in the run: then it is created under that host
// name. ".." stops at the drive root (for a relative path at the current directory); symlinks
// leading outside the root are neither listed nor followed (error 75). A drive letter that is
// not mapped counts as a missing path (76).
// Folders are read once and kept for the process (platform/dos_folders), shared by every Dos;
// the names resolve as a listing of the whole folder at every resolution would resolve them.
// No host file is written, truncated, renamed or removed through a name unless the name
// resolves to it, and none that is open for input (error 55).
// Every failure throws ProgramError with the number of the error table (platform/errors.hpp).
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_listing.hpp"
#include "platform/dos_search.hpp"

namespace mz {

enum class OpenMode { kInput, kOutput, kAppend };

struct DiskFreeInfo {
  uint32_t freeClusters = 0;
  uint32_t sectorsPerCluster = 0;
  uint32_t bytesPerSector = 0;
};

// Faults a test can inject (options of the headless machine, see README). Keys are drive
// letters in upper case; a path without a drive letter counts as the drive whose folder holds
// the host's current directory.
struct DosFaults {
  // Free bytes DiskFree reports for the drive instead of the host's figure (exact up to
  // 2,147,483,647: one byte per sector, one sector per cluster).
  std::map<char, uint64_t> freeBytes;
  // Files opened for output or append on the drive while this entry is present share a budget
  // of this many bytes; the write that goes beyond it writes what fits and fails with 61.
  std::map<char, int64_t> diskFullAfter;
  // Opening for output or append, rename and remove on the drive fail with 70.
  std::map<char, bool> writeProtected;
  // Every rename fails with 70.
  bool renameFails = false;
  // The drive is gone: DriveExists and DiskFree answer false, every access fails with 71.
  std::map<char, bool> vanished;
  // The process kills itself (SIGKILL) as soon as this many bytes have been written to files on
  // the drive (the write that reaches the count is cut there), as a kill from outside would.
  std::map<char, int64_t> killAfterBytes;
  // The process kills itself just before the rename with this number (1 = the first of the
  // run); 0: never.
  int killBeforeRename = 0;
};

// The first LF in [p, end), or nullptr, as memchr finds it; quicker on the short lines of a
// drawing.
inline const char* FindLineFeed(const char* p, const char* end) {
  // A word at a time while eight bytes are left (the lowest byte of `found` that is set marks
  // the first LF; bytes above it may be set falsely), then byte by byte.
  static_assert(std::endian::native == std::endian::little);
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  for (; end - p >= 8; p += 8) {
    uint64_t word = 0;
    std::memcpy(&word, p, 8);
    word ^= kOnes * '\n';
    if (const uint64_t found = (word - kOnes) & ~word & kHighs) {
      return p + std::countr_zero(found) / 8;
    }
  }
  for (; p < end; ++p) {
    if (*p == '\n') return p;
  }
  return nullptr;
}

class Dos {
 public:
  Dos();
  ~Dos();

  // Drive letter (A-Z, either case) -> host folder (replacing an earlier mapping). A new Dos
  // maps C: to the host's current directory.
  void MapDrive(char letter, const std::filesystem::path& root);
  bool DriveExists(int drive) const;  // 1 = A
  DosFaults& Faults() { return faults_; }

  // Where the reading of an input file stood when a failure closed it (recorded by the drawing
  // reader as it closes in the failure's wake): the file's identity and the bytes read. The
  // first one recorded counts; for mizaro-batch, which names the line a drawing failed at.
  struct StoppedRead {
    uint64_t device = 0, inode = 0;
    int64_t offset = 0;
  };
  void NoteReadStopped(int handle) noexcept;
  const std::optional<StoppedRead>& ReadStopped() const { return stoppedRead_; }

  // Longest line ReadLine hands out, and the input buffer that holds it with its line end
  // (read(2) fills it at the file's start; tests place line ends across that boundary).
  static constexpr size_t kMaxLineBytes = size_t{1} << 20;
  static constexpr size_t kReadBufferBytes = kMaxLineBytes + (size_t{64} << 10);

  // Sequential text files. Handles are small positive integers, at most 15 open (error 67).
  // Input: lines end at CR LF or a lone LF; a Ctrl-Z byte ends the file wherever it stands.
  // Output and append write exactly the bytes given.
  int Open(std::string_view path, OpenMode mode);
  void Close(int handle);
  void CloseAll();
  // No character left to read.
  bool AtEnd(int handle) {
    const ReadWindow* w = WindowOf(handle);
    return (w != nullptr && w->pos < w->end) ? false : AtEndSlow(handle);
  }
  // Reads one line (without its line end) into `line`, reusing its storage. Error 62 when
  // nothing is left, 14 for a line longer than 1 MiB, 54 on a file not open for input.
  // The common case (the whole line already in the buffer) is inline: this is the hot path
  // of every job.
  void ReadLine(int handle, std::string& line) {
    if (ReadWindow* w = WindowOf(handle)) {
      const char* begin = w->data + w->pos;
      const size_t have = w->end - w->pos;
      if (const void* lf = std::memchr(begin, '\n', have)) {
        size_t length = static_cast<size_t>(static_cast<const char*>(lf) - begin);
        const size_t consumed = length + 1;
        if (length > 0 && begin[length - 1] == '\r') --length;
        if (length <= kMaxLineBytes) {
          line.clear();
          line.append(begin, length);
          w->pos += consumed;
          return;
        }
      }
    }
    ReadLineSlow(handle, line);
  }
  // One line in place: a view into the input buffer when the whole line is there, otherwise
  // read into `held` as ReadLine does. Valid until the next read, Consume or Close of the
  // handle.
  std::string_view ReadLineView(int handle, std::string& held) {
    if (ReadWindow* w = WindowOf(handle)) {
      const char* begin = w->data + w->pos;
      if (const char* lf = FindLineFeed(begin, w->data + w->end)) {
        size_t length = static_cast<size_t>(lf - begin);
        const size_t consumed = length + 1;
        if (length > 0 && begin[length - 1] == '\r') --length;
        if (length <= kMaxLineBytes) {
          w->pos += consumed;
          return std::string_view(begin, length);
        }
      }
    }
    ReadLineSlow(handle, held);
    return held;
  }
  // In-place reading for the parsers on the hot path: the unread bytes already in the input
  // buffer (possibly none; false for a handle without an input buffer). They stay valid until
  // the next read, Consume or Close of the handle. Consume hands out the first `bytes` of them
  // (at most the window's size) as read; a line found there and consumed with its line end
  // reads exactly as ReadLine would. Nothing is refilled here: at the window's end, ReadLine.
  bool Window(int handle, const char*& data, size_t& size) {
    const ReadWindow* w = WindowOf(handle);
    if (w == nullptr) return false;
    data = w->data + w->pos;
    size = w->end - w->pos;
    return true;
  }
  void Consume(int handle, size_t bytes) { windows_[handle]->pos += bytes; }
  // The input's next bytes as they are, up to `size` into `to` (first what the buffer holds,
  // then from the file straight into `to`), ending at a Ctrl-Z as the lines do: how many; 0 at
  // the end. Errors as for ReadLine.
  size_t ReadBytes(int handle, char* to, size_t size);
  // Output: the bytes gather in the file's buffer; the common case is inline (a correction
  // writes every line of a drawing through it).
  void Write(int handle, std::string_view bytes) {
    WriteWindow* w = OutputWindowOf(handle);
    if (w != nullptr && bytes.size() <= w->size - w->pos) {
      CopyBytes(w->data + w->pos, bytes);
      w->pos += bytes.size();
      return;
    }
    WriteSlow(handle, bytes);
  }
  // text + CR LF
  void WriteLine(int handle, std::string_view text) {
    WriteWindow* w = OutputWindowOf(handle);
    if (w != nullptr && text.size() + 2 <= w->size - w->pos) {
      char* const at = w->data + w->pos;
      CopyBytes(at, text);
      at[text.size()] = '\r';
      at[text.size() + 1] = '\n';
      w->pos += text.size() + 2;
      return;
    }
    Write(handle, text);
    Write(handle, "\r\n");
  }
  int64_t Length(int handle);
  // Bytes consumed from an input file (of another file, Position128's whole blocks).
  int64_t Position(int handle) {
    if (const ReadWindow* w = WindowOf(handle)) return w->offset + static_cast<int64_t>(w->pos);
    return int64_t{Position128Slow(handle)} * 128;
  }
  // Position reached in the file in whole 128-byte blocks (bytes consumed / 128).
  int32_t Position128(int handle) {
    if (const ReadWindow* w = WindowOf(handle)) {
      const int64_t blocks = (w->offset + static_cast<int64_t>(w->pos)) / 128;
      return static_cast<int32_t>(blocks < INT32_MAX ? blocks : INT32_MAX);
    }
    return Position128Slow(handle);
  }

  // 58 when `to` exists, 74 across drives. When `from` is reached through an alias and `to`
  // changes only its extension, the host name keeps its stem ("Floor Plan.dxf" listed as
  // FLOOR_~1.DXF, renamed to FLOOR_~1.ORG, becomes "Floor Plan.ORG").
  void Rename(std::string_view from, std::string_view to);
  // The checks of Rename alone: throws as Rename would, moves nothing.
  void CheckRename(std::string_view from, std::string_view to) const;
  void Remove(std::string_view path);

  // Output that replaces the file at `path` only when it is complete: written under a hidden
  // host name in the same folder (never listed, reached by no DOS name) and put in place by
  // CommitReplacement; closing the handle otherwise removes it. Opens like Open for output (an
  // existing file at `path` must be writable unless it is open for input: that one is moved
  // aside by the commit).
  int OpenReplacement(std::string_view path);
  // Puts a replacement in place: its bytes written and synchronised to the disk, `moveFrom`
  // renamed to `moveTo` as Rename does, then the new file renamed to its path (replacing what
  // stands there). The steps are recorded beside the new file, so that after a kill or a power
  // cut CompleteReplacements finishes a replacement whose first rename was made and removes
  // any other. A failure moves `moveTo` back and removes the new file; the handle is closed
  // either way.
  void CommitReplacement(int handle, std::string_view moveFrom, std::string_view moveTo);
  // Puts a replacement at its path with nothing moved aside: its bytes written and
  // synchronised to the disk, then the new file renamed to its path. A file standing there is
  // replaced only when `replace` and it is the one that stood there at OpenReplacement;
  // otherwise it stays and the commit fails with 58. One rename, so nothing is recorded: after
  // a kill before it, the hidden file alone is left, and CompleteReplacements removes it. A
  // failure removes the new file; the handle is closed either way.
  void CommitNewFile(int handle, bool replace);
  // What replacements of an earlier run left in `folder` (a DOS folder path): each one put in
  // place or removed as CommitReplacement describes. Replacements another process is writing
  // are left alone; a folder that cannot be reached is passed over.
  void CompleteReplacements(std::string_view folder) noexcept;

  // Directory search for a pattern such as "C:\DXF\*.DXF" (wildcards in the last component
  // only, DOS matching on the 8.3 name; a name without wildcards finds just the entry it
  // resolves to) and an attribute mask: ordinary files always; hidden, system and directory
  // entries only when their bit is in the mask. A subdirectory lists "." and ".." first, as DOS
  // does, then the entries in byte order of their 8.3 names. A host folder answers attribute
  // 16, a host file 32, or 33 when it has no write permission bit. Host dot-files are not
  // listed at all, and they are the only hidden files: no entry has the hidden or system bit.
  // A pattern whose folder does not exist simply matches nothing.
  bool FindFirst(std::string_view pattern, uint8_t attributes, DirSearch& search, DirEntry& entry);
  bool FindNext(DirSearch& search, DirEntry& entry);
  // The entry FindFirst gives first, without gathering the others: what a test of whether a
  // folder lists anything needs, at the cost of one entry however large the folder.
  bool FirstEntry(std::string_view pattern, uint8_t attributes, DirEntry& entry);

  // Free space of drive (1 = A); false when the drive does not exist. Capped so that the product
  // stays within 2,147,483,647 bytes.
  bool DiskFree(int drive, DiskFreeInfo& info);

  // Host path of a DOS path (resolving existing names without regard to case; names that do
  // not exist are taken as written, converted to UTF-8). For the front ends' and tests' use;
  // throws like Open (64 for a name that cannot be formed, 71 for a vanished drive, 75 through
  // a symlink leading outside the drive root, 76 for a drive letter that is not mapped).
  std::filesystem::path HostPath(std::string_view path) const;

  // The folders a Dos lists are kept for the whole process, shared by every Dos of it, and kept
  // up to date (platform/dos_folders.hpp): each is read once, and a resolution costs one stat
  // of the entry it reaches, whatever the size of the folder. KeepFolder lists a host folder
  // now; a process that forks workers lists their folders so, before the first fork, and calls
  // BeforeFork (with the folders the worker will use) and AfterFork around every fork, so that
  // each worker inherits the listings and is told of the changes that come after.
  static void KeepFolder(const std::filesystem::path& hostFolder);
  static void BeforeFork(const std::vector<std::filesystem::path>& hostFolders);
  static void AfterFork(bool child);
  // The reference for tests: every folder listed in full wherever it is used, as the kept
  // listings must agree with.
  void UsePlainListing() { plain_ = true; }

 private:
  // The unread part of an input file's buffer: data[pos, end); data[0] is at file offset
  // `offset`.
  struct ReadWindow {
    char* data = nullptr;
    size_t pos = 0;
    size_t end = 0;
    int64_t offset = 0;
  };
  // The unwritten part of an output file's buffer: data[0, pos) of size bytes.
  struct WriteWindow {
    char* data = nullptr;
    size_t pos = 0;
    size_t size = 0;
  };
  struct File;
  struct RenameStep;
  struct Drive {
    std::filesystem::path root;  // canonical host folder
  };
  struct Resolved;
  static constexpr int kMaxFiles = 15;

  ReadWindow* WindowOf(int handle) {
    return (handle >= 1 && handle <= kMaxFiles) ? windows_[handle] : nullptr;
  }
  WriteWindow* OutputWindowOf(int handle) {
    return (handle >= 1 && handle <= kMaxFiles) ? outputWindows_[handle] : nullptr;
  }
  // memcpy; the short lines of a drawing by two fixed-size moves that may overlap, which cost
  // less than the call.
  static void CopyBytes(char* to, std::string_view bytes) {
    const char* from = bytes.data();
    const size_t n = bytes.size();
    if (n >= 8 && n <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
      for (size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
      std::memcpy(to, from, n);
    }
  }
  bool AtEndSlow(int handle);
  void ReadLineSlow(int handle, std::string& line);
  int32_t Position128Slow(int handle);
  void WriteSlow(int handle, std::string_view bytes);

  File& FileOf(int handle);  // error 52 for a handle that is not open
  int FreeHandle() const;    // error 67 when all are taken
  void Install(int handle, std::unique_ptr<File> f);
  Resolved Resolve(std::string_view path, bool trailingSeparatorOk) const;
  // A new host name made for the resolved (absent) path: listed from now on under the DOS name
  // that made it, when that is an 8.3 name no other host name of the folder has had.
  void Remember(const Resolved& r, const std::filesystem::path& host) const;
  void RefuseOpenForInput(const Resolved& r) const;  // 55 when the file is open for input
  bool OpenForInput(const Resolved& r) const;
  // The listing of `dir` (its stat `st`, nullptr when not at hand) for the component `name`
  // (empty: every entry).
  doslist::Listing Look(const std::filesystem::path& dir, const struct stat* st,
                        const std::filesystem::path& root, std::string_view name) const;
  RenameStep PrepareRename(std::string_view from, std::string_view to) const;
  void HostRename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace,
                  bool isDir);
  char CwdDrive() const;
  bool Flag(const std::map<char, bool>& faults, char drive) const;
  void Refill(File& f);
  size_t ReadHost(File& f, char* to, size_t size);  // read(2) with the faults and the Ctrl-Z
  void Flush(File& f);
  void WriteHost(File& f, const char* data, size_t size);
  void WriteHostFd(int fd, char drive, const char* data, size_t size);
  void Discard(int handle) noexcept;
  // The file a replacement is put at is the one that stood there when it was opened.
  static bool StillTarget(const File& f);
  // A replacement just put at its name: the name remembered in its folder's views (a new one),
  // the folder synchronised.
  void RememberTarget(const File& f);

  std::map<char, Drive> drives_;
  std::filesystem::path cwd_;                         // canonical host current directory
  std::vector<std::unique_ptr<File>> files_;          // index = handle (1..15); 0 unused
  std::array<ReadWindow*, kMaxFiles + 1> windows_{};  // input files' windows, by handle
  // Output files' windows, by handle; none for a file whose writes count against a fault.
  std::array<WriteWindow*, kMaxFiles + 1> outputWindows_{};
  // The views of the folders seen in the run, by folder identity (device and inode).
  mutable doslist::ViewsByFolder views_;
  std::map<char, int64_t> killWritten_;   // bytes written against killAfterBytes, per drive
  int renames_ = 0;                       // renames made, for killBeforeRename
  std::map<char, int64_t> faultWritten_;  // bytes written against diskFullAfter, per drive
  DosFaults faults_;
  std::optional<StoppedRead> stoppedRead_;
  bool plain_ = false;
};

}  // namespace mz
