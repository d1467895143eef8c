#include "platform/dos_folders.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

namespace mz::dosfolders {
namespace fs = std::filesystem;
namespace {

// What a folder's entry is to the listing: a file or folder is listed, a symlink makes the
// folder one for the plain listing, anything else (a FIFO, a device, a name gone) is not there.
enum class Kind { kFile, kFolder, kLink, kNone };

Kind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return Kind::kFile;
  if (S_ISDIR(mode)) return Kind::kFolder;
  if (S_ISLNK(mode)) return Kind::kLink;
  return Kind::kNone;
}

// The kind of `name` in the folder at `dir` as it stands now.
Kind KindNow(const fs::path& dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(AT_FDCWD, (dir / name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::kNone;
  return KindOfMode(st.st_mode);
}

// A listed name, as far as it does not depend on the run. Where the Shift JIS form, or its
// folded form, is the host name itself (every upper-case ASCII name), it is not stored again.
struct Member {
  std::unique_ptr<std::string> sjis;  // HostToSjis, where it is not the host name
  std::unique_ptr<std::string> fold;  // Fold of it, where that is not the host name
  uint64_t serial = 0;                // when it became a member (later ones higher)
  bool hasSjis = false;
  bool shortName = false;  // the Shift JIS form is a valid 8.3 name
  bool folder = false;
  bool sjisForm = false;  // the host name is in the Shift JIS form
};
using Members = std::map<std::string, Member, std::less<>>;
using MemberRef = const Members::value_type*;

std::optional<std::string> SjisOf(MemberRef e) {
  if (!e->second.hasSjis) return std::nullopt;
  return e->second.sjis ? *e->second.sjis : e->first;
}
// Empty for a name without a Shift JIS form.
std::string_view FoldOf(MemberRef e) {
  if (!e->second.hasSjis) return {};
  return e->second.fold ? std::string_view(*e->second.fold) : std::string_view(e->first);
}

// Members in byte order of their folded forms, then of their host names.
struct FoldOrder {
  using is_transparent = void;
  bool operator()(MemberRef a, MemberRef b) const {
    const std::string_view fa = FoldOf(a), fb = FoldOf(b);
    return fa != fb ? fa < fb : a->first < b->first;
  }
  bool operator()(MemberRef a, std::string_view fold) const { return FoldOf(a) < fold; }
  bool operator()(std::string_view fold, MemberRef b) const { return fold < FoldOf(b); }
};

// What the change-time check compares.
struct Stamp {
  timespec ctime{};
  timespec mtime{};
  off_t size = 0;
  nlink_t nlink = 0;
  bool operator==(const Stamp& o) const {
    return ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec && size == o.size &&
           nlink == o.nlink;
  }
};
Stamp StampOf(const struct stat& st) { return {st.st_ctim, st.st_mtim, st.st_size, st.st_nlink}; }

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
}

}  // namespace

// The granularity is taken as 2 s where the times show no fraction of a second. (A host that
// stamps changes finely wherever the folder's times were read since, as recent Linux does, never
// leaves a change in the tick of the listing; the rule holds on every host.)
bool TrustedListing(const struct stat& st, const timespec& before) {
  timespec tick{};
  if (::clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0) tick = {0, 10000000};
  const int64_t granularity =
      st.st_ctim.tv_nsec == 0 && st.st_mtim.tv_nsec == 0 ? int64_t{2000000000} : 0;
  return Nanoseconds(st.st_ctim) + Nanoseconds(tick) + granularity < Nanoseconds(before);
}

namespace {

// File systems whose notices report every change of a folder (those made through another
// machine's mount of a network file system, or by a FUSE server, would not come).
bool NoticesComplete(const fs::path& dir) {
  struct statfs s {};
  if (::statfs(dir.c_str(), &s) != 0) return false;
  switch (static_cast<uint64_t>(s.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0x52654973:  // reiserfs
    case 0x3153464A:  // jfs
    case 0x4D44:      // vfat
    case 0x2011BAB0:  // exfat
    case 0x7366746E:  // ntfs3
    case 0x794C7630:  // overlay
      return true;
    default:
      return false;
  }
}

// IN_ATTRIB for the folder itself: a folder that can no longer be looked into is read again.
constexpr uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_ONLYDIR;

// A name whose view needs nothing else of the folder: a valid 8.3 name without "~" and without a
// case twin is listed as itself whatever else the folder holds, and no other name's view
// depends on it (aliases all hold "~"). A first listing gives every other name the view it
// gives the others alone (dosname::ViewNames of them), so only those are stored.
bool StandsAlone(MemberRef e, size_t sameFold) {
  return e->second.shortName && sameFold == 1 && FoldOf(e).find('~') == std::string_view::npos;
}

struct Folder final : doslist::ImplicitViews {
  doslist::FolderKey key;
  fs::path path;                                 // where it was reached last
  bool noticed = false;                          // its file system's notices are complete
  int watch = -1;                                // its watch in the process's notices; -1: none
  bool stale = true;                             // to be read again (by difference)
  Stamp stamp;                                   // change-time check: the folder when it was read
  bool trusted = false;                          // no change since can have kept that stamp
  std::vector<std::string> touched;              // names the notices named, not yet looked at
  Members members;                               // files and folders, by host name
  std::set<MemberRef, FoldOrder> folded;         // the members whose folded form is not their name
  std::set<std::string, std::less<>> dependent;  // host names that do not stand alone
  std::vector<MemberRef> alone;                  // the others, in FoldOrder
  std::set<std::string> links;                   // symlinks among the entries
  std::set<std::string> hidden;                  // dot-names
  size_t sjisForms = 0;                          // members in the Shift JIS form
  uint64_t nextSerial = 1;
  // The names that became members while runs are attached (for their next listing).
  std::vector<std::pair<uint64_t, std::string>> added;
  std::vector<doslist::FolderViews*> attached;
  // ViewNames of the dependent names; rebuilt before use when stale.
  std::shared_ptr<const doslist::FreshViews> fresh;
  bool freshStale = true;

  // The members whose folded form is `fold`, in byte order of their host names.
  std::vector<MemberRef> Group(std::string_view fold) const {
    std::vector<MemberRef> group;
    if (auto self = members.find(fold); self != members.end() && FoldOf(&*self) == fold) {
      group.push_back(&*self);
    }
    const auto [from, to] = folded.equal_range(fold);
    for (auto it = from; it != to; ++it) group.push_back(*it);
    std::sort(group.begin(), group.end(),
              [](MemberRef a, MemberRef b) { return a->first < b->first; });
    return group;
  }
  void MarkAlone(MemberRef e) {
    alone.insert(std::lower_bound(alone.begin(), alone.end(), e, FoldOrder{}), e);
  }
  void MarkDependent(MemberRef e) {
    auto it = std::lower_bound(alone.begin(), alone.end(), e, FoldOrder{});
    if (it != alone.end() && *it == e) alone.erase(it);
    dependent.insert(e->first);
  }
  // A member's view in run `v` that it has without storing it: it stood alone when the run
  // first listed the folder and has since (when it stops, the view is stored first).
  bool Implied(const doslist::FolderViews& v, MemberRef e) const {
    return v.implicit == this && e->second.serial < v.attachedAt &&
           dependent.count(e->first) == 0 && v.viewOf.count(e->first) == 0 &&
           !(v.base && v.base->viewOf.count(e->first) != 0);
  }
  // Before member `e` stops standing alone or goes: its implied views stored.
  void Store(MemberRef e) {
    for (doslist::FolderViews* v : attached) {
      if (Implied(*v, e)) v->Give(e->first, std::string(FoldOf(e)));
    }
  }

  std::optional<std::string> ViewOf(const doslist::FolderViews& v,
                                    const std::string& host) override;
  std::optional<std::string> HostOf(const doslist::FolderViews& v,
                                    const std::string& view) override;
  void StoreAll(doslist::FolderViews& v) override;
  void Detach(doslist::FolderViews& v) override;
};

class Cache {
 public:
  std::recursive_mutex mutex;

  Folder* Up(const fs::path& dir, const struct stat& st);
  void Prepare(doslist::FolderViews& v, Folder& f);
  std::shared_ptr<const doslist::FreshViews> Fresh(Folder& f);
  void Refresh(Folder& f, const std::string& name);
  void BeforeFork(const std::vector<fs::path>& dirs);
  void AfterFork(bool child);
  void UseNotices(bool use) {
    Drop();
    useNotices_ = use;
  }

 private:
  void CheckProcess();
  int Notices();
  void Drain();
  void Drop();
  bool Read(Folder& f);
  void Apply(Folder& f);
  void Set(Folder& f, const std::string& name, Kind kind);
  void Add(Folder& f, const std::string& name, bool folder);
  void Remove(Folder& f, Members::iterator it);

  std::map<doslist::FolderKey, std::unique_ptr<Folder>> folders_;
  bool useNotices_ = true;
  int notices_ = -1;
  bool noticesTried_ = false;
  pid_t owner_ = 0;
  std::unordered_map<int, Folder*> byWatch_;
  // Made by BeforeFork for the child.
  int childNotices_ = -1;
  std::vector<std::pair<int, Folder*>> childWatches_;
};

Cache& TheCache() {
  static Cache* cache = new Cache;  // never destroyed: Dos objects may outlive static ones
  return *cache;
}

void Cache::CheckProcess() {
  const pid_t self = ::getpid();
  if (owner_ == self) return;
  // A child forked without AfterFork: the notices are its parent's.
  if (owner_ != 0) Drop();
  owner_ = self;
}

void Cache::Drop() {
  if (notices_ >= 0) ::close(notices_);
  notices_ = -1;
  noticesTried_ = false;
  byWatch_.clear();
  for (auto& [key, f] : folders_) {
    f->watch = -1;
    f->stale = true;
    f->touched.clear();
  }
}

int Cache::Notices() {
  if (!useNotices_) return -1;
  if (notices_ < 0 && !noticesTried_) {
    noticesTried_ = true;
    notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  }
  return notices_;
}

void Cache::Drain() {
  if (notices_ < 0) return;
  alignas(inotify_event) char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(notices_, buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if ((e->mask & IN_Q_OVERFLOW) != 0) {
        for (auto& [key, f] : folders_) {
          f->stale = true;
          f->touched.clear();
        }
        continue;
      }
      auto it = byWatch_.find(e->wd);
      if (it == byWatch_.end()) continue;
      Folder& f = *it->second;
      if ((e->mask & IN_IGNORED) != 0) {
        f.watch = -1;
        f.stale = true;
        byWatch_.erase(it);
      } else if ((e->mask & (IN_DELETE_SELF | IN_UNMOUNT)) != 0 ||
                 ((e->mask & IN_ATTRIB) != 0 && e->len == 0)) {
        f.stale = true;
      } else if ((e->mask & IN_ATTRIB) != 0) {
        // An entry's permissions or times: nothing the listing keeps.
      } else if (e->len > 0 && !f.stale) {
        f.touched.emplace_back(e->name);
      }
    }
  }
}

Folder* Cache::Up(const fs::path& dir, const struct stat& st) {
  CheckProcess();
  Drain();
  const doslist::FolderKey key{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  std::unique_ptr<Folder>& slot = folders_[key];
  if (!slot) {
    slot = std::make_unique<Folder>();
    slot->key = key;
    slot->noticed = NoticesComplete(dir);
  }
  Folder& f = *slot;
  f.path = dir;
  if (f.noticed && f.watch < 0 && Notices() >= 0) {
    // Watched before it is read, so that no change falls between the two.
    const int watch = ::inotify_add_watch(notices_, dir.c_str(), kWatchMask);
    struct stat now {};
    if (watch >= 0 && ::stat(dir.c_str(), &now) == 0 &&
        static_cast<uint64_t>(now.st_dev) == key.first &&
        static_cast<uint64_t>(now.st_ino) == key.second && byWatch_.count(watch) == 0) {
      f.watch = watch;
      byWatch_[watch] = &f;
    }
    f.stale = true;
  }
  if (f.watch >= 0) {
    if (f.stale) return Read(f) ? &f : nullptr;
    Apply(f);
    return &f;
  }
  if (f.stale || !f.trusted || !(f.stamp == StampOf(st))) return Read(f) ? &f : nullptr;
  return &f;
}

bool Cache::Read(Folder& f) {
  // The kernel's clock, the one that stamps the folder, asked directly: the process's view of
  // the time may be shifted (a test's faketime shifts it, and not the file times).
  timespec before{};
  ::syscall(SYS_clock_gettime, CLOCK_REALTIME, &before);
  DIR* d = ::opendir(f.path.c_str());
  if (d == nullptr) return false;
  const int dfd = ::dirfd(d);
  struct stat st {};
  // A folder whose entries cannot be looked at is left to the plain listing, which lists none.
  if (::fstat(dfd, &st) != 0 || static_cast<uint64_t>(st.st_dev) != f.key.first ||
      static_cast<uint64_t>(st.st_ino) != f.key.second ||
      ::faccessat(dfd, ".", X_OK, AT_EACCESS) != 0) {
    ::closedir(d);
    return false;
  }
  // In one block (given back whole when freed): the listing is held for the whole process.
  std::vector<std::pair<std::string, Kind>> now;
  std::set<std::string> hidden;
  while (const struct dirent* de = ::readdir(d)) {
    const std::string_view name = de->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.') {
      hidden.emplace(name);
      continue;
    }
    Kind kind = Kind::kNone;
    switch (de->d_type) {
      case DT_REG:
        kind = Kind::kFile;
        break;
      case DT_DIR:
        kind = Kind::kFolder;
        break;
      case DT_LNK:
        kind = Kind::kLink;
        break;
      case DT_UNKNOWN: {
        struct stat est {};
        if (::fstatat(dfd, de->d_name, &est, AT_SYMLINK_NOFOLLOW) == 0)
          kind = KindOfMode(est.st_mode);
        break;
      }
      default:
        break;
    }
    if (kind != Kind::kNone) now.emplace_back(name, kind);
  }
  ::closedir(d);
  std::sort(now.begin(), now.end());
  const auto listed = [&](const std::string& name) {
    auto it = std::lower_bound(now.begin(), now.end(), name,
                               [](const auto& a, const std::string& n) { return a.first < n; });
    return it != now.end() && it->first == name;
  };
  // The difference: what went, then what came or changed its kind.
  std::vector<std::string> gone;
  for (const auto& [name, m] : f.members) {
    if (!listed(name)) gone.push_back(name);
  }
  for (const std::string& name : f.links) {
    if (!listed(name)) gone.push_back(name);
  }
  for (const std::string& name : gone) Set(f, name, Kind::kNone);
  for (const auto& [name, kind] : now) Set(f, name, kind);
  f.hidden = std::move(hidden);
  f.stamp = StampOf(st);
  f.trusted = TrustedListing(st, before);
  f.stale = false;
  f.touched.clear();
  return true;
}

void Cache::Apply(Folder& f) {
  if (f.touched.empty()) return;
  std::vector<std::string> names = std::move(f.touched);
  f.touched.clear();
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) Refresh(f, name);
}

void Cache::Refresh(Folder& f, const std::string& name) {
  if (name[0] == '.') {
    struct stat st {};
    if (::fstatat(AT_FDCWD, (f.path / name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      f.hidden.insert(name);
    } else {
      f.hidden.erase(name);
    }
    return;
  }
  Set(f, name, KindNow(f.path, name));
}

void Cache::Set(Folder& f, const std::string& name, Kind kind) {
  auto member = f.members.find(name);
  if (kind == Kind::kLink) {
    f.links.insert(name);
  } else {
    f.links.erase(name);
  }
  if (kind == Kind::kFile || kind == Kind::kFolder) {
    if (member == f.members.end()) {
      Add(f, name, kind == Kind::kFolder);
    } else {
      member->second.folder = kind == Kind::kFolder;
    }
  } else if (member != f.members.end()) {
    Remove(f, member);
  }
}

void Cache::Add(Folder& f, const std::string& name, bool folder) {
  Member m;
  const std::optional<std::string> sjis = dosname::HostToSjis(name);
  m.hasSjis = sjis.has_value();
  std::string fold;
  if (sjis) {
    fold = dosname::Fold(*sjis);
    if (*sjis != name) m.sjis = std::make_unique<std::string>(*sjis);
    if (fold != name) m.fold = std::make_unique<std::string>(fold);
  }
  m.shortName = sjis && dosname::IsValid83(*sjis);
  m.folder = folder;
  m.sjisForm = dosname::FormOf(name) == dosname::HostForm::kSjis;
  m.serial = f.nextSerial++;
  // A case twin: the one that stood alone stops, and both depend on the folder from now on.
  const std::vector<MemberRef> group = f.Group(fold);
  for (MemberRef other : group) {
    if (f.dependent.count(other->first) == 0) {
      f.Store(other);
      f.MarkDependent(other);
    }
  }
  const auto [it, made] = f.members.emplace(name, std::move(m));
  MemberRef e = &*it;
  if (e->second.fold) f.folded.insert(e);
  if (StandsAlone(e, group.size() + 1)) {
    f.MarkAlone(e);
  } else {
    f.dependent.insert(name);
    f.freshStale = true;
  }
  if (e->second.sjisForm) ++f.sjisForms;
  if (!f.attached.empty()) f.added.emplace_back(e->second.serial, name);
}

void Cache::Remove(Folder& f, Members::iterator it) {
  MemberRef e = &*it;
  const std::vector<MemberRef> group = f.Group(FoldOf(e));
  f.Store(e);
  if (f.dependent.erase(e->first) != 0) {
    f.freshStale = true;
  } else {
    f.alone.erase(std::lower_bound(f.alone.begin(), f.alone.end(), e, FoldOrder{}));
  }
  // The twin left alone stands alone again, unless it holds "~".
  if (group.size() == 2) {
    MemberRef other = group[0] == e ? group[1] : group[0];
    if (StandsAlone(other, 1)) {
      f.dependent.erase(other->first);
      f.MarkAlone(other);
      f.freshStale = true;
    }
  }
  if (e->second.fold) f.folded.erase(e);
  if (e->second.sjisForm) --f.sjisForms;
  f.members.erase(it);
}

// Worked out again, for every name that does not stand alone, after such a name came or went: a
// folder of long names costs each new run that much once another long name has come.
std::shared_ptr<const doslist::FreshViews> Cache::Fresh(Folder& f) {
  if (!f.fresh || f.freshStale) {
    std::vector<dosname::ListedName> names;
    names.reserve(f.dependent.size());
    for (const std::string& host : f.dependent) {
      names.push_back(
          dosname::ListedName{SjisOf(&*f.members.find(host)), dosname::AliasSource(host), {}});
    }
    std::set<std::string> taken;
    dosname::AssignViews(names, taken);
    auto fresh = std::make_shared<doslist::FreshViews>();
    fresh->viewOf.reserve(names.size());
    size_t i = 0;
    for (const std::string& host : f.dependent) {
      fresh->viewOf.emplace(host, names[i].view);
      fresh->hostOf.emplace(std::move(names[i].view), host);
      ++i;
    }
    f.fresh = std::move(fresh);
    f.freshStale = false;
  }
  return f.fresh;
}

std::optional<std::string> Folder::ViewOf(const doslist::FolderViews& v, const std::string& host) {
  std::lock_guard lock(TheCache().mutex);
  auto it = members.find(host);
  if (it == members.end() || !Implied(v, &*it)) return std::nullopt;
  return std::string(FoldOf(&*it));
}

std::optional<std::string> Folder::HostOf(const doslist::FolderViews& v, const std::string& view) {
  std::lock_guard lock(TheCache().mutex);
  for (MemberRef e : Group(view)) {
    if (Implied(v, e)) return e->first;
  }
  return std::nullopt;
}

void Folder::StoreAll(doslist::FolderViews& v) {
  std::lock_guard lock(TheCache().mutex);
  for (const auto& entry : members) {
    if (Implied(v, &entry)) v.Give(entry.first, std::string(FoldOf(&entry)));
  }
}

void Folder::Detach(doslist::FolderViews& v) {
  std::lock_guard lock(TheCache().mutex);
  attached.erase(std::remove(attached.begin(), attached.end(), &v), attached.end());
  v.implicit = nullptr;
  v.attached = false;
  if (attached.empty()) added.clear();
}

// Brings a run's views of the folder up to its members: at its first listing those of a first
// listing (the dependent names' shared, the others implied), later the names that came since get
// theirs as ListHost gives them.
void Cache::Prepare(doslist::FolderViews& v, Folder& f) {
  std::vector<std::string> pending;
  if (!v.attached) {
    v.attached = true;
    v.seen = f.nextSerial;
    if (v.viewOf.empty() && v.hostOf.empty() && !v.base) {
      v.base = Fresh(f);
      v.implicit = &f;
      v.attachedAt = f.nextSerial;
      f.attached.push_back(&v);
      return;
    }
    // Listed before by the plain listing (the folder held a symlink then): every name's view
    // stands in the maps, the new ones get theirs here.
    v.attachedAt = 0;
    v.implicit = &f;
    f.attached.push_back(&v);
    for (const auto& [host, m] : f.members) {
      if (!v.ViewOf(host)) pending.push_back(host);
    }
  } else {
    const auto from = std::lower_bound(f.added.begin(), f.added.end(), v.seen,
                                       [](const std::pair<uint64_t, std::string>& a,
                                          uint64_t serial) { return a.first < serial; });
    for (auto it = from; it != f.added.end(); ++it) {
      if (f.members.count(it->second) != 0 && !v.ViewOf(it->second)) pending.push_back(it->second);
    }
    v.seen = f.nextSerial;
  }
  if (pending.empty()) return;
  std::sort(pending.begin(), pending.end());
  pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
  std::vector<dosname::ListedName> names;
  names.reserve(pending.size());
  for (const std::string& host : pending) {
    names.push_back(
        dosname::ListedName{SjisOf(&*f.members.find(host)), dosname::AliasSource(host), {}});
  }
  std::set<std::string> given;
  dosname::AssignViews(
      names, [&](const std::string& view) { return !v.HostOf(view) && given.insert(view).second; });
  for (size_t i = 0; i < pending.size(); ++i) v.Give(pending[i], names[i].view);
}

void Cache::BeforeFork(const std::vector<fs::path>& dirs) {
  CheckProcess();
  if (notices_ < 0) return;
  // The child's own notices start before the parent's are read for the last time, so that
  // every change reaches the child: through what it inherits, or through its own.
  childNotices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (childNotices_ >= 0) {
    for (const fs::path& dir : dirs) {
      struct stat st {};
      if (::stat(dir.c_str(), &st) != 0) continue;
      auto it = folders_.find({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
      if (it == folders_.end() || it->second->watch < 0) continue;
      const int watch = ::inotify_add_watch(childNotices_, dir.c_str(), kWatchMask);
      if (watch >= 0) childWatches_.emplace_back(watch, it->second.get());
    }
  }
  Drain();
  for (auto& [key, f] : folders_) {
    if (f->watch >= 0 && !f->stale) Apply(*f);
  }
}

void Cache::AfterFork(bool child) {
  if (!child) {
    if (childNotices_ >= 0) ::close(childNotices_);
  } else {
    if (notices_ >= 0) {
      // The parent's notices: the child has its own, or reads its folders again.
      ::close(notices_);
      notices_ = childNotices_;
      noticesTried_ = notices_ >= 0;
    }
    byWatch_.clear();
    for (auto& [key, f] : folders_) f->watch = -1;
    for (const auto& [watch, f] : childWatches_) {
      f->watch = watch;
      byWatch_[watch] = f;
    }
    owner_ = ::getpid();
  }
  childNotices_ = -1;
  childWatches_.clear();
}

doslist::HostEntry EntryOf(const Folder& f, const doslist::FolderViews& v, MemberRef e,
                           bool& found) {
  doslist::HostEntry entry;
  entry.host = e->first;
  entry.sjis = SjisOf(e);
  entry.shortName = e->second.shortName;
  if (std::optional<std::string> view = v.ViewOf(e->first)) entry.view = std::move(*view);
  found = ::stat((f.path / e->first).c_str(), &entry.st) == 0 &&
          (S_ISREG(entry.st.st_mode) || S_ISDIR(entry.st.st_mode));
  return entry;
}

doslist::Listing Start(const Folder& f, doslist::FolderViews& v) {
  doslist::Listing listing;
  listing.views = &v;
  listing.form = f.sjisForms > 0 ? dosname::HostForm::kSjis : dosname::HostForm::kUtf8;
  return listing;
}

}  // namespace

doslist::Listing Lookup(const fs::path& dir, const struct stat& st, const fs::path& root,
                        doslist::ViewsByFolder& views, std::string_view name) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  const std::string folded = dosname::Fold(name);
  // A name that went between its notice and this look is looked at again, once.
  for (int attempt = 0;; ++attempt) {
    Folder* f = cache.Up(dir, st);
    if (f == nullptr || !f->links.empty()) return doslist::ListHost(dir, root, views);
    doslist::FolderViews& v = views[f->key];
    cache.Prepare(v, *f);
    doslist::Listing listing = Start(*f, v);
    // The member listed under the name, else a name that is no 8.3 name read so.
    MemberRef e = nullptr;
    if (const std::optional<std::string> host = v.HostOf(folded)) {
      if (auto it = f->members.find(*host); it != f->members.end()) e = &*it;
    }
    if (e == nullptr) {
      for (MemberRef g : f->Group(folded)) {
        if (!g->second.shortName) {
          e = g;
          break;
        }
      }
    }
    if (e == nullptr) return listing;
    bool found = false;
    doslist::HostEntry entry = EntryOf(*f, v, e, found);
    if (found) {
      listing.entries.push_back(std::move(entry));
      return listing;
    }
    cache.Refresh(*f, entry.host);
    if (attempt > 0) return Start(*f, v);
  }
}

doslist::Listing ListAll(const fs::path& dir, const struct stat& st, const fs::path& root,
                         doslist::ViewsByFolder& views) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  Folder* f = cache.Up(dir, st);
  if (f == nullptr || !f->links.empty()) return doslist::ListHost(dir, root, views);
  doslist::FolderViews& v = views[f->key];
  cache.Prepare(v, *f);
  doslist::Listing listing = Start(*f, v);
  listing.entries.reserve(f->members.size());
  for (const auto& member : f->members) {
    bool found = false;
    doslist::HostEntry entry = EntryOf(*f, v, &member, found);
    if (found) listing.entries.push_back(std::move(entry));
  }
  return listing;
}

std::optional<doslist::HostEntry> First(const fs::path& dir, const struct stat& st,
                                        const fs::path& root, doslist::ViewsByFolder& views,
                                        std::string_view pattern,
                                        const std::function<bool(bool folder)>& admitted) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  Folder* f = cache.Up(dir, st);
  if (f == nullptr || !f->links.empty()) {
    const doslist::Listing listing = doslist::ListHost(dir, root, views);
    const doslist::HostEntry* best = nullptr;
    for (const doslist::HostEntry& e : listing.entries) {
      if (e.view.empty() || (best != nullptr && best->view <= e.view)) continue;
      if (dosname::MatchPattern(pattern, e.view) && admitted(S_ISDIR(e.st.st_mode))) best = &e;
    }
    if (best == nullptr) return std::nullopt;
    return *best;
  }
  doslist::FolderViews& v = views[f->key];
  cache.Prepare(v, *f);
  // The views in byte order, from three sources each in that order: the run's own, those of its
  // first listing stored, and the implied ones (the members that stand alone, by their folded
  // forms).
  static const std::map<std::string, std::string> kNone;
  const std::map<std::string, std::string>& own = v.hostOf;
  const std::map<std::string, std::string>& first = v.base ? v.base->hostOf : kNone;
  auto a = own.begin();
  auto b = first.begin();
  auto c = f->alone.begin();
  for (;;) {
    std::string_view best;
    int from = -1;
    const auto consider = [&](std::string_view view, int source) {
      if (from < 0 || view < best) {
        best = view;
        from = source;
      }
    };
    if (a != own.end()) consider(a->first, 0);
    if (b != first.end()) consider(b->first, 1);
    if (c != f->alone.end()) consider(FoldOf(*c), 2);
    if (from < 0) return std::nullopt;
    MemberRef e = nullptr;
    std::string view(best);
    switch (from) {
      case 0:
      case 1: {
        const std::string& host = from == 0 ? (a++)->second : (b++)->second;
        if (auto it = f->members.find(host); it != f->members.end()) e = &*it;
        break;
      }
      default:
        e = *c++;
        if (!f->Implied(v, e)) e = nullptr;
        break;
    }
    if (e == nullptr || !dosname::MatchPattern(pattern, view) || !admitted(e->second.folder)) {
      continue;
    }
    bool found = false;
    doslist::HostEntry entry = EntryOf(*f, v, e, found);
    if (found && entry.view == view && admitted(S_ISDIR(entry.st.st_mode))) return entry;
  }
}

std::optional<std::vector<std::string>> HiddenNames(const fs::path& dir, const struct stat& st) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  Folder* f = cache.Up(dir, st);
  if (f == nullptr) return std::nullopt;
  return std::vector<std::string>(f->hidden.begin(), f->hidden.end());
}

void Keep(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  if (Folder* f = cache.Up(dir, st)) cache.Fresh(*f);
}

void BeforeFork(const std::vector<fs::path>& dirs) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cache.BeforeFork(dirs);
}

void AfterFork(bool child) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cache.AfterFork(child);
}

void UseNotices(bool use) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cache.UseNotices(use);
}

}  // namespace mz::dosfolders
