/*
 * Reads a host folder and gives its names 8.3 views that hold for the run. ListHost gathers and
 * sorts the entries, reuses the views kept in FolderViews and has dosname::AssignViews name the
 * newcomers; Match then searches that listing, and Remember records a new file's name ahead of its
 * next listing. Lookups go through the run's own maps, then `base`, then `implicit`. ListHost
 * reads the maps directly, so Materialize must come first.
 */
#include "platform/dos_listing.hpp"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <set>

#include "platform/dos_host.hpp"

namespace mz::doslist {
namespace fs = std::filesystem;

Listing ListHost(const fs::path& dir, const fs::path& root, ViewsByFolder& views) {
  Listing listing;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return listing;
  int dfd = dirfd(d);
  // The identity is taken from the open descriptor, so it belongs to the folder being read even if
  // the path is renamed meanwhile.
  struct stat folder {};
  if (fstat(dfd, &folder) != 0) {
    closedir(d);
    return listing;
  }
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
      e.outside = !doshost::Within(target, root);
      if (stat(target.c_str(), &e.st) != 0) continue;
    } else {
      e.st = lst;
    }
    if (!S_ISREG(e.st.st_mode) && !S_ISDIR(e.st.st_mode)) continue;
    if (dosname::FormOf(e.host) == dosname::HostForm::kSjis)
      listing.form = dosname::HostForm::kSjis;
    e.sjis = dosname::HostToSjis(e.host);
    e.shortName = e.sjis && dosname::IsValid83(*e.sjis);
    listing.entries.push_back(std::move(e));
  }
  closedir(d);
  // AssignViews works in this order, so new alias numbers follow the bytes of the names and not
  // the order readdir happens to return.
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const HostEntry& a, const HostEntry& b) { return a.host < b.host; });

  // Views: those given earlier in the run stay; the new names get theirs around them and around
  // the views of names now gone.
  FolderViews& kept =
      views[{static_cast<uint64_t>(folder.st_dev), static_cast<uint64_t>(folder.st_ino)}];
  kept.Materialize();
  listing.views = &kept;
  std::vector<dosname::ListedName> names;
  std::vector<HostEntry*> listed;
  for (HostEntry& e : listing.entries) {
    // Such an entry keeps an empty view and claims no name; only the last pass of Match can find
    // it.
    if (e.outside) continue;
    auto known = kept.viewOf.find(e.host);
    names.push_back(
        dosname::ListedName{e.sjis, {}, known == kept.viewOf.end() ? "" : known->second});
    if (names.back().view.empty()) names.back().aliasSource = dosname::AliasSource(e.host);
    listed.push_back(&e);
  }
  std::set<std::string> taken;
  // Views of deleted names count as taken too: if LONGNA~1.TXT went to a file now gone, the next
  // name of that kind gets LONGNA~2.TXT.
  for (const auto& [view, host] : kept.hostOf) taken.insert(view);
  dosname::AssignViews(names, taken);
  for (size_t i = 0; i < names.size(); ++i) {
    HostEntry& e = *listed[i];
    e.view = std::move(names[i].view);
    if (kept.viewOf.emplace(e.host, e.view).second) kept.hostOf.emplace(e.view, e.host);
  }
  return listing;
}

const HostEntry* Match(const Listing& listing, std::string_view name) {
  std::string folded = dosname::Fold(name);
  for (const HostEntry& e : listing.entries) {
    if (!e.view.empty() && e.view == folded) return &e;
  }
  // Valid 8.3 names are left out here. When README.TXT and readme.txt are first listed together,
  // the first takes the view README.TXT and the second README~1.TXT, so a request for "readme.txt"
  // means the first.
  for (const HostEntry& e : listing.entries) {
    if (!e.outside && e.sjis && !e.shortName && dosname::Fold(*e.sjis) == folded) return &e;
  }
  for (const HostEntry& e : listing.entries) {
    if (e.outside && e.sjis && dosname::Fold(*e.sjis) == folded) return &e;
  }
  return nullptr;
}

void Remember(FolderViews& views, std::string_view dosName, const std::string& hostName) {
  if (!dosname::IsValid83(dosName)) return;
  const std::string view = dosname::Fold(dosName);
  if (views.HostOf(view) || views.ViewOf(hostName)) return;
  views.Give(hostName, view);
}

FolderViews::~FolderViews() {
  if (implicit != nullptr) implicit->Detach(*this);
}

std::optional<std::string> FolderViews::ViewOf(const std::string& host) const {
  if (auto it = viewOf.find(host); it != viewOf.end()) return it->second;
  if (base) {
    if (auto it = base->viewOf.find(host); it != base->viewOf.end()) return it->second;
  }
  return implicit != nullptr ? implicit->ViewOf(*this, host) : std::nullopt;
}

std::optional<std::string> FolderViews::HostOf(const std::string& view) const {
  if (auto it = hostOf.find(view); it != hostOf.end()) return it->second;
  if (base) {
    if (auto it = base->hostOf.find(view); it != base->hostOf.end()) return it->second;
  }
  return implicit != nullptr ? implicit->HostOf(*this, view) : std::nullopt;
}

// emplace does not overwrite, so a host or view already present would leave the two maps
// disagreeing. Check both beforehand, as Remember does.
void FolderViews::Give(const std::string& host, const std::string& view) {
  viewOf.emplace(host, view);
  hostOf.emplace(view, host);
}

void FolderViews::Materialize() {
  if (implicit != nullptr) {
    implicit->StoreAll(*this);
    implicit->Detach(*this);
  }
  if (base) {
    // Entries already in the run's maps win over those of the shared base.
    for (const auto& [host, view] : base->viewOf) viewOf.emplace(host, view);
    for (const auto& [view, host] : base->hostOf) hostOf.emplace(view, host);
    base.reset();
  }
}

}  // namespace mz::doslist
