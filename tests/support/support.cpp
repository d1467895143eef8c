/*
 * Gives the tests their text conversion between CP932 and UTF-8, fixture files with a fixed time,
 * lookup of drawing folders, and headless runs of the real program. Scenario ties these together:
 * its TempDir supplies the folder, fixtures enter it through WriteFile, and Run starts the program
 * there as a child process and reads its dumps into a RunResult. Fixtures must be in place before
 * Run, and the files of a run last only as long as the Scenario.
 */
#include "tests/support/support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
// <chrono> itself is left out: under -fexec-charset=CP932 its C++20 unit suffix "\u00b5s"
// cannot be converted; <thread> brings the clocks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace mz::test {
namespace fs = std::filesystem;

namespace {

std::string Convert(std::string_view in, const char* to, const char* from,
                    std::string_view replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  std::string out;
  std::string buf(in);
  char* src = buf.data();
  size_t left = buf.size();
  char chunk[256];
  while (left > 0) {
    char* dst = chunk;
    size_t room = sizeof chunk;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    // Kept before the error check, because iconv may have converted good text ahead of the byte it
    // stopped at.
    out.append(chunk, dst - chunk);
    // E2BIG only means the chunk is full; src and left have advanced, so the next round continues
    // from there.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      out.append(replacement);
      ++src;
      --left;
      // Puts the converter back into its initial state after the skipped byte.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

// Today's date as the file selector lists it ("27/ 1/ 1").
std::string TodayAsListed() {
  const time_t t = time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[48];
  std::snprintf(text, sizeof text, "%02d/%2d/%2d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

}  // namespace

std::string ToUtf8(std::string_view sjis) {
  return Convert(sjis, "UTF-8", "CP932", "\xEF\xBF\xBD");
}
std::string FromUtf8(std::string_view utf8) { return Convert(utf8, "CP932", "UTF-8", "?"); }

std::string Hex(std::string_view bytes) {
  std::string out;
  char b[4];
  // Unsigned, so that 0x83 prints as "83"; a negative char would be widened to FFFFFF83 and cut to
  // "FFF" by the buffer.
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    if (!out.empty()) out += ' ';
    out += b;
  }
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string DamagedFont(const fs::path& font, std::string_view tag, char fill) {
  std::string bytes = ReadFile(font);
  // Reads a big-endian number, as sfnt files store them: the bytes 00 12 give 18. at() throws when
  // the file ends too early.
  const auto number = [&](size_t at, int size) {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return v;
  };
  // The table directory: the count at 4, then 16 bytes a table (tag, checksum, offset, length).
  const uint32_t tables = number(4, 2);
  for (uint32_t i = 0; i < tables; ++i) {
    // The second entry (i = 1) starts at 28, with its offset field at 36 and its length at 40.
    const size_t entry = 12 + 16 * size_t{i};
    if (bytes.compare(entry, 4, tag) != 0) continue;
    const uint32_t offset = number(entry + 8, 4), length = number(entry + 12, 4);
    // The sum is taken in size_t because two 32-bit fields could wrap around. A table reaching
    // past the end of the file ends in the same exception as an absent one.
    if (size_t{offset} + length > bytes.size()) break;
    // Only the table's contents change; the directory, with its checksum and length, stays as it
    // was.
    std::fill_n(bytes.begin() + offset, length, fill);
    return bytes;
  }
  throw std::runtime_error(font.string() + " has no table " + std::string(tag));
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
  // Closed before the time is set: a later flush of buffered bytes would move the file's time back
  // to now.
  out.close();
  SetFileTime(path);
}

void SetFileTime(const fs::path& path, const FileTime& when) {
  std::tm tm{};
  // struct tm counts years from 1900 and months from 0, so 2026 and 12 become 126 and 11.
  tm.tm_year = when.year - 1900;
  tm.tm_mon = when.month - 1;
  tm.tm_mday = when.day;
  tm.tm_hour = when.hour;
  tm.tm_min = when.minute;
  tm.tm_sec = when.second;
  // Lets mktime work out whether daylight saving time applies on that date, so the local hour
  // comes out as given.
  tm.tm_isdst = -1;
  const time_t t = std::mktime(&tm);
  const timespec times[2] = {{t, 0}, {t, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the time of " + path.string());
  }
}

namespace {

fs::path FolderOf(const char* variable, const char* fallback) {
  const char* given = std::getenv(variable);
  // A variable set to the empty string counts as unset.
  return (given != nullptr && *given != '\0') ? fs::path(given) : fs::path(fallback);
}

// True, with the running test marked skipped, when the folder is absent.
bool FolderMissing(const fs::path& dir, const char* what, const char* variable) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return false;
  // A lambda, so that the skip's return leaves it and not this function.
  [&] {
    GTEST_SKIP() << "no " << what << ": the folder " << dir.string() << " does not exist ("
                 << variable << "=DIR names another)";
  }();
  return true;
}

// The caller's check for the folder comes in as `missing`, because iterating an absent folder
// would throw. The extension is compared exactly, so "A.DXF" is not listed.
std::vector<fs::path> DrawingsIn(const fs::path& dir, bool missing) {
  std::vector<fs::path> out;
  if (missing) return out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".dxf") out.push_back(e.path());
  }
  // Directory iteration has no defined order; sorting keeps the test order the same everywhere.
  std::sort(out.begin(), out.end());
  if (out.empty()) ADD_FAILURE() << "the corpus folder " << dir.string() << " holds no .dxf";
  return out;
}

}  // namespace

fs::path CorpusDir() { return FolderOf("MIZARO_CORPUS", MIZARO_CORPUS_DIR); }
fs::path CorpusPath(std::string_view name) { return CorpusDir() / name; }
fs::path TestDataPath(std::string_view name) { return fs::path(MIZARO_TEST_DATA_DIR) / name; }

bool CorpusMissing() {
  return FolderMissing(CorpusDir(), "corpus of real drawings", "MIZARO_CORPUS");
}

std::vector<fs::path> CorpusDrawings() { return DrawingsIn(CorpusDir(), CorpusMissing()); }

fs::path CorpusModernDir() { return FolderOf("MIZARO_CORPUS_MODERN", MIZARO_CORPUS_MODERN_DIR); }
fs::path CorpusModernPath(std::string_view name) { return CorpusModernDir() / name; }

bool CorpusModernMissing() {
  return FolderMissing(CorpusModernDir(), "corpus of today's drawings", "MIZARO_CORPUS_MODERN");
}

std::vector<fs::path> CorpusModernDrawings() {
  return DrawingsIn(CorpusModernDir(), CorpusModernMissing());
}

TempDir::TempDir() {
  static std::mt19937_64 rng{std::random_device{}()};
  fs::path base = fs::temp_directory_path();
  for (;;) {
    path_ = base /
            ("mizaro-test-" + std::to_string(getpid()) + "-" + std::to_string(rng() % 1000000007));
    // False means the name is already taken, so another number is drawn; other errors throw.
    if (fs::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Write-protection tests may leave read-only folders behind.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); ++it) {
    // The iterator yields a folder before descending into it, so the rights are added in time for
    // its contents to be listed. Errors go to ec, as a destructor must not throw.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

std::vector<std::string> RunResult::ScreenLines() const {
  std::vector<std::string> lines;
  std::istringstream s(screen);
  std::string line;
  while (std::getline(s, line)) lines.push_back(line);
  return lines;
}

Scenario::Scenario() = default;

void Scenario::Write(std::string_view relativePath, std::string_view bytes) const {
  // The path has to be relative: joining an absolute one would replace the folder.
  WriteFile(dir() / fs::path(relativePath), bytes);
}

std::string Scenario::Read(std::string_view relativePath) const {
  return ReadFile(dir() / fs::path(relativePath));
}

bool Scenario::Exists(std::string_view relativePath) const {
  return fs::exists(dir() / fs::path(relativePath));
}

void Scenario::WriteSettings(const std::vector<std::string>& utf8Lines) const {
  std::string text;
  for (const auto& l : utf8Lines) text += FromUtf8(l) + "\r\n";
  Write("MIZARO.SET", text);
}

// Runs may be repeated in one Scenario. Each uses the same files under .run, so a later run
// overwrites the dumps and output of an earlier one, while the RunResult keeps its own copies of
// the texts.
RunResult Scenario::Run(std::string_view keyScript, int timeoutSeconds) const {
  fs::path run = dir() / ".run";
  fs::create_directories(run);
  fs::path keys = run / "keys.txt";
  WriteFile(keys, keyScript);
  RunResult result;
  fs::path screen = run / "screen.txt", attrs = run / "attrs.txt", plane = run / "plane.png";
  fs::path out = run / "stdout.txt", err = run / "stderr.txt";
  std::error_code ec;
  // Removes the dumps of an earlier run, so that a program that dies before dumping cannot seem to
  // have produced them.
  fs::remove(screen, ec), fs::remove(attrs, ec), fs::remove(plane, ec);

  std::vector<std::string> args = {MIZARO_BINARY,
                                   "--frontend=headless",
                                   "--keys=" + keys.string(),
                                   "--dump-screen=" + screen.string(),
                                   "--dump-attrs=" + attrs.string(),
                                   "--dump-plane=" + plane.string()};
  args.insert(args.end(), options.begin(), options.end());
  // These pointers lead into the strings of args, which must not change from here until execv.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The child leaves through _exit on failure, so it neither runs the test process's exit
    // handlers nor flushes its copied stdio buffers.
    if (chdir(dir().c_str()) != 0) _exit(127);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int n = open("/dev/null", O_RDONLY);
    dup2(n, 0), dup2(o, 1), dup2(e, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // <chrono> does not compile under the Shift JIS execution charset, hence the C clock.
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
  };
  const double deadline = now() + timeoutSeconds;
  int status = 0;
  for (;;) {
    // Polls without blocking, about every 2 ms, so that the deadline can be checked in between.
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (now() > deadline) {
      kill(pid, SIGKILL);
      // Blocks until the killed child is reaped, so no zombie stays behind. The result then
      // carries -9 and the message, without dumps or output.
      waitpid(pid, &status, 0);
      result.exitCode = -9;
      result.err = "killed after timeout";
      return result;
    }
    usleep(2000);
  }
  // Death by a signal is reported as shells do: signal 11 gives 139. A SIGKILL from elsewhere
  // gives 137 and so differs from the timeout's -9.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (fs::exists(screen)) result.screen = ReadFile(screen);
  // Fixtures carry the fixture time; a file the program itself wrote carries today's, and a
  // screen that lists it would hold the day the test ran.
  if (result.screen.find(TodayAsListed()) != std::string::npos) {
    ADD_FAILURE() << "the screen lists a file of today (" << TodayAsListed()
                  << "): give it the fixture time (test::SetFileTime)\n"
                  << result.screen;
  }
  if (fs::exists(attrs)) result.attrs = ReadFile(attrs);
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  // Only the path is handed over, whether or not the dump was written; the file disappears with
  // the Scenario's folder.
  result.planePng = plane;
  return result;
}

}  // namespace mz::test
