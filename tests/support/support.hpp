// Test helpers: Shift JIS <-> UTF-8 for readable failures, temporary folders, files, hex
// texts, and running the real binary headless with a key script.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"

namespace mz::test {

// The error number a call raises, 0 when it raises none.
int ErrorOf(auto&& f) {
  try {
    f();
  } catch (const ProgramError& e) {
    return e.number;
  }
  return 0;
}

// Lines joined with CR LF, each ended by one: the text of a fixture file.
inline std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view l : lines) out.append(l).append("\r\n");
  return out;
}

std::string ToUtf8(std::string_view sjis);    // invalid bytes become U+FFFD
std::string FromUtf8(std::string_view utf8);  // for writing fixtures

std::string Hex(std::string_view bytes);  // "1B 63 31"

std::string ReadFile(const std::filesystem::path& path);
// Writes the file and gives it the fixture time (SetFileTime's default): a test's outcome never
// depends on the day it runs, since screens, listings and digests can show a file's date.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// A copy of an sfnt font file's bytes (TrueType, OpenType) with every byte of its table `tag`
// ("glyf", "loca", ...) put to `fill`: a font damaged where only its glyphs show it. Throws when
// the font has no such table.
std::string DamagedFont(const std::filesystem::path& font, std::string_view tag, char fill);

// A file's local date and time, as the DOS services report it in any time zone. The default is
// the fixture time every written fixture has; the recorded golden screens show its date.
struct FileTime {
  int year = 2026, month = 12, day = 21, hour = 12, minute = 0, second = 0;
};
void SetFileTime(const std::filesystem::path& path, const FileTime& when = {});

// The corpus of real drawings: the folder MIZARO_CORPUS names, else ../shared/corpus beside
// the repository.
std::filesystem::path CorpusDir();
std::filesystem::path CorpusPath(std::string_view name);    // CorpusDir() / name
std::filesystem::path TestDataPath(std::string_view name);  // tests/data/name
// Every .dxf of the corpus in name order. Without the corpus folder the running test is marked
// skipped (one message naming the folder) and the list is empty; a folder without drawings is
// a failure.
std::vector<std::filesystem::path> CorpusDrawings();
// True, with the running test marked skipped as CorpusDrawings marks it, when the corpus folder
// is absent: the first line of a test that reads corpus drawings by name or counts them.
bool CorpusMissing();
// The same for the corpus of today's drawings (today's CAD programs, not in the golden digests):
// the folder MIZARO_CORPUS_MODERN names, else ../shared/corpus-modern beside the repository.
std::filesystem::path CorpusModernDir();
std::filesystem::path CorpusModernPath(std::string_view name);
std::vector<std::filesystem::path> CorpusModernDrawings();
bool CorpusModernMissing();

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int exitCode = -1;
  std::string screen;              // the screen dump (UTF-8, 25 lines)
  std::string attrs;               // the attrs dump
  std::string out;                 // standard output
  std::string err;                 // standard error
  std::filesystem::path planePng;  // the plane dump
  std::vector<std::string> ScreenLines() const;
};

// A headless run in a temporary folder that is drive C: and the current directory.
class Scenario {
 public:
  Scenario();
  const std::filesystem::path& dir() const { return dir_.path(); }
  // Writes a file under the folder (creating folders); bytes as given.
  void Write(std::string_view relativePath, std::string_view bytes) const;
  std::string Read(std::string_view relativePath) const;
  bool Exists(std::string_view relativePath) const;
  // Writes MIZARO.SET from UTF-8 lines joined with CR LF.
  void WriteSettings(const std::vector<std::string>& utf8Lines) const;
  // Options added to every run (--printer=..., --no-mouse, --drive=...).
  std::vector<std::string> options;
  // Runs the binary with the key script (written to a file) and the dumps; kills it after
  // timeoutSeconds.
  RunResult Run(std::string_view keyScript, int timeoutSeconds = 120) const;

 private:
  TempDir dir_;
};

}  // namespace mz::test
