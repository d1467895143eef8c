#include "batch/drawing_names.hpp"

#include <sys/stat.h>

#include <cstring>

#include "platform/errors.hpp"
#include "platform/sjis.hpp"
#include "platform/sjis_unicode.hpp"

namespace mz::batch {
namespace {

namespace fs = std::filesystem;

// The host name in Shift JIS: converted from UTF-8, or its own bytes where they are no UTF-8
// (names from old Japanese disks); nullopt for a character Shift JIS lacks.
std::optional<std::string> ToSjis(const std::string& host) {
  std::string sjis;
  for (size_t pos = 0; pos < host.size();) {
    const std::optional<char32_t> cp = DecodeUtf8(host, pos);
    if (!cp) return host;  // not UTF-8: the bytes themselves, checked by the resolution
    const std::optional<std::string> s = UnicodeToSjis(*cp);
    if (!s) return std::nullopt;
    sjis += *s;
  }
  return sjis;
}

// A name the DOS file services take as one component: no separators, wildcards, control
// characters or the characters they refuse, and not hidden.
bool Writable(std::string_view sjis) {
  if (sjis.empty() || sjis[0] == '.') return false;
  for (size_t i = 0; i < sjis.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(sjis[i]);
    if (IsLeadByte(b) && i + 1 < sjis.size()) {
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F || std::strchr("\\/\"*:<>?|", b) != nullptr) return false;
  }
  return true;
}

bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Whether the DOS path reaches the host file.
bool Reaches(Dos& dos, const std::string& dosPath, const fs::path& host) {
  try {
    return SameFile(dos.HostPath(dosPath), host);
  } catch (const ProgramError&) {
    return false;
  }
}

// The 8.3 name under which the folder `root` (a DOS path ending in "\") lists the host entry.
std::optional<std::string> ListedName(Dos& dos, const std::string& root, const fs::path& host,
                                      uint8_t attributes) {
  DirSearch search;
  DirEntry entry;
  for (bool more = dos.FindFirst(root + "*.*", attributes, search, entry); more;
       more = dos.FindNext(search, entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    if (Reaches(dos, root + entry.name, host)) return entry.name;
  }
  return std::nullopt;
}

std::string DriveRoot(char drive) { return std::string(1, drive) + ":\\"; }

}  // namespace

std::string HostStem(const fs::path& file) {
  const std::string name = file.filename().native();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::optional<JobName> FullName(const fs::path& drawing) {
  const std::string host = drawing.filename().native();
  const size_t dot = host.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  const std::optional<std::string> stem = ToSjis(host.substr(0, dot));
  const std::optional<std::string> extension = ToSjis(host.substr(dot + 1));
  if (stem && extension && !extension->empty() && extension->size() <= 3 && Writable(*stem) &&
      Writable(*extension)) {
    return JobName{*stem, *extension};
  }
  return std::nullopt;
}

std::optional<JobName> NameForJobs(Dos& dos, char drive, const fs::path& drawing,
                                   std::string& why) {
  const std::string root = DriveRoot(drive);
  const std::string host = drawing.filename().native();
  if (host.empty() || host[0] == '.') {
    why = "a hidden file (its name begins with a dot) is not seen by the jobs";
    return std::nullopt;
  }
  const std::optional<JobName> full = FullName(drawing);
  if (full && Reaches(dos, root + full->name + "." + full->extension, drawing)) return full;
  // The 8.3 name the folder lists it under.
  const std::optional<std::string> listed = ListedName(dos, root, drawing, 0);
  if (!listed) {
    why = "the jobs cannot reach it through its folder";
    return std::nullopt;
  }
  const size_t cut = listed->find('.');
  if (cut == std::string::npos) {
    why = "a drawing needs an extension (such as .DXF): the jobs add one to the name";
    return std::nullopt;
  }
  return JobName{listed->substr(0, cut), listed->substr(cut + 1)};
}

std::optional<std::string> MapDrives(Dos& dos, const fs::path& drawingFolder,
                                     const fs::path& outputFolder, std::string& why) {
  dos.MapDrive(kDrawingDrive, drawingFolder);
  if (outputFolder == drawingFolder) return DriveRoot(kDrawingDrive);
  // The output folder is reached from its parent, so that an empty one lists its "." and "..",
  // as the directory test of the settings asks.
  const fs::path parent = outputFolder.parent_path();
  if (parent == outputFolder) {
    dos.MapDrive(kOutputDrive, outputFolder);
    return DriveRoot(kOutputDrive);
  }
  dos.MapDrive(kOutputDrive, parent);
  const std::string root = DriveRoot(kOutputDrive);
  const std::optional<std::string> full = ToSjis(outputFolder.filename().native());
  if (full && Writable(*full) && Reaches(dos, root + *full, outputFolder)) {
    return root + *full + "\\";
  }
  if (const auto listed = ListedName(dos, root, outputFolder, kAttrDirectory)) {
    return root + *listed + "\\";
  }
  why = "the jobs cannot reach the output folder " + outputFolder.string();
  return std::nullopt;
}

fs::path OutputHostPath(Dos& dos, const std::string& folder, const std::string& name) {
  return dos.HostPath(folder + name);
}

}  // namespace mz::batch
