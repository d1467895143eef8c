// The layer order of docs/architecture.md against the sources: every folder of the product is
// in the table, and every include of a product source names its own folder or a folder of a
// lower layer.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = MIZARO_SOURCE_DIR;

// Folders outside the product: they may include anything.
const std::set<std::string> kOutside = {"tests", "bench", "fuzz", "demo", "docs", "man", "scripts"};

// The layer table of docs/architecture.md: each folder ("dxf", "platform/frontend/sdl") with
// its layer.
std::map<std::string, int> LayerTable() {
  std::map<std::string, int> layers;
  std::ifstream doc(kRoot / "docs" / "architecture.md");
  for (std::string line; std::getline(doc, line);) {
    // "| 2 | `dxf/`, `platform/frontend/sdl/` | what they hold |"
    if (line.size() < 4 || line.compare(0, 2, "| ") != 0 || !std::isdigit(line[2])) continue;
    const size_t numberEnd = line.find(" | ", 2);
    const size_t cellEnd = line.find(" |", numberEnd + 3);
    if (numberEnd == std::string::npos || cellEnd == std::string::npos) continue;
    const int layer = std::stoi(line.substr(2, numberEnd - 2));
    const std::string cell = line.substr(numberEnd + 3, cellEnd - numberEnd - 3);
    for (size_t open = cell.find('`'); open != std::string::npos;) {
      const size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      std::string folder = cell.substr(open + 1, close - open - 1);
      if (!folder.empty() && folder.back() == '/') folder.pop_back();
      layers[folder] = layer;
      open = cell.find('`', close + 1);
    }
  }
  return layers;
}

// The file a quoted include names ("dxf/reader.hpp"), or the empty text for another line.
std::string IncludedFile(const std::string& line) {
  const size_t hash = line.find_first_not_of(" \t");
  if (hash == std::string::npos || line.compare(hash, 10, "#include \"") != 0) return "";
  const size_t end = line.find('"', hash + 10);
  return end == std::string::npos ? "" : line.substr(hash + 10, end - hash - 10);
}

// The folder a repository path belongs to: the longest folder of the table it lies in, or its
// first component.
std::string FolderOf(const std::map<std::string, int>& layers, const std::string& path) {
  std::string best;
  for (const auto& [folder, layer] : layers) {
    if (path.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
  }
  return best.empty() ? path.substr(0, path.find('/')) : best;
}

// The product's sources, as repository paths.
std::vector<std::string> ProductSources() {
  std::vector<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = fs::relative(it->path(), kRoot).generic_string();
    if (it->is_directory() && it.depth() == 0 &&
        (relative.starts_with("build") || relative.starts_with(".") || kOutside.count(relative))) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string extension = it->path().extension().string();
    if (it->is_regular_file() && (extension == ".cpp" || extension == ".hpp")) {
      paths.push_back(relative);
    }
  }
  return paths;
}

TEST(Layering, EveryFolderOfTheProductHasItsLayer) {
  const std::map<std::string, int> layers = LayerTable();
  ASSERT_FALSE(layers.empty()) << "no layer table in docs/architecture.md";
  std::set<std::string> missing;
  for (const std::string& path : ProductSources()) {
    const std::string folder = FolderOf(layers, path);
    if (!layers.count(folder)) missing.insert(folder);
  }
  std::string list;
  for (const std::string& folder : missing) list += folder + "/ ";
  EXPECT_EQ(list, "");
}

TEST(Layering, EveryIncludePointsToItsOwnFolderOrALowerLayer) {
  const std::map<std::string, int> layers = LayerTable();
  ASSERT_FALSE(layers.empty()) << "no layer table in docs/architecture.md";
  std::string upward;
  for (const std::string& path : ProductSources()) {
    const std::string folder = FolderOf(layers, path);
    if (!layers.count(folder)) continue;  // the test above reports it
    std::ifstream source(kRoot / path);
    for (std::string line; std::getline(source, line);) {
      const std::string file = IncludedFile(line);
      if (file.empty()) continue;
      const std::string target = FolderOf(layers, file);
      if (target == folder) continue;
      const auto layer = layers.find(target);
      if (layer == layers.end() || layer->second >= layers.at(folder)) {
        upward += path + ": " + file + "\n";
      }
    }
  }
  EXPECT_EQ(upward, "");
}

}  // namespace
}  // namespace mz
