/*
 * Stateless helpers that turn POSIX results into forms the DOS layer can use, with failure
 * reported through the result. Within compares path text and touches no file, so both of its paths
 * must be canonical beforehand. Exists and HiddenNames look at the directory entries themselves,
 * so a dangling symlink still counts as present.
 */
#include "platform/dos_host.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.hpp"

namespace mz::doshost {
namespace fs = std::filesystem;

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

bool Within(const fs::path& p, const fs::path& root) {
  const std::string& ps = p.native();
  const std::string& rs = root.native();
  if (ps.compare(0, rs.size(), rs) != 0) return false;
  // The prefix must end at a component boundary: with root "/d/c", "/d/c/x" passes, while "/d/cd"
  // has a letter where the slash must stand. A root ending in a slash already includes that
  // boundary.
  return ps.size() == rs.size() || rs.back() == '/' || ps[rs.size()] == '/';
}

fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
  // On failure symlinks stay unresolved; dots and repeated slashes are worked out from the text
  // alone.
  return ec ? p.lexically_normal() : c;
}

bool Exists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

std::vector<std::string> HiddenNames(const fs::path& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const struct dirent* de = ::readdir(d)) {
      const std::string_view name = de->d_name;
      if (name.starts_with('.') && name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
  }
  return names;
}

void SyncFolder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace mz::doshost
