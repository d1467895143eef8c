// The host folders the DOS file services have listed, kept for the whole process: each read
// once (readdir's names and kinds, no stat), then kept up to date by the host's notices of
// changes (inotify; the process's own creates and renames come the same way) or, on a file
// system whose notices miss changes made elsewhere, checked by its change time and read again.
// Each keeps the 8.3 names a first listing gives (dosname::ViewNames), and forked workers
// inherit it all. Internal to platform/dos except for Keep and the fork calls (Dos's static
// members); dos_listing's plain ListHost is its reference, and a resolution through it gives
// exactly what one through ListHost gives.
#pragma once
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_listing.hpp"

namespace mz::dosfolders {

// The folder `dir` (`st` its stat, taken just now, following symlinks) for a resolution of the
// component `name` below the drive root `root`: the listing ListHost would give, but holding at
// most the entry the name means (with its stat), as Match would pick it. A folder holding
// symlinks, and one that cannot be read, is listed by ListHost itself.
doslist::Listing Lookup(const std::filesystem::path& dir, const struct stat& st,
                        const std::filesystem::path& root, doslist::ViewsByFolder& views,
                        std::string_view name);

// Every entry, each with its stat: what ListHost gives.
doslist::Listing ListAll(const std::filesystem::path& dir, const struct stat& st,
                         const std::filesystem::path& root, doslist::ViewsByFolder& views);

// The entry with the lowest 8.3 name (byte order) that matches `pattern` (dosname::MatchPattern)
// and whose kind `admitted` takes (true for a folder), with its stat; nullopt when none.
std::optional<doslist::HostEntry> First(const std::filesystem::path& dir, const struct stat& st,
                                        const std::filesystem::path& root,
                                        doslist::ViewsByFolder& views, std::string_view pattern,
                                        const std::function<bool(bool folder)>& admitted);

// The hidden names (those beginning with a dot, "." and ".." aside) of `dir`; nullopt when
// the folder cannot be read.
std::optional<std::vector<std::string>> HiddenNames(const std::filesystem::path& dir,
                                                    const struct stat& st);

// Lists `dir` now (names and the views of a first listing), to be kept and inherited.
void Keep(const std::filesystem::path& dir);

// Around a fork() whose child goes on using the kept folders: BeforeFork in the parent just
// before it, with the folders the child will use (they are watched for it from then on, the
// others read again when it first uses them); AfterFork in both after it. A child forked
// without them drops what cannot be trusted and reads the folders again.
void BeforeFork(const std::vector<std::filesystem::path>& dirs);
void AfterFork(bool child);

// The change-time check's rule: a listing read from `before` on, of a folder whose stat (taken
// after `before`) is `folder`, may be kept while that stat stays the same only if any later
// change must stamp the folder with another change time: its change time lies a tick of the
// clock the host stamps with, and the file system's granularity, before `before`.
bool TrustedListing(const struct stat& folder, const timespec& before);

// Whether the host's notices of changes are used (they are unless a test turns them off, which
// leaves every folder to the change-time check).
void UseNotices(bool use);

}  // namespace mz::dosfolders
