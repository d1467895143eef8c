#include "platform/dos.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/dos_folders.hpp"
#include "platform/dos_host.hpp"
#include "platform/dos_journal.hpp"
#include "platform/dos_names.hpp"
#include "platform/errors.hpp"
#include "platform/sjis.hpp"

namespace mz {
namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxLine = Dos::kMaxLineBytes;
constexpr size_t kInputBuffer = Dos::kReadBufferBytes;
constexpr size_t kOutputBuffer = 256 << 10;
// A replacement's bytes are handed to the disk in pieces while it is written, so that the
// synchronisation before its commit waits for little.
constexpr int64_t kWritebackBytes = 8 << 20;
constexpr int64_t kMaxReportedFree = 2147483647;

using doshost::Access;
using doshost::Canonical;
using doshost::MapErrno;
using doshost::Within;

[[noreturn]] void Fail(int number) { throw ProgramError{number}; }
// The host refused: its errno's error number, with the errno kept for whoever reports it.
[[noreturn]] void FailHost(int e, Access access) { throw ProgramError{MapErrno(e, access), e}; }

char UpperDrive(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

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

// The last component's stem and extension, split at its last dot.
std::string_view StemOf(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}
std::string_view ExtensionOf(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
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
  bool ended = false;              // physical end or a Ctrl-Z reached: nothing more comes into buf
  uint64_t device = 0, inode = 0;  // the input file's identity
  // Output: out.data[0, out.pos) not yet written; `written` bytes of the file stand before them.
  std::unique_ptr<char[]> outBuf;
  WriteWindow out;
  int64_t written = 0;
  int64_t writtenBack = 0;  // bytes handed to the disk early (a replacement)
  // A replacement (OpenReplacement): the hidden file, and the file it is put at.
  bool replacement = false;
  fs::path temp;
  fs::path target;
  bool targetExisted = false;
  uint64_t targetDevice = 0, targetInode = 0;
  std::string targetName;                       // the DOS name of the target, for its view
  doslist::FolderViews* targetViews = nullptr;  // the views of the target's folder
};

struct Dos::Resolved {
  char drive = 0;              // drive the path lies on (0: outside every mapped drive)
  bool driveMissing = false;   // names a drive letter that is not mapped
  bool parentMissing = false;  // a folder on the way does not exist or is no folder
  bool outside = false;        // reaches through a symlink leading outside the root
  bool exists = false;         // the last component exists
  bool isDir = false;
  bool viaAlias = false;  // the last component named an existing host file by its alias
  size_t depth = 0;       // components below the root
  fs::path root;
  fs::path host;
  struct stat st {};  // the last component's (its target for a symlink), when it exists
  std::string name;   // the last component as given
  dosname::HostForm form = dosname::HostForm::kUtf8;  // of the host names in the last folder
  doslist::FolderViews* views = nullptr;  // the last folder's views; nullptr when not listed
};

// A rename checked and its host names fixed, ready to be made.
struct Dos::RenameStep {
  Resolved from;
  Resolved to;
  fs::path toHost;  // the host name `to` gets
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
  bool folderKnown = false;  // r.st is the stat of the folder current() names
  for (size_t i = 0; i < p.parts.size(); ++i) {
    std::string_view c = p.parts[i];
    if (c.empty() && i + 1 == p.parts.size() && trailingSeparatorOk) break;
    bool dots = c == "." || c == "..";
    if (!dots && !dosname::IsFormable(c)) Fail(err::kBadFileName);
    // A name (or "." / "..") below something that is no existing folder.
    if (!r.exists || !r.isDir) r.parentMissing = true;
    r.name.assign(c);
    r.viaAlias = false;
    r.views = nullptr;
    if (dots) {
      if (c == ".." && !stack.empty()) {
        stack.pop_back();  // never above the root
        folderKnown = false;
      }
      continue;
    }
    if (r.parentMissing) {
      std::optional<std::string> host = dosname::SjisToHost(c, dosname::HostForm::kUtf8);
      if (!host) Fail(err::kBadFileName);
      stack.push_back(*host);
      r.exists = false;
      continue;
    }
    doslist::Listing listing = Look(current(), folderKnown ? &r.st : nullptr, r.root, c);
    r.views = listing.views;
    r.form = listing.form;
    if (const doslist::HostEntry* e = doslist::Match(listing, c)) {
      if (e->outside) {
        r.outside = true;
        r.exists = false;
        return r;
      }
      stack.push_back(e->host);
      r.isDir = S_ISDIR(e->st.st_mode);
      r.st = e->st;
      folderKnown = r.isDir;
      r.viaAlias = e->view == dosname::Fold(c) && !(e->sjis && dosname::Fold(*e->sjis) == e->view);
      continue;
    }
    // Nothing of that name: the host name a view had earlier in the run, or the name as written.
    const std::optional<std::string> earlier =
        listing.views != nullptr ? listing.views->HostOf(dosname::Fold(c)) : std::nullopt;
    if (earlier) {
      stack.push_back(*earlier);
    } else {
      std::optional<std::string> host = dosname::SjisToHost(c, listing.form);
      if (!host) Fail(err::kBadFileName);
      stack.push_back(*host);
    }
    r.exists = false;
    r.isDir = false;
  }
  if (r.parentMissing) r.exists = false;
  r.depth = stack.size();
  r.host = current();
  return r;
}

doslist::Listing Dos::Look(const fs::path& dir, const struct stat* st, const fs::path& root,
                           std::string_view name) const {
  if (plain_) return doslist::ListHost(dir, root, views_);
  struct stat own {};
  if (st == nullptr) {
    if (::stat(dir.c_str(), &own) != 0) return doslist::ListHost(dir, root, views_);
    st = &own;
  }
  if (!S_ISDIR(st->st_mode)) return doslist::ListHost(dir, root, views_);
  return name.empty() ? dosfolders::ListAll(dir, *st, root, views_)
                      : dosfolders::Lookup(dir, *st, root, views_, name);
}

void Dos::Remember(const Resolved& r, const fs::path& host) const {
  if (r.views != nullptr) doslist::Remember(*r.views, r.name, host.filename().native());
}

bool Dos::OpenForInput(const Resolved& r) const {
  if (!r.exists) return false;
  for (const std::unique_ptr<File>& f : files_) {
    if (f && f->mode == OpenMode::kInput && f->device == static_cast<uint64_t>(r.st.st_dev) &&
        f->inode == static_cast<uint64_t>(r.st.st_ino)) {
      return true;
    }
  }
  return false;
}

void Dos::RefuseOpenForInput(const Resolved& r) const {
  if (OpenForInput(r)) Fail(err::kFileAlreadyOpen);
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

int Dos::FreeHandle() const {
  int handle = 1;
  while (handle <= kMaxFiles && files_[handle]) ++handle;
  if (handle > kMaxFiles) Fail(err::kTooManyFiles);
  return handle;
}

void Dos::Install(int handle, std::unique_ptr<File> f) {
  if (f->mode == OpenMode::kInput) {
    windows_[handle] = &f->in;
  } else {
    f->outBuf.reset(new char[kOutputBuffer]);  // no zero fill
    f->out = WriteWindow{f->outBuf.get(), 0, kOutputBuffer};
    // Writes that count against a fault take the slow path, which counts them.
    if (!f->budgeted) outputWindows_[handle] = &f->out;
  }
  files_[handle] = std::move(f);
}

int Dos::Open(std::string_view path, OpenMode mode) {
  const int handle = FreeHandle();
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
    if (f->fd < 0) FailHost(errno, Access::kRead);
    struct stat st {};
    if (fstat(f->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(f->fd);
      Fail(err::kPathAccess);
    }
    f->device = static_cast<uint64_t>(st.st_dev);
    f->inode = static_cast<uint64_t>(st.st_ino);
    f->buf.reset(new char[kInputBuffer]);  // no zero fill
    f->in.data = f->buf.get();
  } else {
    if (r.drive != 0 && Flag(faults_.writeProtected, r.drive)) Fail(err::kWriteProtected);
    if (r.exists && r.isDir) Fail(err::kPathAccess);
    RefuseOpenForInput(r);
    const int how = mode == OpenMode::kOutput ? O_TRUNC : O_APPEND;
    if (r.exists) {
      f->fd = ::open(r.host.c_str(), O_WRONLY | O_CLOEXEC | how);
    } else {
      // A new file, never one that stands there unlisted (an entry the listing refused, or the
      // case twin of a folder that ignores case).
      f->fd =
          ::open(r.host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | how, 0666);
    }
    if (f->fd < 0) FailHost(errno, Access::kWrite);
    if (!r.exists) Remember(r, r.host);
    if (mode == OpenMode::kAppend) {
      struct stat st {};
      if (fstat(f->fd, &st) == 0) f->written = st.st_size;
    }
    f->budgeted = r.drive != 0 && faults_.diskFullAfter.count(r.drive) != 0;
  }
  Install(handle, std::move(f));
  return handle;
}

int Dos::OpenReplacement(std::string_view path) {
  const int handle = FreeHandle();
  Resolved r = Resolve(path, false);
  if (r.outside) Fail(err::kPathAccess);
  if (r.driveMissing || r.parentMissing) Fail(err::kPathNotFound);
  if (r.drive != 0 && Flag(faults_.writeProtected, r.drive)) Fail(err::kWriteProtected);
  if (r.exists && r.isDir) Fail(err::kPathAccess);
  const bool inPlace = r.exists && !OpenForInput(r);
  if (inPlace) {
    // The file that will be replaced must be one that could be written.
    int probe = ::open(r.host.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) FailHost(errno, Access::kWrite);
    ::close(probe);
  }
  auto f = std::make_unique<File>();
  f->mode = OpenMode::kOutput;
  f->drive = r.drive;
  f->replacement = true;
  f->target = r.host;
  f->targetExisted = r.exists;
  f->targetDevice = static_cast<uint64_t>(r.st.st_dev);
  f->targetInode = static_cast<uint64_t>(r.st.st_ino);
  f->targetName = r.name;
  f->targetViews = r.views;
  f->fd = dosjournal::CreateHidden(r.host.parent_path(), f->temp);
  if (f->fd < 0) FailHost(errno, Access::kWrite);
  // A file replaced in place keeps its permissions, as one written over would.
  if (inPlace) ::fchmod(f->fd, r.st.st_mode & 07777);
  f->budgeted = r.drive != 0 && faults_.diskFullAfter.count(r.drive) != 0;
  Install(handle, std::move(f));
  return handle;
}

void Dos::Close(int handle) {
  if (handle < 1 || handle > kMaxFiles || !files_[handle]) return;
  if (files_[handle]->replacement) {
    Discard(handle);
    return;
  }
  std::unique_ptr<File> f = std::move(files_[handle]);
  windows_[handle] = nullptr;
  outputWindows_[handle] = nullptr;
  ProgramError failure;
  if (f->mode != OpenMode::kInput) {
    try {
      Flush(*f);
    } catch (const ProgramError& e) {
      failure = e;
    }
  }
  if (::close(f->fd) != 0 && failure.number == 0 && f->mode != OpenMode::kInput) {
    failure = ProgramError{MapErrno(errno, Access::kWrite), errno};
  }
  if (failure.number != 0) throw failure;
}

void Dos::Discard(int handle) noexcept {
  std::unique_ptr<File> f = std::move(files_[handle]);
  windows_[handle] = nullptr;
  outputWindows_[handle] = nullptr;
  if (f->replacement) ::unlink(f->temp.c_str());
  ::close(f->fd);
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
  f.in.end += ReadHost(f, f.buf.get() + f.in.end, kInputBuffer - f.in.end);
}

size_t Dos::ReadHost(File& f, char* to, size_t size) {
  if (f.ended) return 0;
  if (f.drive != 0 && Flag(faults_.vanished, f.drive)) Fail(err::kDiskNotReady);
  ssize_t n;
  do {
    n = ::read(f.fd, to, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) FailHost(errno, Access::kRead);
  if (n == 0) {
    f.ended = true;
    return 0;
  }
  if (const void* z = std::memchr(to, 0x1A, static_cast<size_t>(n))) {
    f.ended = true;
    return static_cast<size_t>(static_cast<const char*>(z) - to);
  }
  return static_cast<size_t>(n);
}

size_t Dos::ReadBytes(int handle, char* to, size_t size) {
  File& f = FileOf(handle);
  if (f.mode != OpenMode::kInput) Fail(err::kBadFileMode);
  if (f.in.pos < f.in.end) {
    const size_t n = std::min(size, f.in.end - f.in.pos);
    std::memcpy(to, f.buf.get() + f.in.pos, n);
    f.in.pos += n;
    return n;
  }
  // The buffer is used up: from the file straight into `to`, past the buffer.
  const size_t n = ReadHost(f, to, size);
  f.in.offset += static_cast<int64_t>(n);
  return n;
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

void Dos::WriteHostFd(int fd, char drive, const char* data, size_t size) {
  if (drive != 0 && Flag(faults_.vanished, drive)) Fail(err::kDiskNotReady);
  auto kill = drive == 0 ? faults_.killAfterBytes.end() : faults_.killAfterBytes.find(drive);
  bool dies = false;
  if (kill != faults_.killAfterBytes.end()) {
    int64_t& done = killWritten_[drive];
    const int64_t room = std::max<int64_t>(0, kill->second - done);
    if (static_cast<int64_t>(size) >= room) {
      size = static_cast<size_t>(room);
      dies = true;
    }
    done += static_cast<int64_t>(size);
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailHost(errno, Access::kWrite);
    }
    done += static_cast<size_t>(n);
  }
  if (dies) ::raise(SIGKILL);
}

void Dos::WriteHost(File& f, const char* data, size_t size) {
  WriteHostFd(f.fd, f.drive, data, size);
  f.written += static_cast<int64_t>(size);
  if (f.replacement && f.written - f.writtenBack >= kWritebackBytes) {
    ::sync_file_range(f.fd, f.writtenBack, f.written - f.writtenBack, SYNC_FILE_RANGE_WRITE);
    f.writtenBack = f.written;
  }
}

void Dos::Flush(File& f) {
  const size_t size = f.out.pos;
  f.out.pos = 0;  // lost on a failure, as on a real disk; a later Close does not fail again
  if (size > 0) WriteHost(f, f.out.data, size);
}

void Dos::WriteSlow(int handle, std::string_view bytes) {
  File& f = FileOf(handle);
  if (f.mode == OpenMode::kInput) Fail(err::kBadFileMode);
  if (f.budgeted) {
    auto limit = faults_.diskFullAfter.find(f.drive);
    if (limit != faults_.diskFullAfter.end()) {
      int64_t& used = faultWritten_[f.drive];
      int64_t room = std::max<int64_t>(0, limit->second - used);
      if (static_cast<int64_t>(bytes.size()) > room) {
        // What fits is written, then the disk is full.
        bytes = bytes.substr(0, static_cast<size_t>(room));
        used += room;
        if (bytes.size() > f.out.size - f.out.pos) Flush(f);
        if (!bytes.empty()) std::memcpy(f.out.data + f.out.pos, bytes.data(), bytes.size());
        f.out.pos += bytes.size();
        Flush(f);
        Fail(err::kDiskFull);
      }
      used += static_cast<int64_t>(bytes.size());
    }
  }
  if (bytes.size() > f.out.size - f.out.pos) {
    Flush(f);
    if (bytes.size() >= f.out.size) {
      WriteHost(f, bytes.data(), bytes.size());
      return;
    }
  }
  if (!bytes.empty()) std::memcpy(f.out.data + f.out.pos, bytes.data(), bytes.size());
  f.out.pos += bytes.size();
}

int64_t Dos::Length(int handle) {
  File& f = FileOf(handle);
  if (f.mode != OpenMode::kInput) Flush(f);
  struct stat st {};
  if (fstat(f.fd, &st) != 0) FailHost(errno, Access::kRead);
  return st.st_size;
}

int32_t Dos::Position128Slow(int handle) {
  File& f = FileOf(handle);
  int64_t bytes = f.mode == OpenMode::kInput ? f.in.offset + static_cast<int64_t>(f.in.pos)
                                             : f.written + static_cast<int64_t>(f.out.pos);
  return static_cast<int32_t>(std::min<int64_t>(bytes / 128, INT32_MAX));
}

Dos::RenameStep Dos::PrepareRename(std::string_view from, std::string_view to) const {
  RenameStep step{Resolve(from, false), Resolve(to, false), {}};
  const Resolved& a = step.from;
  const Resolved& b = step.to;
  if (a.driveMissing || b.driveMissing) Fail(err::kPathNotFound);
  if (a.drive != b.drive) Fail(err::kRenameAcrossDisks);
  if (a.outside || b.outside) Fail(err::kPathAccess);
  if (a.parentMissing) Fail(err::kPathNotFound);
  if (!a.exists) Fail(err::kFileNotFound);
  if (b.parentMissing) Fail(err::kPathNotFound);
  if (a.drive != 0 && Flag(faults_.writeProtected, a.drive)) Fail(err::kWriteProtected);
  if (faults_.renameFails) Fail(err::kWriteProtected);
  if (b.exists) Fail(err::kFileExists);
  RefuseOpenForInput(a);
  step.toHost = b.host;
  // Through an alias, a new extension keeps the host name's stem.
  const bool earlierView = b.views != nullptr && b.views->HostOf(dosname::Fold(b.name));
  if (a.viaAlias && !earlierView && a.host.parent_path() == b.host.parent_path() &&
      dosname::Fold(StemOf(a.name)) == dosname::Fold(StemOf(b.name)) &&
      dosname::Fold(ExtensionOf(a.name)) != dosname::Fold(ExtensionOf(b.name))) {
    const std::string fromHost = a.host.filename().native();
    std::optional<std::string> ext =
        dosname::SjisToHost(ExtensionOf(b.name), dosname::FormOf(fromHost));
    if (!ext) Fail(err::kBadFileName);
    std::string name(StemOf(fromHost));
    if (!ext->empty()) name += "." + *ext;
    step.toHost = b.host.parent_path() / name;
  }
  return step;
}

void Dos::HostRename(const fs::path& from, const fs::path& to, bool replace, bool isDir) {
  if (faults_.killBeforeRename != 0 && ++renames_ == faults_.killBeforeRename) ::raise(SIGKILL);
  if (replace) {
    if (::rename(from.c_str(), to.c_str()) == 0) return;
    FailHost(errno, Access::kWrite);
  }
  // The host refuses to replace an existing `to`, so a file appearing meanwhile survives.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  int e = errno;
  if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
    // A file system without the no-replace rename: a hard link refuses to replace as well.
    if (isDir) {
      if (::rename(from.c_str(), to.c_str()) == 0) return;
      e = errno;
    } else if (::link(from.c_str(), to.c_str()) == 0) {
      if (::unlink(from.c_str()) == 0) return;
      e = errno;
      ::unlink(to.c_str());
    } else {
      e = errno;
    }
  }
  FailHost(e, Access::kWrite);
}

void Dos::Rename(std::string_view from, std::string_view to) {
  RenameStep step = PrepareRename(from, to);
  HostRename(step.from.host, step.toHost, false, step.from.isDir);
  Remember(step.to, step.toHost);
}

void Dos::CheckRename(std::string_view from, std::string_view to) const { PrepareRename(from, to); }

void Dos::Remove(std::string_view path) {
  Resolved r = Resolve(path, false);
  if (r.outside) Fail(err::kPathAccess);
  if (r.driveMissing || r.parentMissing) Fail(err::kPathNotFound);
  if (!r.exists) Fail(err::kFileNotFound);
  if (r.isDir) Fail(err::kPathAccess);
  if (r.drive != 0 && Flag(faults_.writeProtected, r.drive)) Fail(err::kWriteProtected);
  RefuseOpenForInput(r);
  if (::unlink(r.host.c_str()) != 0) FailHost(errno, Access::kWrite);
}

void Dos::RememberTarget(const File& f) {
  if (!f.targetExisted) {
    Resolved target;
    target.views = f.targetViews;
    target.name = f.targetName;
    Remember(target, f.target);
  }
  doshost::SyncFolder(f.target.parent_path());
}

bool Dos::StillTarget(const File& f) {
  struct stat now {};
  return f.targetExisted && ::stat(f.target.c_str(), &now) == 0 &&
         static_cast<uint64_t>(now.st_dev) == f.targetDevice &&
         static_cast<uint64_t>(now.st_ino) == f.targetInode;
}

void Dos::CommitReplacement(int handle, std::string_view moveFrom, std::string_view moveTo) {
  File& f = FileOf(handle);
  if (!f.replacement) Fail(err::kBadFileMode);
  const fs::path journal = dosjournal::RecordOf(f.temp);
  bool journalWritten = false;
  try {
    Flush(f);
    if (::fsync(f.fd) != 0) FailHost(errno, Access::kWrite);
    RenameStep step = PrepareRename(moveFrom, moveTo);

    // The record first: from the moment the first rename may have happened, it is on the disk.
    int jfd = dosjournal::CreateRecord(journal);
    if (jfd < 0) FailHost(errno, Access::kWrite);
    journalWritten = true;
    const std::string record = dosjournal::RecordBytes(f.target, step.from.host, step.toHost);
    try {
      WriteHostFd(jfd, f.drive, record.data(), record.size());
      if (::fsync(jfd) != 0) FailHost(errno, Access::kWrite);
    } catch (...) {
      ::close(jfd);
      throw;
    }
    ::close(jfd);
    doshost::SyncFolder(f.temp.parent_path());

    HostRename(step.from.host, step.toHost, false, step.from.isDir);
    Remember(step.to, step.toHost);
    doshost::SyncFolder(step.toHost.parent_path());
    try {
      HostRename(f.temp, f.target, StillTarget(f), false);
    } catch (...) {
      // The file moved aside goes back; failing that, the record makes the next job's start put
      // the new file in place.
      if (::rename(step.toHost.c_str(), step.from.host.c_str()) != 0) {
        journalWritten = false;
        ::close(f.fd);
        files_[handle].reset();
        outputWindows_[handle] = nullptr;
      }
      throw;
    }
    RememberTarget(f);
    ::unlink(journal.c_str());
  } catch (...) {
    if (journalWritten) ::unlink(journal.c_str());
    if (files_[handle]) Discard(handle);
    throw;
  }
  std::unique_ptr<File> done = std::move(files_[handle]);
  outputWindows_[handle] = nullptr;
  ::close(done->fd);
}

void Dos::CommitNewFile(int handle, bool replace) {
  File& f = FileOf(handle);
  if (!f.replacement) Fail(err::kBadFileMode);
  try {
    Flush(f);
    if (::fsync(f.fd) != 0) FailHost(errno, Access::kWrite);
    HostRename(f.temp, f.target, replace && StillTarget(f), false);
    RememberTarget(f);
  } catch (...) {
    if (files_[handle]) Discard(handle);
    throw;
  }
  std::unique_ptr<File> done = std::move(files_[handle]);
  outputWindows_[handle] = nullptr;
  ::close(done->fd);
}

void Dos::NoteReadStopped(int handle) noexcept {
  if (stoppedRead_ || handle < 1 || handle > kMaxFiles || !files_[handle]) return;
  const File& f = *files_[handle];
  if (f.mode != OpenMode::kInput) return;
  stoppedRead_ = StoppedRead{f.device, f.inode, f.in.offset + static_cast<int64_t>(f.in.pos)};
}

void Dos::CompleteReplacements(std::string_view folder) noexcept {
  fs::path dir;
  try {
    Resolved d = Resolve(folder, true);
    if (d.driveMissing || d.parentMissing || d.outside || !d.exists || !d.isDir) return;
    if (d.drive != 0 && (Flag(faults_.writeProtected, d.drive) || Flag(faults_.vanished, d.drive)))
      return;
    dir = d.host;
  } catch (const ProgramError&) {
    return;
  }
  std::optional<std::vector<std::string>> hidden;
  if (struct stat st{}; !plain_ && ::stat(dir.c_str(), &st) == 0) {
    hidden = dosfolders::HiddenNames(dir, st);
  }
  if (!hidden) hidden = doshost::HiddenNames(dir);
  // A record is taken only as this program writes it: the file moved aside on a mapped drive.
  dosjournal::CompleteIn(dir, *hidden, [&](const fs::path& p) {
    for (const auto& [letter, drive] : drives_) {
      if (Within(p.lexically_normal(), drive.root)) return true;
    }
    return false;
  });
}

bool Dos::FindFirst(std::string_view pattern, uint8_t attributes, DirSearch& search,
                    DirEntry& entry) {
  search = DirSearch{};
  entry = DirEntry{};
  const auto [folder, name] = dossearch::SplitPattern(pattern);
  if (name.empty()) return false;
  Resolved d = Resolve(folder, true);
  if (d.driveMissing || d.parentMissing || d.outside || !d.exists || !d.isDir) return false;
  // With a wildcard every entry, without one the entry the name means.
  const doslist::Listing listing =
      Look(d.host, nullptr, d.root, dosname::HasWildcard(name) ? "" : name);
  dossearch::Collect(listing, d.host, d.host.parent_path(), d.depth > 0, name, attributes, search);
  return FindNext(search, entry);
}

bool Dos::FindNext(DirSearch& search, DirEntry& entry) { return dossearch::Next(search, entry); }

bool Dos::FirstEntry(std::string_view pattern, uint8_t attributes, DirEntry& entry) {
  entry = DirEntry{};
  const auto [folder, name] = dossearch::SplitPattern(pattern);
  if (plain_ || name.empty() || !dosname::HasWildcard(name)) {
    DirSearch search;
    return FindFirst(pattern, attributes, search, entry);
  }
  Resolved d = Resolve(folder, true);
  if (d.driveMissing || d.parentMissing || d.outside || !d.exists || !d.isDir) return false;
  DirSearch dots;
  dossearch::Collect(doslist::Listing{}, d.host, d.host.parent_path(), d.depth > 0, name,
                     attributes, dots);
  if (!dots.matches.empty()) return dossearch::Next(dots, entry);
  struct stat st {};
  if (::stat(d.host.c_str(), &st) != 0) return false;
  const std::optional<doslist::HostEntry> first =
      dosfolders::First(d.host, st, d.root, views_, name, [&](bool folder) {
        return dossearch::Admitted(folder ? kAttrDirectory : kAttrArchive, attributes);
      });
  if (!first) return false;
  entry = dossearch::MakeEntry(first->view, first->st);
  return true;
}

void Dos::KeepFolder(const fs::path& hostFolder) { dosfolders::Keep(Canonical(hostFolder)); }
void Dos::BeforeFork(const std::vector<fs::path>& hostFolders) {
  dosfolders::BeforeFork(hostFolders);
}
void Dos::AfterFork(bool child) { dosfolders::AfterFork(child); }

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
