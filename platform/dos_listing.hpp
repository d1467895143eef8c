// The listing of one host folder as the DOS file services see it: its entries in byte order of
// their host names, each with the 8.3 name it is listed under in this run, and the matching of
// a DOS name to an entry. Internal to platform/dos.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos_names.hpp"

namespace mz::doslist {

// The 8.3 names a first listing of a folder gives its names (dosname::ViewNames), kept with the
// folder's listing in the process and shared by the runs that listed it so. Only the names
// whose views depend on the others stand here (see platform/dos_folders).
struct FreshViews {
  std::unordered_map<std::string, std::string> viewOf;  // host name -> view
  std::map<std::string, std::string> hostOf;            // view -> host name, in byte order
};

struct FolderViews;

// The views a kept listing gives a run without storing them (platform/dos_folders): those of
// the valid 8.3 names that stand alone in the folder. It stores them in the run's maps before
// they could change.
class ImplicitViews {
 public:
  virtual std::optional<std::string> ViewOf(const FolderViews& v, const std::string& host) = 0;
  virtual std::optional<std::string> HostOf(const FolderViews& v, const std::string& view) = 0;
  virtual void StoreAll(FolderViews& v) = 0;  // into v's maps, for good
  virtual void Detach(FolderViews& v) = 0;

 protected:
  ~ImplicitViews() = default;
};

// The 8.3 names given in one folder during the run: a host name keeps its view, and a view
// never passes to another host name, even after its own is gone. Those of the folder's first
// listing through a kept listing stand in `base` (shared, never changed) and `implicit`, the
// others in the maps.
struct FolderViews {
  FolderViews() = default;
  FolderViews(const FolderViews&) = delete;
  FolderViews& operator=(const FolderViews&) = delete;
  ~FolderViews();

  std::map<std::string, std::string> viewOf;  // host name -> view
  std::map<std::string, std::string> hostOf;  // view -> host name
  std::shared_ptr<const FreshViews> base;
  ImplicitViews* implicit = nullptr;
  // The kept listing's bookkeeping: whether this run has listed the folder through it, the
  // names that were there then, and the names that came since that this run has looked at.
  bool attached = false;
  uint64_t attachedAt = 0;
  uint64_t seen = 0;

  std::optional<std::string> ViewOf(const std::string& host) const;
  std::optional<std::string> HostOf(const std::string& view) const;
  // Gives `host` the view (it has none, and nobody has the view).
  void Give(const std::string& host, const std::string& view);
  // Every view into the maps: the plain listing's form.
  void Materialize();
};

// A folder's identity: device and inode.
using FolderKey = std::pair<uint64_t, uint64_t>;
using ViewsByFolder = std::map<FolderKey, FolderViews>;

struct HostEntry {
  std::string host;                 // name on the host (bytes as they stand)
  std::optional<std::string> sjis;  // the host name in Shift JIS, when it has one
  bool shortName = false;           // sjis is a valid 8.3 name
  std::string view;                 // 8.3 name as listed; empty for an entry never listed
  bool outside = false;             // symlink leading outside the drive root
  struct stat st {};
};

struct Listing {
  std::vector<HostEntry> entries;                     // in byte order of the host names
  FolderViews* views = nullptr;                       // nullptr when the folder cannot be read
  dosname::HostForm form = dosname::HostForm::kUtf8;  // kSjis when a host name is in Shift JIS
};

// The files and folders of `dir` (dot-files, and entries of other kinds, are not listed;
// symlinks are followed, and marked when they lead outside `root`). Names listed for the first
// time get their views in `views` (by the folder's identity) around those given earlier.
Listing ListHost(const std::filesystem::path& dir, const std::filesystem::path& root,
                 ViewsByFolder& views);

// The entry a DOS name means: the entry listed under that 8.3 name; else a host name that is
// no 8.3 name, equal without regard to ASCII case (several such: the first in byte order); else
// a symlink leading outside, named so (refused by the callers). nullptr when none.
const HostEntry* Match(const Listing& listing, std::string_view name);

// A host name made through the DOS name `dosName` is listed under it from now on, when that is
// an 8.3 name no host name of the folder has had (and the host name has no view yet).
void Remember(FolderViews& views, std::string_view dosName, const std::string& hostName);

}  // namespace mz::doslist
