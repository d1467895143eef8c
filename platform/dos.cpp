#include "platform/dos.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/dos_names.hpp"
#include "platform/errors.hpp"
#include "platform/sjis.hpp"

namespace mz {
namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxLine = Dos::kMaxLineBytes;
constexpr size_t kInputBuffer = Dos::kReadBufferBytes;
constexpr size_t kOutputBuffer = 64 << 10;
constexpr int64_t kMaxReportedFree = 2147483647;

enum class Access { kRead, kWrite };

// Host errno -> error number. Access denied is a write-protection error when writing, a path
// access error otherwise.
int MapErrno(int e, Access access) {
  switch (e) {
    case ENOENT:
      return err::kFileNotFound;
    case ENOTDIR:
      return err::kPathNotFound;
    case EACCES:
    case EPERM:
      return access == Access::kWrite ? err::kWriteProtected : err::kPathAccess;
    case EROFS:
      return err::kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::kDiskFull;
    case EEXIST:
    case ENOTEMPTY:
      return err::kFileExists;
    case EXDEV:
      return err::kRenameAcrossDisks;
    case EISDIR:
    case ELOOP:
      return err::kPathAccess;
    case ENAMETOOLONG:
    case EILSEQ:
      return err::kBadFileName;
    case EMFILE:
    case ENFILE:
      return err::kTooManyFiles;
    case ENOMEM:
      return err::kOutOfMemory;
    default:
      return err::kDeviceIo;  // EIO and anything unknown
  }
}

[[noreturn]] void Fail(int number) { throw ProgramError{number}; }

char UpperDrive(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// `p` (canonical) lies in `root` (canonical).
bool Within(const fs::path& p, const fs::path& root) {
  const std::string& ps = p.native();
  const std::string& rs = root.native();
  if (ps.compare(0, rs.size(), rs) != 0) return false;
  return ps.size() == rs.size() || rs.back() == '/' || ps[rs.size()] == '/';
}

fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? p.lexically_normal() : c;
}

// A DOS path split into drive, rootedness and components (walked as Shift JIS: the trail byte
// 5Ch of a double-byte character is no separator). "/" separates too.
struct DosPath {
  char drive = 0;  // upper case, 0 when none
  bool rooted = false;
  std::vector<std::string_view> parts;
};

DosPath Parse(std::string_view p) {
  DosPath out;
  if (p.size() >= 2 && p[1] == ':' && IsDriveLetter(p[0])) {
    out.drive = UpperDrive(p[0]);
    p.remove_prefix(2);
  }
  if (!p.empty() && (p[0] == '\\' || p[0] == '/')) {
    out.rooted = true;
    p.remove_prefix(1);
  }
  size_t start = 0;
  for (size_t i = 0; i < p.size();) {
    if (IsLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < p.size()) {
      i += 2;
    } else if (p[i] == '\\' || p[i] == '/') {
      out.parts.push_back(p.substr(start, i - start));
      start = ++i;
    } else {
      ++i;
    }
  }
  out.parts.push_back(p.substr(start));
  return out;
}

// A component that can name a host file: not empty, no control characters or characters
// DOS refuses anywhere in a name, not a dot-name, whole double-byte characters.
bool IsFormableName(std::string_view c) {
  if (c.empty() || c[0] == '.') return false;
  for (size_t i = 0; i < c.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(c[i]);
    if (IsLeadByte(b)) {
      if (++i >= c.size()) return false;
      continue;
    }
    if (b < 0x20 || b == 0x7F || std::strchr("\"*:<>?|", b) != nullptr) return false;
  }
  return true;
}

void DosDateTime(time_t t, uint16_t& date, uint16_t& time) {
  struct tm tm {};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 1980) {
    date = (1 << 5) | 1;  // 1980-01-01 00:00:00
    time = 0;
    return;
  }
  if (tm.tm_year + 1900 > 2107) {
    date = (127 << 9) | (12 << 5) | 31;
    time = (23 << 11) | (59 << 5) | 29;
    return;
  }
  date = static_cast<uint16_t>((tm.tm_year + 1900 - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | std::min(tm.tm_sec, 59) / 2);
}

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

// Admitted by the attribute mask: ordinary files always, other bits only when asked for.
bool Admitted(uint8_t attribute, uint8_t mask) {
  uint8_t special = attribute & (kAttrHidden | kAttrSystem | kAttrDirectory | kAttrVolume);
  return (special & ~mask) == 0;
}

}  // namespace

struct Dos::File {
  int fd = -1;
  OpenMode mode = OpenMode::kInput;
  char drive = 0;
  bool budgeted = false;  // counts against diskFullAfter of its drive
  // Input: buf[in.pos, in.end) not yet handed out; buf[0] is at file offset in.offset.
  std::unique_ptr<char[]> buf;
  ReadWindow in;
  bool ended = false;  // physical end or a Ctrl-Z reached: nothing more comes into buf
  // Output: bytes not yet written, and the file offset reached by Write.
  std::string out;
  int64_t offset = 0;
};

struct Dos::Resolved {
  char drive = 0;              // drive the path lies on (0: outside every mapped drive)
  bool driveMissing = false;   // names a drive letter that is not mapped
  bool parentMissing = false;  // a folder on the way does not exist or is no folder
  bool outside = false;        // reaches through a symlink leading outside the root
  bool exists = false;         // the last component exists
  bool isDir = false;
  size_t depth = 0;  // components below the root
  fs::path root;
  fs::path host;
};

struct Dos::HostEntry {
  std::string host;                 // name on the host (UTF-8 bytes)
  std::optional<std::string> sjis;  // the host name in Shift JIS, when it converts
  std::string view;                 // 8.3 name as listed; empty for an entry never listed
  bool outside = false;             // symlink leading outside the drive root
  struct stat st {};
};

Dos::Dos() : files_(kMaxFiles + 1) {
  std::error_code ec;
  cwd_ = Canonical(fs::current_path(ec));
  MapDrive('C', cwd_);
}

Dos::~Dos() {
  for (int h = 1; h <= kMaxFiles; ++h) {
    try {
      Close(h);
    } catch (const ProgramError&) {
      // Nothing to report to at destruction.
    }
  }
}

void Dos::MapDrive(char letter, const fs::path& root) {
  if (!IsDriveLetter(letter)) Fail(err::kBadFileName);
  drives_[UpperDrive(letter)] = Drive{Canonical(root)};
}

bool Dos::Flag(const std::map<char, bool>& faults, char drive) const {
  auto it = faults.find(drive);
  return it != faults.end() && it->second;
}

bool Dos::DriveExists(int drive) const {
  if (drive < 1 || drive > 26) return false;
  char letter = static_cast<char>('A' + drive - 1);
  return drives_.count(letter) != 0 && !Flag(faults_.vanished, letter);
}

char Dos::CwdDrive() const {
  char best = 0;
  size_t bestLength = 0;
  for (const auto& [letter, d] : drives_) {
    if (Within(cwd_, d.root) && (best == 0 || d.root.native().size() > bestLength)) {
      best = letter;
      bestLength = d.root.native().size();
    }
  }
  return best;
}

std::vector<Dos::HostEntry> Dos::ListHost(const fs::path& dir, const fs::path& root) const {
  std::vector<HostEntry> entries;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return entries;
  int dfd = dirfd(d);
  while (struct dirent* de = readdir(d)) {
    std::string_view name = de->d_name;
    if (name.empty() || name[0] == '.') continue;  // ".", ".." and hidden dot-files
    HostEntry e;
    e.host.assign(name);
    struct stat lst {};
    if (fstatat(dfd, de->d_name, &lst, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(lst.st_mode)) {
      std::error_code ec;
      fs::path target = fs::canonical(dir / e.host, ec);
      if (ec) continue;  // dangling
      e.outside = !Within(target, root);
      if (stat(target.c_str(), &e.st) != 0) continue;
    } else {
      e.st = lst;
    }
    if (!S_ISREG(e.st.st_mode) && !S_ISDIR(e.st.st_mode)) continue;
    e.sjis = dosname::Utf8ToSjis(e.host);
    entries.push_back(std::move(e));
  }
  closedir(d);
  std::sort(entries.begin(), entries.end(),
            [](const HostEntry& a, const HostEntry& b) { return a.host < b.host; });
  std::vector<std::string> listed;
  for (const HostEntry& e : entries) {
    if (!e.outside) listed.push_back(e.host);
  }
  std::vector<std::string> views = dosname::ViewNames(listed);
  size_t k = 0;
  for (HostEntry& e : entries) {
    if (!e.outside) e.view = std::move(views[k++]);
  }
  return entries;
}

// The host entry a DOS name means: a host name equal without regard to ASCII case (several
// such names differing only in case: the first in byte order), else the entry listed under
// that 8.3 name (an alias).
const Dos::HostEntry* Dos::Match(const std::vector<HostEntry>& entries,
                                 std::string_view name) const {
  std::string folded = dosname::Fold(name);
  for (const HostEntry& e : entries) {
    if (e.sjis && dosname::Fold(*e.sjis) == folded) return &e;
  }
  for (const HostEntry& e : entries) {
    if (!e.view.empty() && e.view == folded) return &e;
  }
  return nullptr;
}

Dos::Resolved Dos::Resolve(std::string_view path, bool trailingSeparatorOk) const {
  DosPath p = Parse(path);
  Resolved r;
  if (p.drive != 0) {
    r.drive = p.drive;
    auto it = drives_.find(p.drive);
    if (it == drives_.end()) {
      r.driveMissing = true;
      return r;
    }
    r.root = it->second.root;
  } else {
    r.drive = CwdDrive();
    r.root = cwd_;
  }
  if (r.drive != 0 && Flag(faults_.vanished, r.drive)) Fail(err::kDiskNotReady);

  std::vector<std::string> stack;  // host components below the root
  auto current = [&] {
    fs::path h = r.root;
    for (const std::string& s : stack) h /= s;
    return h;
  };
  r.exists = true;  // the root
  r.isDir = true;
  for (size_t i = 0; i < p.parts.size(); ++i) {
    std::string_view c = p.parts[i];
    if (c.empty() && i + 1 == p.parts.size() && trailingSeparatorOk) break;
    bool dots = c == "." || c == "..";
    if (!dots && !IsFormableName(c)) Fail(err::kBadFileName);
    // A name (or "." / "..") below something that is no existing folder.
    if (!r.exists || !r.isDir) r.parentMissing = true;
    if (dots) {
      if (c == ".." && !stack.empty()) stack.pop_back();  // never above the root
      continue;
    }
    if (r.parentMissing) {
      std::optional<std::string> utf8 = dosname::SjisToUtf8(c);
      if (!utf8) Fail(err::kBadFileName);
      stack.push_back(*utf8);
      r.exists = false;
      continue;
    }
    std::vector<HostEntry> entries = ListHost(current(), r.root);
    if (const HostEntry* e = Match(entries, c)) {
      if (e->outside) {
        r.outside = true;
        r.exists = false;
        return r;
      }
      stack.push_back(e->host);
      r.isDir = S_ISDIR(e->st.st_mode);
    } else {
      std::optional<std::string> utf8 = dosname::SjisToUtf8(c);
      if (!utf8) Fail(err::kBadFileName);
      stack.push_back(*utf8);
      r.exists = false;
      r.isDir = false;
    }
  }
  if (r.parentMissing) r.exists = false;
  r.depth = stack.size();
  r.host = current();
  return r;
}

fs::path Dos::HostPath(std::string_view path) const {
  Resolved r = Resolve(path, true);
  if (r.outside) Fail(err::kPathAccess);
  if (r.driveMissing) Fail(err::kPathNotFound);
  return r.host;
}

Dos::File& Dos::FileOf(int handle) {
  if (handle < 1 || handle > kMaxFiles || !files_[handle]) Fail(err::kBadFileNameOrNumber);
  return *files_[handle];
}

int Dos::Open(std::string_view path, OpenMode mode) {
  int handle = 1;
  while (handle <= kMaxFiles && files_[handle]) ++handle;
  if (handle > kMaxFiles) Fail(err::kTooManyFiles);

  Resolved r = Resolve(path, false);
  if (r.outside) Fail(err::kPathAccess);
  if (r.driveMissing || r.parentMissing) Fail(err::kPathNotFound);
  auto f = std::make_unique<File>();
  f->mode = mode;
  f->drive = r.drive;
  if (mode == OpenMode::kInput) {
    if (!r.exists) Fail(err::kFileNotFound);
    if (r.isDir) Fail(err::kPathAccess);
    f->fd = ::open(r.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (f->fd < 0) Fail(MapErrno(errno, Access::kRead));
    struct stat st {};
    if (fstat(f->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(f->fd);
      Fail(err::kPathAccess);
    }
    f->buf.reset(new char[kInputBuffer]);  // no zero fill
    f->in.data = f->buf.get();
  } else {
    if (r.drive != 0 && Flag(faults_.writeProtected, r.drive)) Fail(err::kWriteProtected);
    if (r.exists && r.isDir) Fail(err::kPathAccess);
    // A name taken as written must not be a symlink that the listing refused.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (r.exists ? 0 : O_NOFOLLOW) |
                (mode == OpenMode::kOutput ? O_TRUNC : O_APPEND);
    f->fd = ::open(r.host.c_str(), flags, 0666);
    if (f->fd < 0) Fail(MapErrno(errno, Access::kWrite));
    if (mode == OpenMode::kAppend) {
      struct stat st {};
      if (fstat(f->fd, &st) == 0) f->offset = st.st_size;
    }
    f->budgeted = r.drive != 0 && faults_.diskFullAfter.count(r.drive) != 0;
    f->out.reserve(kOutputBuffer);
  }
  if (f->mode == OpenMode::kInput) windows_[handle] = &f->in;
  files_[handle] = std::move(f);
  return handle;
}

void Dos::Close(int handle) {
  if (handle < 1 || handle > kMaxFiles || !files_[handle]) return;
  std::unique_ptr<File> f = std::move(files_[handle]);
  windows_[handle] = nullptr;
  int error = 0;
  if (f->mode != OpenMode::kInput) {
    try {
      Flush(*f);
    } catch (const ProgramError& e) {
      error = e.number;
    }
  }
  if (::close(f->fd) != 0 && error == 0 && f->mode != OpenMode::kInput) {
    error = MapErrno(errno, Access::kWrite);
  }
  if (error != 0) Fail(error);
}

void Dos::CloseAll() {
  int error = 0;
  for (int h = 1; h <= kMaxFiles; ++h) {
    try {
      Close(h);
    } catch (const ProgramError& e) {
      if (error == 0) error = e.number;
    }
  }
  if (error != 0) Fail(error);
}

void Dos::Refill(File& f) {
  if (f.in.pos > 0) {
    std::memmove(f.buf.get(), f.buf.get() + f.in.pos, f.in.end - f.in.pos);
    f.in.offset += static_cast<int64_t>(f.in.pos);
    f.in.end -= f.in.pos;
    f.in.pos = 0;
  }
  if (f.ended) return;
  if (f.drive != 0 && Flag(faults_.vanished, f.drive)) Fail(err::kDiskNotReady);
  ssize_t n;
  do {
    n = ::read(f.fd, f.buf.get() + f.in.end, kInputBuffer - f.in.end);
  } while (n < 0 && errno == EINTR);
  if (n < 0) Fail(MapErrno(errno, Access::kRead));
  if (n == 0) {
    f.ended = true;
    return;
  }
  char* fresh = f.buf.get() + f.in.end;
  if (const void* z = std::memchr(fresh, 0x1A, static_cast<size_t>(n))) {
    f.in.end = static_cast<const char*>(z) - f.buf.get();
    f.ended = true;
  } else {
    f.in.end += static_cast<size_t>(n);
  }
}

bool Dos::AtEndSlow(int handle) {
  File& f = FileOf(handle);
  if (f.mode != OpenMode::kInput) Fail(err::kBadFileMode);
  while (f.in.pos == f.in.end) {
    if (f.ended) return true;
    Refill(f);
  }
  return false;
}

void Dos::ReadLineSlow(int handle, std::string& line) {
  File& f = FileOf(handle);
  if (f.mode != OpenMode::kInput) Fail(err::kBadFileMode);
  size_t scanned = f.in.pos;  // buf[pos, scanned) holds no LF
  for (;;) {
    const char* base = f.buf.get();
    if (const void* lf = std::memchr(base + scanned, '\n', f.in.end - scanned)) {
      size_t at = static_cast<const char*>(lf) - base;
      size_t length = at - f.in.pos;
      if (length > 0 && base[at - 1] == '\r') --length;
      if (length > kMaxLine) Fail(err::kOutOfTextStorage);
      line.assign(base + f.in.pos, length);
      f.in.pos = at + 1;
      return;
    }
    size_t have = f.in.end - f.in.pos;
    if (f.ended) {
      // The last line, without a line end.
      if (have == 0) Fail(err::kInputPastEnd);
      if (have > kMaxLine) Fail(err::kOutOfTextStorage);
      line.assign(base + f.in.pos, have);
      f.in.pos = f.in.end;
      return;
    }
    // Even a CR LF coming next would leave more than kMaxLine bytes of text.
    if (have > kMaxLine + 1) Fail(err::kOutOfTextStorage);
    Refill(f);
    scanned = have;
  }
}

void Dos::Flush(File& f) {
  size_t done = 0;
  while (done < f.out.size()) {
    if (f.drive != 0 && Flag(faults_.vanished, f.drive)) {
      f.out.clear();
      Fail(err::kDiskNotReady);
    }
    ssize_t n = ::write(f.fd, f.out.data() + done, f.out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      f.out.clear();  // lost, as on a real disk; a later Close does not fail again
      Fail(MapErrno(e, Access::kWrite));
    }
    done += static_cast<size_t>(n);
  }
  f.out.clear();
}

void Dos::Write(int handle, std::string_view bytes) {
  File& f = FileOf(handle);
  if (f.mode == OpenMode::kInput) Fail(err::kBadFileMode);
  if (f.budgeted) {
    auto limit = faults_.diskFullAfter.find(f.drive);
    if (limit != faults_.diskFullAfter.end()) {
      int64_t& used = faultWritten_[f.drive];
      int64_t room = std::max<int64_t>(0, limit->second - used);
      if (static_cast<int64_t>(bytes.size()) > room) {
        f.out.append(bytes.substr(0, static_cast<size_t>(room)));
        f.offset += room;
        used += room;
        Flush(f);
        Fail(err::kDiskFull);
      }
      used += static_cast<int64_t>(bytes.size());
    }
  }
  f.out.append(bytes);
  f.offset += static_cast<int64_t>(bytes.size());
  if (f.out.size() >= kOutputBuffer) Flush(f);
}

void Dos::WriteLine(int handle, std::string_view text) {
  Write(handle, text);
  Write(handle, "\r\n");
}

int64_t Dos::Length(int handle) {
  File& f = FileOf(handle);
  if (f.mode != OpenMode::kInput) Flush(f);
  struct stat st {};
  if (fstat(f.fd, &st) != 0) Fail(MapErrno(errno, Access::kRead));
  return st.st_size;
}

int32_t Dos::Position128Slow(int handle) {
  File& f = FileOf(handle);
  int64_t bytes =
      f.mode == OpenMode::kInput ? f.in.offset + static_cast<int64_t>(f.in.pos) : f.offset;
  return static_cast<int32_t>(std::min<int64_t>(bytes / 128, INT32_MAX));
}

void Dos::Rename(std::string_view from, std::string_view to) {
  Resolved a = Resolve(from, false);
  Resolved b = Resolve(to, false);
  if (a.driveMissing || b.driveMissing) Fail(err::kPathNotFound);
  if (a.drive != b.drive) Fail(err::kRenameAcrossDisks);
  if (a.outside || b.outside) Fail(err::kPathAccess);
  if (a.parentMissing) Fail(err::kPathNotFound);
  if (!a.exists) Fail(err::kFileNotFound);
  if (b.parentMissing) Fail(err::kPathNotFound);
  if (a.drive != 0 && Flag(faults_.writeProtected, a.drive)) Fail(err::kWriteProtected);
  if (faults_.renameFails) Fail(err::kWriteProtected);
  if (b.exists) Fail(err::kFileExists);
  // The host refuses to replace an existing `to`, so a file appearing meanwhile survives.
  if (renameat2(AT_FDCWD, a.host.c_str(), AT_FDCWD, b.host.c_str(), RENAME_NOREPLACE) == 0) return;
  int e = errno;
  if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
    // A file system without the no-replace rename: a hard link refuses to replace as well.
    if (a.isDir) {
      if (::rename(a.host.c_str(), b.host.c_str()) == 0) return;
      e = errno;
    } else if (::link(a.host.c_str(), b.host.c_str()) == 0) {
      if (::unlink(a.host.c_str()) == 0) return;
      e = errno;
      ::unlink(b.host.c_str());
    } else {
      e = errno;
    }
  }
  Fail(MapErrno(e, Access::kWrite));
}

void Dos::Remove(std::string_view path) {
  Resolved r = Resolve(path, false);
  if (r.outside) Fail(err::kPathAccess);
  if (r.driveMissing || r.parentMissing) Fail(err::kPathNotFound);
  if (!r.exists) Fail(err::kFileNotFound);
  if (r.isDir) Fail(err::kPathAccess);
  if (r.drive != 0 && Flag(faults_.writeProtected, r.drive)) Fail(err::kWriteProtected);
  if (::unlink(r.host.c_str()) != 0) Fail(MapErrno(errno, Access::kWrite));
}

bool Dos::FindFirst(std::string_view pattern, uint8_t attributes, DirSearch& search,
                    DirEntry& entry) {
  search = DirSearch{};
  entry = DirEntry{};
  // Split off the last component (Shift JIS walk) and resolve the folder before it.
  size_t cut = (pattern.size() >= 2 && pattern[1] == ':' && IsDriveLetter(pattern[0])) ? 2 : 0;
  for (size_t i = cut; i < pattern.size();) {
    if (IsLeadByte(static_cast<unsigned char>(pattern[i])) && i + 1 < pattern.size()) {
      i += 2;
    } else {
      if (pattern[i] == '\\' || pattern[i] == '/') cut = i + 1;
      ++i;
    }
  }
  std::string_view name = pattern.substr(cut);
  if (name.empty()) return false;
  Resolved d = Resolve(pattern.substr(0, cut), true);
  if (d.driveMissing || d.parentMissing || d.outside || !d.exists || !d.isDir) return false;

  // A subdirectory shows "." and ".." first; a root shows neither.
  if (d.depth > 0 && (attributes & kAttrDirectory) != 0) {
    fs::path dirs[2] = {d.host, d.host.parent_path()};
    const char* names[2] = {".", ".."};
    for (int i = 0; i < 2; ++i) {
      struct stat st {};
      if (!dosname::MatchPattern(name, names[i]) || stat(dirs[i].c_str(), &st) != 0) continue;
      DirEntry e = MakeEntry(names[i], st);
      e.attribute = kAttrDirectory;
      e.size = 0;
      search.matches.push_back(std::move(e));
    }
  }
  size_t firstEntry = search.matches.size();
  std::vector<HostEntry> entries = ListHost(d.host, d.root);
  if (dosname::HasWildcard(name)) {
    for (const HostEntry& e : entries) {
      if (e.view.empty() || !dosname::MatchPattern(name, e.view)) continue;
      DirEntry de = MakeEntry(e.view, e.st);
      if (Admitted(de.attribute, attributes)) search.matches.push_back(std::move(de));
    }
  } else if (name == "." || name == "..") {
    // Only the entries above.
  } else if (IsFormableName(name)) {
    // No wildcard: exactly the entry the name resolves to.
    const HostEntry* e = Match(entries, name);
    if (e != nullptr && !e->view.empty()) {
      DirEntry de = MakeEntry(e->view, e->st);
      if (Admitted(de.attribute, attributes)) search.matches.push_back(std::move(de));
    }
  }
  std::sort(search.matches.begin() + static_cast<std::ptrdiff_t>(firstEntry), search.matches.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return FindNext(search, entry);
}

bool Dos::FindNext(DirSearch& search, DirEntry& entry) {
  if (search.next >= search.matches.size()) {
    entry = DirEntry{};
    return false;
  }
  entry = search.matches[search.next++];
  return true;
}

bool Dos::DiskFree(int drive, DiskFreeInfo& info) {
  info = DiskFreeInfo{};
  if (!DriveExists(drive)) return false;
  char letter = static_cast<char>('A' + drive - 1);
  auto forced = faults_.freeBytes.find(letter);
  if (forced != faults_.freeBytes.end()) {
    info.bytesPerSector = 1;
    info.sectorsPerCluster = 1;
    info.freeClusters = static_cast<uint32_t>(std::min<uint64_t>(forced->second, kMaxReportedFree));
    return true;
  }
  struct statvfs vfs {};
  if (statvfs(drives_.at(letter).root.c_str(), &vfs) != 0) return false;
  uint64_t freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  freeBytes = std::min<uint64_t>(freeBytes, kMaxReportedFree);
  // 512-byte sectors, the smallest cluster (up to 64 sectors) that keeps the count in 16 bits.
  uint32_t sectors = 1;
  while (sectors < 64 && freeBytes / (512u * sectors) > 65535) sectors *= 2;
  info.bytesPerSector = 512;
  info.sectorsPerCluster = sectors;
  info.freeClusters =
      static_cast<uint32_t>(std::min<uint64_t>(freeBytes / (512u * sectors), 65535));
  return true;
}

}  // namespace mz
