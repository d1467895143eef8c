// The replacement journal of the DOS file services: the hidden files a replacement is written
// to (".mizaro-XXXXXXXX.tmp", locked while written) and the record of its commit (".job"), and
// the completion or removal of what a killed run left in a folder. Internal to platform/dos.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mz::dosjournal {

// A host name of a replacement's hidden files (the new file or its record).
bool IsJournalName(std::string_view hostName);

// Creates the hidden file of a replacement in `folder`, locked until it is closed, and returns
// its descriptor (written to) with its path in `temp`; -1 with errno when it cannot be made.
// The file is never seen unlocked where the file system can make a file without a name.
int CreateHidden(const std::filesystem::path& folder, std::filesystem::path& temp);

// The record of the replacement whose hidden file is `temp`.
std::filesystem::path RecordOf(const std::filesystem::path& temp);

// Creates the record (it must not exist) for writing; -1 with errno when it cannot be made.
int CreateRecord(const std::filesystem::path& record);

// The bytes of the record of a commit: the file replaced, the file moved aside, its new name.
std::string RecordBytes(const std::filesystem::path& target, const std::filesystem::path& movedFrom,
                        const std::filesystem::path& movedTo);

// What replacements of an earlier run left in the host folder `dir`, whose hidden names are
// `hidden`: a new file whose record says the file it replaces was moved aside is put in its
// place, every other one removed, and the records removed. A record counts only as this program
// writes it: its target in `dir`, the file moved aside in a place `onADrive` accepts. Files
// another process is writing are left.
void CompleteIn(const std::filesystem::path& dir, const std::vector<std::string>& hidden,
                const std::function<bool(const std::filesystem::path&)>& onADrive);

}  // namespace mz::dosjournal
