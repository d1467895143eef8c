// What the DOS file services need of the host beyond its plain calls: a host errno as the
// number of the error table, canonical paths and whether one lies in a drive's folder, and a
// folder's entries made durable. Internal to platform/dos.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace mz::doshost {

// Denied access is a write-protection error when writing, a path access error otherwise.
enum class Access { kRead, kWrite };
int MapErrno(int e, Access access);

// `p` (canonical) lies in `root` (canonical).
bool Within(const std::filesystem::path& p, const std::filesystem::path& root);

// The absolute, canonical form of `p` as far as it exists (the rest normalised).
std::filesystem::path Canonical(const std::filesystem::path& p);

// An entry of any kind stands at `p` (not followed when a symlink).
bool Exists(const std::filesystem::path& p);

// The names beginning with a dot in `dir` ("." and ".." aside); none when it cannot be read.
std::vector<std::string> HiddenNames(const std::filesystem::path& dir);

// Makes the entries of a folder durable; a file system that cannot is passed over.
void SyncFolder(const std::filesystem::path& dir);

}  // namespace mz::doshost
