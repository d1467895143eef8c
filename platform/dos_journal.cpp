#include "platform/dos_journal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/dos_host.hpp"

namespace mz::dosjournal {
namespace fs = std::filesystem;
namespace {

// ".mizaro-XXXXXXXX.tmp" is the new file, the ".job" of the same stem the record of its commit.
constexpr std::string_view kPrefix = ".mizaro-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kRecordSuffix = ".job";
// The record: these fields, each ended by a zero byte (host paths hold no zero byte).
constexpr std::string_view kMagic = "MIZARO-REPLACE-1";
constexpr std::string_view kEnd = "END";

// The fields of a record, as far as it holds whole ones.
std::vector<std::string> ReadRecord(const fs::path& record) {
  std::vector<std::string> fields;
  const int fd = ::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fields;
  std::string bytes;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0 && bytes.size() < (1 << 16)) {
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  for (size_t at = 0; at < bytes.size();) {
    size_t zero = bytes.find('\0', at);
    if (zero == std::string::npos) break;
    fields.push_back(bytes.substr(at, zero - at));
    at = zero + 1;
  }
  return fields;
}

}  // namespace

bool IsJournalName(std::string_view hostName) {
  return hostName.starts_with(kPrefix) &&
         (hostName.ends_with(kTempSuffix) || hostName.ends_with(kRecordSuffix));
}

int CreateHidden(const fs::path& folder, fs::path& temp) {
  std::random_device random;
  auto hiddenName = [&] {
    char stem[16];
    std::snprintf(stem, sizeof stem, "%08x", static_cast<unsigned>(random()));
    return folder / (std::string(kPrefix) + stem + std::string(kTempSuffix));
  };
  // The lock is held until the replacement is in place or removed: CompleteIn of another
  // process leaves the file alone meanwhile. Made without a name, locked, then linked under its
  // hidden name, the file is never seen unlocked (where the file system cannot make one without
  // a name, a scan in the moment between creating and locking would take it for one a killed
  // run left).
  int fd = -1;
  const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (unnamed >= 0) {
    ::flock(unnamed, LOCK_EX | LOCK_NB);
    const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
    for (int attempt = 0; attempt <= 100 && fd < 0; ++attempt) {
      temp = hiddenName();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        fd = unnamed;
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (fd < 0) ::close(unnamed);
  }
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = hiddenName();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) return -1;
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
  }
  return fd;
}

fs::path RecordOf(const fs::path& temp) {
  fs::path record = temp;
  record.replace_extension(std::string(kRecordSuffix));
  return record;
}

int CreateRecord(const fs::path& record) {
  return ::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

std::string RecordBytes(const fs::path& target, const fs::path& movedFrom,
                        const fs::path& movedTo) {
  std::string record;
  for (const std::string_view field :
       {kMagic, std::string_view(target.native()), std::string_view(movedFrom.native()),
        std::string_view(movedTo.native()), kEnd}) {
    record.append(field).push_back('\0');
  }
  return record;
}

void CompleteIn(const fs::path& dir, const std::vector<std::string>& hidden,
                const std::function<bool(const fs::path&)>& onADrive) {
  std::vector<std::string> stems;
  for (const std::string_view name : hidden) {
    if (!name.starts_with(kPrefix)) continue;
    for (std::string_view suffix : {kTempSuffix, kRecordSuffix}) {
      if (name.ends_with(suffix)) stems.emplace_back(name.substr(0, name.size() - suffix.size()));
    }
  }
  std::sort(stems.begin(), stems.end());
  stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
  bool changed = false;
  for (const std::string& stem : stems) {
    const fs::path temp = dir / (stem + std::string(kTempSuffix));
    const fs::path record = dir / (stem + std::string(kRecordSuffix));
    int lock = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
      ::close(lock);  // being written by a process that runs
      continue;
    }
    // The record, when it is whole: the target, the file moved aside and its new name.
    const std::vector<std::string> fields = ReadRecord(record);
    const bool whole = fields.size() == 5 && fields[0] == kMagic && fields[4] == kEnd &&
                       fs::path(fields[1]).parent_path() == dir && onADrive(fields[2]);
    if (lock >= 0) {
      // Moved aside already: the new file completes the replacement; otherwise it is dropped.
      if (whole && !doshost::Exists(fields[2])) {
        if (::rename(temp.c_str(), fields[1].c_str()) != 0) {
          ::close(lock);  // both kept for a later start
          continue;
        }
      } else {
        ::unlink(temp.c_str());
      }
      ::close(lock);
    }
    ::unlink(record.c_str());
    changed = true;
  }
  if (changed) doshost::SyncFolder(dir);
}

}  // namespace mz::dosjournal
