// The layer order of docs/architecture.md against the sources: every folder of the product is
// in the table, every include of a product source names its own folder or a folder of a lower
// layer, and every outside library is included only by the folders its table names.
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

// One include line: how it names its file and the name ("dxf/reader.hpp", "SDL.h",
// "FT_FREETYPE_H").
struct Include {
  enum class Form { kNone, kQuoted, kAngle, kMacro };
  Form form = Form::kNone;
  std::string name;
};

Include ParseInclude(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return {};
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos) return {};
  if (line[at] == '"' || line[at] == '<') {
    const size_t end = line.find(line[at] == '"' ? '"' : '>', at + 1);
    if (end == std::string::npos) return {};
    return {line[at] == '"' ? Include::Form::kQuoted : Include::Form::kAngle,
            line.substr(at + 1, end - at - 1)};
  }
  size_t end = at;
  while (end < line.size() &&
         (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) {
    ++end;
  }
  if (end == at) return {};
  return {Include::Form::kMacro, line.substr(at, end - at)};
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

// The repository's sources, as repository paths: the product's only, or with the folders
// outside it.
std::vector<std::string> Sources(bool withOutside) {
  std::vector<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = fs::relative(it->path(), kRoot).generic_string();
    if (it->is_directory() && it.depth() == 0 &&
        (relative.starts_with("build") || relative.starts_with(".") ||
         (!withOutside && kOutside.count(relative)))) {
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
std::vector<std::string> ProductSources() { return Sources(false); }

// An outside library as the table of docs/architecture.md gives it: its name, the headers that
// are its own ("png.h", "SDL_*.h", "freetype/", "FT_*") and the folders that may include them.
struct Library {
  std::string name;
  std::vector<std::string> headers;
  std::set<std::string> folders;
};

// The `...` items of a table cell, without a trailing "/" when `folders`.
std::vector<std::string> QuotedItems(const std::string& cell, bool folders) {
  std::vector<std::string> items;
  for (size_t open = cell.find('`'); open != std::string::npos;) {
    const size_t close = cell.find('`', open + 1);
    if (close == std::string::npos) break;
    std::string item = cell.substr(open + 1, close - open - 1);
    if (folders && !item.empty() && item.back() == '/') item.pop_back();
    if (!item.empty()) items.push_back(item);
    open = cell.find('`', close + 1);
  }
  return items;
}

// The table "| library | headers | folders |" of docs/architecture.md.
std::vector<Library> LibraryTable() {
  std::vector<Library> libraries;
  std::ifstream doc(kRoot / "docs" / "architecture.md");
  bool inTable = false;
  for (std::string line; std::getline(doc, line);) {
    if (line.starts_with("| library | headers | folders |")) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (!line.starts_with("| ")) break;
    if (line.starts_with("| ---")) continue;
    std::vector<std::string> cells;
    for (size_t from = 2, bar; (bar = line.find(" |", from)) != std::string::npos; from = bar + 3) {
      cells.push_back(line.substr(from, bar - from));
    }
    if (cells.size() != 3) continue;
    Library library{cells[0], QuotedItems(cells[1], false), {}};
    for (const std::string& folder : QuotedItems(cells[2], true)) library.folders.insert(folder);
    libraries.push_back(library);
  }
  return libraries;
}

// Whether an included name is one of a library's headers: a folder of headers ("gtest/"), a
// name with one "*" ("SDL_*.h", "FT_*"), or the name itself.
bool HeaderMatches(const std::string& pattern, const std::string& name) {
  if (pattern.ends_with('/')) return name.starts_with(pattern);
  const size_t star = pattern.find('*');
  if (star == std::string::npos) return name == pattern;
  const std::string head = pattern.substr(0, star), tail = pattern.substr(star + 1);
  return name.size() >= head.size() + tail.size() && name.starts_with(head) && name.ends_with(tail);
}

// The C++ standard library, the C library and the system's headers (POSIX and the folders of
// the system's interfaces): free in every folder.
bool IsSystemHeader(const std::string& name) {
  static const std::set<std::string> kFree = {
      // C++
      "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "charconv", "chrono",
      "codecvt", "compare", "complex", "concepts", "condition_variable", "coroutine", "deque",
      "exception", "execution", "expected", "filesystem", "flat_map", "flat_set", "format",
      "forward_list", "fstream", "functional", "future", "generator", "initializer_list", "iomanip",
      "ios", "iosfwd", "iostream", "istream", "iterator", "latch", "limits", "list", "locale",
      "map", "mdspan", "memory", "memory_resource", "mutex", "new", "numbers", "numeric",
      "optional", "ostream", "print", "queue", "random", "ranges", "ratio", "regex",
      "scoped_allocator", "semaphore", "set", "shared_mutex", "source_location", "span",
      "spanstream", "sstream", "stack", "stacktrace", "stdexcept", "stdfloat", "stop_token",
      "streambuf", "string", "string_view", "syncstream", "system_error", "thread", "tuple",
      "type_traits", "typeindex", "typeinfo", "unordered_map", "unordered_set", "utility",
      "valarray", "variant", "vector", "version",
      // C, in the forms of C++
      "cassert", "cctype", "cerrno", "cfenv", "cfloat", "cinttypes", "climits", "clocale", "cmath",
      "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring",
      "ctime", "cuchar", "cwchar", "cwctype",
      // C
      "assert.h", "complex.h", "ctype.h", "errno.h", "fenv.h", "float.h", "inttypes.h", "iso646.h",
      "limits.h", "locale.h", "math.h", "setjmp.h", "signal.h", "stdalign.h", "stdarg.h",
      "stdatomic.h", "stdbool.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "string.h",
      "tgmath.h", "time.h", "uchar.h", "wchar.h", "wctype.h",
      // POSIX
      "aio.h", "cpio.h", "dirent.h", "dlfcn.h", "fcntl.h", "fmtmsg.h", "fnmatch.h", "ftw.h",
      "glob.h", "grp.h", "iconv.h", "langinfo.h", "libgen.h", "monetary.h", "mqueue.h", "netdb.h",
      "nl_types.h", "poll.h", "pthread.h", "pwd.h", "regex.h", "sched.h", "search.h", "semaphore.h",
      "spawn.h", "strings.h", "syslog.h", "tar.h", "termios.h", "ulimit.h", "unistd.h", "utime.h",
      "utmpx.h", "wordexp.h"};
  for (const char* folder : {"sys/", "netinet/", "arpa/", "net/"}) {
    if (name.starts_with(folder)) return true;
  }
  return kFree.count(name) > 0;
}

// What is wrong with including `name` (angle brackets or a macro) in `folder`: the empty text
// when nothing is.
std::string OutsideIncludeFault(const std::vector<Library>& libraries, const std::string& folder,
                                const std::string& name) {
  for (const Library& library : libraries) {
    for (const std::string& header : library.headers) {
      if (!HeaderMatches(header, name)) continue;
      if (library.folders.count(folder) || kOutside.count(folder)) return "";
      std::string owners;
      for (const std::string& owner : library.folders) owners += " " + owner + "/";
      return library.name + " belongs to" + owners;
    }
  }
  if (IsSystemHeader(name)) return "";
  return "neither the standard library, the system's nor a library of docs/architecture.md";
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
      const Include include = ParseInclude(line);
      if (include.form != Include::Form::kQuoted) continue;
      const std::string& file = include.name;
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

TEST(Layering, OutsideLibrariesOnlyInTheirFolders) {
  const std::map<std::string, int> layers = LayerTable();
  const std::vector<Library> libraries = LibraryTable();
  ASSERT_FALSE(libraries.empty()) << "no table of outside libraries in docs/architecture.md";
  std::string faults;
  for (const std::string& path : Sources(true)) {
    const std::string folder = FolderOf(layers, path);
    std::ifstream source(kRoot / path);
    for (std::string line; std::getline(source, line);) {
      const Include include = ParseInclude(line);
      if (include.form != Include::Form::kAngle && include.form != Include::Form::kMacro) {
        continue;
      }
      const std::string fault = OutsideIncludeFault(libraries, folder, include.name);
      if (!fault.empty()) faults += path + ": " + include.name + " (" + fault + ")\n";
    }
  }
  EXPECT_EQ(faults, "");
}

// The rule of the test above on includes that no source holds today: a library's header
// outside its folders, inside them, in a folder outside the product, free system headers, and
// a header of no known library.
TEST(Layering, AnOutsideLibraryIncludedElsewhereIsAFault) {
  const std::map<std::string, int> layers = LayerTable();
  const std::vector<Library> libraries = LibraryTable();
  ASSERT_FALSE(libraries.empty());
  struct Case {
    const char* line;
    const char* path;
    bool fault;
  };
  const Case cases[] = {
      {"#include <SDL.h>", "platform/screen.cpp", true},
      {"#include <SDL.h>", "app/main.cpp", true},
      {"#include <SDL2/SDL_events.h>", "platform/frontend/headless/x.cpp", true},
      {"#include <SDL_keyboard.h>", "platform/frontend/sdl/x.cpp", false},
      {"#  include <SDL.h>", "platform/frontend/sdl/x.cpp", false},
      {"#include <cairo-pdf.h>", "batch/runner.cpp", true},
      {"#include <cairo-pdf.h>", "plotter/x.cpp", false},
      {"#include <png.h>", "platform/dump.cpp", false},
      {"#include <png.h>", "console/x.cpp", true},
      {"#include FT_FREETYPE_H", "draw/x.cpp", true},
      {"#include <freetype/ftoutln.h>", "glyphs/x.cpp", false},
      {"#include <ncursesw/curses.h>", "platform/x.cpp", true},
      {"#include <gtest/gtest.h>", "dxf/reader.cpp", true},
      {"#include <gtest/gtest.h>", "tests/dxf/reader_test.cpp", false},
      {"#include <cairo.h>", "bench/x.cpp", false},
      {"#include <zlib.h>", "plotter/x.cpp", true},
      {"#include <zlib.h>", "tests/x.cpp", true},
      {"#include <cstdio>", "dxf/x.cpp", false},
      {"#include <sys/prctl.h>", "batch/x.cpp", false},
      {"#include <unistd.h>", "platform/x.cpp", false},
  };
  for (const Case& c : cases) {
    const Include include = ParseInclude(c.line);
    ASSERT_TRUE(include.form == Include::Form::kAngle || include.form == Include::Form::kMacro)
        << c.line;
    EXPECT_EQ(!OutsideIncludeFault(libraries, FolderOf(layers, c.path), include.name).empty(),
              c.fault)
        << c.line << " in " << c.path;
  }
}

}  // namespace
}  // namespace mz
