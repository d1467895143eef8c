/*
 * Drives one target with seeds and mutants of them inside this process, and judges each run by
 * coverage, exceptions, time and memory. Run fills the corpus from the seeds, then repeatedly
 * copies an entry, changes it with MutateOnce and passes it to Execute, which arms the hang timer,
 * calls the target and turns exceptions into a finding. The coverage callback at the end counts
 * edges in gMap while gCollecting is set, and Run keeps an input when those counts show something
 * new. The signal handlers read the globals below, so PreparePaths has to fill the paths before
 * the first Execute.
 */
#include "tests/hardening/fuzz_engine.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <set>
#include <sstream>

// Weak, so the program also links without a sanitizer runtime; the address is then null, and
// InstallHandlers tests for that.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace mz::fuzz {

namespace fs = std::filesystem;

namespace {

// Edge coverage of the code under test, filled only while a target runs.
constexpr size_t kMapSize = size_t{1} << 16;
// One hit counter per hashed edge; two edges can share an entry.
uint8_t gMap[kMapSize];
uintptr_t gPrevLocation = 0;
// Off outside the target call, so the engine's own instrumented code does not count as coverage.
volatile bool gCollecting = false;

// The input being run and where to save it when the process dies.
const char* volatile gInputData = nullptr;
// Valid while gInputData is not null; the handlers take a null pointer to mean that no target is
// running.
volatile size_t gInputSize = 0;
// Fixed buffers filled in advance, because a handler in a dying process cannot rely on the heap to
// build a path.
char gCrashPath[4096] = {};
char gHangPath[4096] = {};
char gTargetName[256] = {};

// Uses plain system calls because the signal handlers call it too. Errors are dropped: a failed
// write leaves the part written so far.
void WriteAll(const char* path, const char* data, size_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n <= 0) break;
    data += n;
    size -= static_cast<size_t>(n);
  }
  close(fd);
}

void Say(const char* a, const char* b = "", const char* c = "") {
  for (const char* s : {a, b, c}) {
    ssize_t ignored = write(STDERR_FILENO, s, strlen(s));
    (void)ignored;
  }
}

void SaveCrashInput() {
  if (gInputData == nullptr || gCrashPath[0] == 0) return;
  WriteAll(gCrashPath, gInputData, gInputSize);
  Say("\nfuzz ", gTargetName, ": the process dies on an input, saved as ");
  Say(gCrashPath, "\n");
  // A sanitizer that ends in abort comes here twice, through the callback and then through
  // SIGABRT; the null pointer makes the second call do nothing.
  gInputData = nullptr;
}

void OnFatalSignal(int signal) {
  SaveCrashInput();
  // With the default action back in place, raising the signal again ends the process with its real
  // cause in the exit status.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(signal, &dfl, nullptr);
  raise(signal);
}

void OnAlarm(int) {
  if (gInputData != nullptr) WriteAll(gHangPath, gInputData, gInputSize);
  Say("\nfuzz ", gTargetName, ": an input runs beyond the time bound (hang), saved as ");
  Say(gHangPath, "\n");
  // Ends at once, skipping destructors and exit handlers, since the target may be stuck anywhere.
  // No summary follows a hang.
  _exit(86);
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::vector<int> signals = {SIGABRT};
  // With a sanitizer runtime, its own handlers keep the memory and arithmetic signals and print
  // their report, while the callback saves the input. Without one, those signals are caught here.
  if (__sanitizer_set_death_callback != nullptr) {
    __sanitizer_set_death_callback(&SaveCrashInput);
  } else {
    signals.insert(signals.end(), {SIGSEGV, SIGBUS, SIGFPE, SIGILL});
  }
  for (int s : signals) {
    struct sigaction sa {};
    sa.sa_handler = &OnFatalSignal;
    sigaction(s, &sa, nullptr);
  }
  struct sigaction alarm {};
  alarm.sa_handler = &OnAlarm;
  sigaction(SIGALRM, &alarm, nullptr);
}

// Starts a one-shot timer in wall-clock time. Zero seconds disarms it, which Execute uses after
// the target returns.
void ArmTimer(int seconds) {
  itimerval t{};
  t.it_value.tv_sec = seconds;
  setitimer(ITIMER_REAL, &t, nullptr);
}

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {  // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. For n == 0 it returns 0 without a draw, so a caller has to check before
  // indexing something empty.
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
  bool OneIn(size_t n) { return Below(n) == 0; }

 private:
  uint64_t state_;
};

// Bytes go in as unsigned, so those above 0x7f hash alike whether char is signed or not.
uint64_t Hash(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

const char kInterestingBytes[] = {'\0',   '\r',   '\n',   ' ',    '-',    '+',    '.',    'E',
                                  'D',    '0',    '9',    '$',    '\\',   '\x1a', '\x81', '\x40',
                                  '\xff', '\x9f', '\xe0', '\xfc', '\x5c', '\t',   'e',    'a'};

// The index is drawn from the list's length, so adding an entry changes what a given seed
// produces.
const std::vector<std::string> kNumbers = {
    "0",
    "-0",
    "1",
    "-1",
    "0.5",
    ".",
    "-",
    "+",
    "E",
    "1E",
    "1E+",
    "1e308",
    "1e309",
    "-1e309",
    "1D+300",
    "1d400",
    "1e-320",
    "4.9e-324",
    "NaN",
    "inf",
    "-inf",
    "32767",
    "32768",
    "-32768",
    "-32769",
    "65535",
    "2147483647",
    "2147483648",
    "-2147483649",
    "4294967296",
    "360",
    "-360",
    "720.5",
    "-0.0000001",
    "1.7976931348623157E308",
    "99999999999999999999999999999",
    "123456789012345678901234567890.5",
    "1e-7",
    "0.1",
    "00000000000000000000000000000001",
    "-.5e+5",
    " 1 2",
    "1.2.3",
    "100",
    "999",
    "1000",
    "1071",
    "10",
    "20",
    "40",
    "50",
    "62",
    "66",
    "70",
    "2",
    "8",
    "6",
    "1",
    "5",
    "9",
    "41",
    "42",
    "11",
    "21",
    "51",
    "72",
    "73",
};

const std::vector<std::string> kKeywords = {
    "SECTION",
    "ENDSEC",
    "EOF",
    "HEADER",
    "TABLES",
    "BLOCKS",
    "ENTITIES",
    "TABLE",
    "ENDTAB",
    "LTYPE",
    "LAYER",
    "BLOCK",
    "ENDBLK",
    "LINE",
    "POINT",
    "CIRCLE",
    "ARC",
    "TEXT",
    "SOLID",
    "TRACE",
    "POLYLINE",
    "VERTEX",
    "SEQEND",
    "INSERT",
    "ATTRIB",
    "ATTDEF",
    "3DFACE",
    "DIMENSION",
    "$EXTMIN",
    "$EXTMAX",
    "$LIMMIN",
    "$LIMMAX",
    "$TEXTSIZE",
    "$ACADVER",
    "line",
    "circle",
    "section",
    "header",
    "CONTINUOUS",
    "DASHED",
    "  0",
    " 10",
    " 20",
    " 40",
    " 50",
    " 62",
    "  8",
    "  6",
    "  2",
    " 70",
    " 72",
    " 73",
    " 49",
    "999",
    "100",
    "1001",
    "AcDbLine",
    "\x81\x40",
    "\x93\xfa\x96\x7b",
    "\x82",
    "\xb1\xb2",
};

// Goes back to just after the previous '\n'. In "ab\ncd", 4 gives 3, while 2, the '\n' itself,
// gives 0 because it belongs to its line.
size_t LineStart(const std::string& s, size_t p) {
  while (p > 0 && s[p - 1] != '\n') --p;
  return p;
}
size_t LineEnd(const std::string& s, size_t p) {  // just after the '\n', or the end
  size_t n = s.find('\n', p);
  return n == std::string::npos ? s.size() : n + 1;
}
// A line boundary near a random position.
size_t RandomBoundary(const std::string& s, Rng& r) { return LineStart(s, r.Below(s.size() + 1)); }
// Bounds of `lines` whole lines starting at a random line.
std::pair<size_t, size_t> RandomLines(const std::string& s, Rng& r, int lines) {
  // This may be the end of a text that closes with '\n'; the range is then empty.
  size_t b = RandomBoundary(s, r);
  size_t e = b;
  for (int i = 0; i < lines && e < s.size(); ++i) e = LineEnd(s, e);
  return {b, e};
}

// D counts as an exponent letter too, so a token such as 1D+300 is taken whole.
bool NumberChar(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
         c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

const std::string& Pick(const std::vector<std::string>& v, Rng& r) { return v[r.Below(v.size())]; }

std::string Eol(Rng& r) { return r.OneIn(4) ? "\n" : "\r\n"; }

// Applies one change in place, or none where the text is too short for it. The corpus must not be
// empty, since splicing indexes it without a check. Run passes a copy of an entry as s, so s and
// the spliced text are distinct strings.
void MutateOnce(std::string& s, Rng& r, const std::vector<std::string>& corpus,
                const std::vector<std::string>& dictionary, size_t maxBytes) {
  const size_t n = s.size();
  switch (r.Below(15)) {
    case 0:  // bit flip
      if (n) s[r.Below(n)] ^= static_cast<char>(1u << r.Below(8));
      break;
    case 1:  // interesting byte
      if (n) s[r.Below(n)] = kInterestingBytes[r.Below(sizeof kInterestingBytes)];
      break;
    case 2: {  // insert bytes
      size_t count = 1 + r.Below(8);
      std::string bytes;
      for (size_t i = 0; i < count; ++i) {
        bytes += r.OneIn(2) ? static_cast<char>(r.Below(256))
                            : kInterestingBytes[r.Below(sizeof kInterestingBytes)];
      }
      s.insert(r.Below(n + 1), bytes);
      break;
    }
    case 3:  // delete bytes
      if (n) {
        size_t p = r.Below(n);
        s.erase(p, 1 + r.Below(std::min<size_t>(16, n - p)));
      }
      break;
    case 4: {  // duplicate a line or a group, a few times
      // One line half of the time, otherwise two to five: 1 + 1 * (1 + 0..3).
      auto [b, e] = RandomLines(s, r, 1 + static_cast<int>(r.Below(2)) * (1 + r.Below(4)));
      std::string chunk = s.substr(b, e - b);
      size_t times = r.OneIn(8) ? 1 + r.Below(200) : 1 + r.Below(3);
      std::string copies;
      // Copying stops once maxBytes is reached, as 200 copies of a long line could take much
      // memory; the last copy may go past it.
      for (size_t i = 0; i < times && copies.size() < maxBytes; ++i) copies += chunk;
      s.insert(e, copies);
      break;
    }
    case 5: {  // delete one or two lines
      auto [b, e] = RandomLines(s, r, 1 + static_cast<int>(r.Below(2)));
      s.erase(b, e - b);
      break;
    }
    case 6: {  // swap two lines
      auto [b1, e1] = RandomLines(s, r, 1);
      auto [b2, e2] = RandomLines(s, r, 1);
      if (e1 <= b2) {
        std::string l1 = s.substr(b1, e1 - b1), l2 = s.substr(b2, e2 - b2);
        // The later range is replaced first, so that b1 and e1 still hold when the two lines
        // differ in length.
        s.replace(b2, e2 - b2, l1);
        s.replace(b1, e1 - b1, l2);
      }
      break;
    }
    case 7: {  // splice lines of another input
      const std::string& other = corpus[r.Below(corpus.size())];
      if (other.empty()) break;
      auto [b, e] = RandomLines(other, r, 1 + static_cast<int>(r.Below(40)));
      std::string chunk = other.substr(b, e - b);
      size_t at = RandomBoundary(s, r);
      // Either inserts the chunk, or cuts s at the boundary and goes on after the chunk with the
      // rest of the other input or with s from its next line.
      if (r.OneIn(2)) {
        s.insert(at, chunk);
      } else {
        s = s.substr(0, at) + chunk + (r.OneIn(2) ? other.substr(e) : s.substr(LineEnd(s, at)));
      }
      break;
    }
    case 8: {  // replace a number-ish token (or a whole line) by a number
      if (!n) break;
      size_t p = r.Below(n);
      // Widens from p over number characters on both sides: in " 12.5" with p on the '.', the
      // range becomes 12.5. If neither the byte at p nor the one before it fits, the line's text
      // is replaced without its line end.
      size_t b = p, e = p;
      while (b > 0 && NumberChar(s[b - 1])) --b;
      while (e < n && NumberChar(s[e])) ++e;
      if (b == e) {
        b = LineStart(s, p);
        e = s.find_first_of("\r\n", b);
        if (e == std::string::npos) e = n;
      }
      s.replace(b, e - b, Pick(kNumbers, r));
      break;
    }
    case 9: {  // insert a keyword line, or a whole group
      std::string word =
          !dictionary.empty() && r.OneIn(2) ? Pick(dictionary, r) : Pick(kKeywords, r);
      // The pair of lines forms a whole group; the word alone is one line and shifts the code and
      // value lines after it out of step.
      std::string line = r.OneIn(2) ? "  0" + Eol(r) + word + Eol(r) : word + Eol(r);
      s.insert(RandomBoundary(s, r), line);
      break;
    }
    case 10: {  // replace a line's text by a keyword or a number
      size_t b = RandomBoundary(s, r);
      size_t e = s.find_first_of("\r\n", b);
      if (e == std::string::npos) e = s.size();
      std::string word = r.OneIn(3)                          ? Pick(kNumbers, r)
                         : !dictionary.empty() && r.OneIn(2) ? Pick(dictionary, r)
                                                             : Pick(kKeywords, r);
      if (r.OneIn(4)) word = "  " + word + "  ";
      s.replace(b, e - b, word);
      break;
    }
    case 11:  // truncate
      if (n) s.resize(r.Below(n));
      break;
    case 12: {  // line ends and Ctrl-Z
      size_t p = s.find('\n', r.Below(n + 1));
      static const char* kEnds[] = {"\n", "\r", "\r\r\n", "\n\n", "\x1a", "\r\n\x1a", ""};
      const char* end = kEnds[r.Below(7)];
      if (p == std::string::npos) {
        s += end;
      } else if (p > 0 && s[p - 1] == '\r') {
        // CR LF is replaced as a pair; replacing the '\n' alone would leave the old '\r' in front
        // of the new end.
        s.replace(p - 1, 2, end);
      } else {
        s.replace(p, 1, end);
      }
      break;
    }
    case 13: {  // a long line (rarely past the 1 MiB limit) or a long run of blanks
      // The rare case gives 1048575, 1048576 or 1048577 characters: one below, exactly at and one
      // above 1 MiB.
      size_t length = r.OneIn(64) ? (size_t{1} << 20) + r.Below(3) - 1 : 1 + r.Below(600);
      char c = r.OneIn(2) ? ' ' : static_cast<char>('0' + r.Below(10));
      s.insert(RandomBoundary(s, r), std::string(length, c) + Eol(r));
      break;
    }
    case 14: {  // overwrite a range with a copy of another range
      if (n < 2) break;
      size_t from = r.Below(n), to = r.Below(n);
      // The later start limits the length so that both ranges fit: with n = 10, from = 2 and to =
      // 7 it is one to three. The text keeps its size.
      size_t len = 1 + r.Below(std::min<size_t>(64, n - std::max(from, to)));
      s.replace(to, len, s.substr(from, len));
      break;
    }
  }
}

// Folds hit counts into classes: a loop running 9 or 12 times looks the same (16), while 40 times
// (64) counts as different. Raw counts would keep an input for each small change of a loop's
// length.
size_t Bucket(uint8_t count) {
  if (count <= 3) return count;
  if (count <= 7) return 8;
  if (count <= 15) return 16;
  if (count <= 31) return 32;
  if (count <= 127) return 64;
  return 128;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

double NowSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

size_t ProcessStatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t length = strlen(field);
  while (std::getline(in, line)) {
    // The ':' check stops a name from matching a longer one that begins with it. From "VmRSS:
    // 5120 kB" the number read is 5120, as strtoull skips the blanks and stops before the unit.
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
      return std::strtoull(line.c_str() + length + 1, nullptr, 10);
    }
  }
  return 0;
}

Options OptionsFromEnvironment(std::string name) {
  Options o;
  o.name = std::move(name);
  if (std::string v = Env("MIZARO_FUZZ_SECONDS"); !v.empty()) o.seconds = std::atof(v.c_str());
  if (std::string v = Env("MIZARO_FUZZ_SEED"); !v.empty()) o.seed = std::strtoull(v.c_str(), 0, 10);
  // Text that is no number gives 0, and 0 seconds arms no timer, so inputs then run without a time
  // bound.
  if (std::string v = Env("MIZARO_FUZZ_HANG_SECONDS"); !v.empty())
    o.hangSeconds = std::atoi(v.c_str());
  std::string out = Env("MIZARO_FUZZ_OUT");
  o.findingsDir = out.empty() ? fs::temp_directory_path() / "mizaro-fuzz-findings" : fs::path(out);
  if (std::string v = Env("MIZARO_FUZZ_CORPUS"); !v.empty()) o.corpusDir = v;
  return o;
}

std::vector<std::string> LoadSeeds(const std::vector<fs::path>& folders,
                                   const std::vector<std::string>& extensions, size_t maxBytes) {
  std::vector<fs::path> files;
  for (const fs::path& folder : folders) {
    // With the error code, a folder that cannot be opened counts as empty instead of ending the
    // load.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      if (!e.is_regular_file()) continue;
      std::string ext = e.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      // The extension is in lower case by now, so the wanted ones must be given in lower case,
      // with their dot.
      if (!extensions.empty() &&
          std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) {
        continue;
      }
      if (e.file_size() <= maxBytes) files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());  // the same order on every run
  std::vector<std::string> seeds;
  for (const fs::path& p : files) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    seeds.push_back(ss.str());
  }
  return seeds;
}

namespace {

// One execution with coverage; true when the target reported a finding (in `what`).
bool Execute(const Options& options, std::string_view input, const Target& target,
             std::string& kind, std::string& what) {
  memset(gMap, 0, sizeof gMap);
  gPrevLocation = 0;
  // Published before the timer starts, so that OnAlarm and the crash handlers find the input. The
  // bytes stay the caller's.
  gInputData = input.data();
  gInputSize = input.size();
  ArmTimer(options.hangSeconds);
  bool found = false;
  gCollecting = true;
  try {
    target(input);
  } catch (const Finding& f) {
    kind = f.kind, what = f.what, found = true;
  } catch (const std::exception& e) {
    kind = "exception", what = std::string("exception left the target: ") + e.what();
    found = true;
  } catch (...) {
    kind = "exception", what = "an unknown exception left the target", found = true;
  }
  // Coverage and timer go off before anything else, so that the engine's later work is neither
  // counted nor taken for a hang.
  gCollecting = false;
  ArmTimer(0);
  gInputData = nullptr;
  return found;
}

void PreparePaths(const Options& options) {
  std::error_code ec;
  fs::create_directories(options.findingsDir, ec);
  std::snprintf(gTargetName, sizeof gTargetName, "%s", options.name.c_str());
  // The process id keeps parallel runs of one target from overwriting each other's files.
  std::snprintf(gCrashPath, sizeof gCrashPath, "%s/%s-crash-%d.dxf", options.findingsDir.c_str(),
                options.name.c_str(), static_cast<int>(getpid()));
  std::snprintf(gHangPath, sizeof gHangPath, "%s/%s-hang-%d.dxf", options.findingsDir.c_str(),
                options.name.c_str(), static_cast<int>(getpid()));
  InstallHandlers();
}

}  // namespace

// Unlike Run, it writes no file for a finding and drops its kind. A crash or hang still saves the
// input and ends the process.
bool RunOne(const Options& options, std::string_view input, const Target& target,
            std::string& what) {
  PreparePaths(options);
  std::string kind;
  return Execute(options, input, target, kind, what);
}

Summary Run(const Options& options, const std::vector<std::string>& seedsIn, const Target& target) {
  PreparePaths(options);
  Summary summary;
  std::vector<std::string> seeds = seedsIn;
  fs::path keptDir;
  if (!options.corpusDir.empty()) {
    keptDir = options.corpusDir / options.name;
    std::error_code ec;
    fs::create_directories(keptDir, ec);
    // No extension filter here, since kept inputs are named by their bare hash.
    for (std::string& s : LoadSeeds({keptDir}, {}, options.maxInputBytes)) {
      seeds.push_back(std::move(s));
      ++summary.resumed;
    }
  }
  std::vector<std::string> corpus = seeds;
  // An empty text gives the mutator something to insert into and keeps the index draws in range.
  if (corpus.empty()) corpus.push_back("");
  // Per map entry, the bucket bits seen in the runs so far; 0 means the entry was not hit yet.
  std::vector<uint8_t> virgin(kMapSize, 0);
  std::set<std::string> reported;
  // Mixing in the name gives targets with the same seed different sequences.
  Rng rng(options.seed * 0x100000001B3ull ^ Hash(options.name));

  const double start = NowSeconds();
  // Runs one input, merges its coverage and saves it if it is new or faulty. keep is false for
  // seeds, which are in the corpus already, and for mutants over the size limit.
  auto observe = [&](const std::string& input, bool keep) {
    std::string kind, what;
    bool found = Execute(options, input, target, kind, what);
    ++summary.executions;
    bool fresh = false;
    for (size_t i = 0; i < kMapSize; ++i) {
      if (gMap[i] == 0) continue;
      uint8_t bucket = static_cast<uint8_t>(Bucket(gMap[i]));
      // True when this run sets a bucket bit not recorded before. An entry seen with 1 hit and now
      // with 5 gets bucket 8 and makes the input fresh, but it adds to edges just the first time.
      if (bucket & ~virgin[i]) {
        if (virgin[i] == 0) ++summary.edges;
        virgin[i] |= bucket;
        fresh = true;
      }
    }
    if (fresh && keep) {
      corpus.push_back(input);
      summary.lastNewSeconds = NowSeconds() - start;
      if (!keptDir.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Hash(input)));
        WriteAll((keptDir / name).c_str(), input.data(), input.size());
      }
    }
    // Reading /proc takes time, so memory is checked on every 32nd run. The input saved is the one
    // just run, though earlier ones may have used the memory.
    if ((summary.executions & 31) == 0) {
      size_t rss = ProcessStatusKiB("VmRSS") / 1024;
      if (rss > options.rssLimitMiB && !found) {
        found = true, kind = "memory";
        what = "resident memory beyond " + std::to_string(options.rssLimitMiB) + " MiB";
      }
    }
    // Each pair of kind and text is saved once, for the first 20 different pairs, so a fault that
    // many inputs hit does not fill the folder.
    if (found && reported.insert(kind + what).second && reported.size() <= 20) {
      char name[64];
      std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Hash(input)));
      fs::path file = options.findingsDir / (options.name + "-" + kind + "-" + name + ".dxf");
      WriteAll(file.c_str(), input.data(), input.size());
      summary.findings.push_back(file.string() + ": " + what);
    }
  };

  for (const std::string& seed : seeds) {
    if (NowSeconds() - start > options.seconds) break;
    observe(seed, false);
  }
  const double seedsDone = NowSeconds() - start;
  std::string input;
  double nextReport = start + 60;
  while (NowSeconds() - start < options.seconds) {
    if (NowSeconds() >= nextReport) {  // progress of long runs
      nextReport += 60;
      std::fprintf(stderr,
                   "fuzz %s: %.0f s, %llu executions, corpus %zu, %zu edges, last new at %.0f s\n",
                   options.name.c_str(), NowSeconds() - start,
                   static_cast<unsigned long long>(summary.executions), corpus.size(),
                   summary.edges, summary.lastNewSeconds);
    }
    input = corpus[rng.Below(corpus.size())];
    int stack = 1 + static_cast<int>(rng.Below(rng.OneIn(4) ? 16 : 4));
    for (int i = 0; i < stack; ++i)
      MutateOnce(input, rng, corpus, options.dictionary, options.maxInputBytes);
    // Leaves room for one line just over 1 MiB on top of a full-size input: 1048577 characters and
    // a line end still fit. Inputs between the two limits are run but not kept.
    if (input.size() > options.maxInputBytes + (size_t{1} << 20) + 8) {
      input.resize(options.maxInputBytes);
    }
    observe(input, input.size() <= options.maxInputBytes);
  }
  summary.seconds = NowSeconds() - start;
  summary.corpusSize = corpus.size();
  summary.seedSeconds = seedsDone;
  summary.peakRssMiB = ProcessStatusKiB("VmHWM") / 1024;
  return summary;
}

}  // namespace mz::fuzz

// Edge coverage callback of -fsanitize-coverage=trace-pc: the caller's address stands for
// its basic block; an edge is the pair of the previous and this block.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {
  // Instrumented code calls this for the engine's own blocks too, so the quick exit comes first.
  // The attribute above keeps the function from being instrumented and calling itself.
  if (!mz::fuzz::gCollecting) return;
  uintptr_t location = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  // After the mask below, address bits 4 to 19 folded with bits 0 to 7 make up this block's part
  // of the index.
  location = (location >> 4) ^ (location << 8);
  mz::fuzz::gMap[(location ^ mz::fuzz::gPrevLocation) & (mz::fuzz::kMapSize - 1)]++;
  // The shift keeps the direction of an edge: from 0x10 to 0x20 the index is 0x20 ^ 0x08 = 0x28,
  // and back it is 0x10 ^ 0x10 = 0. Without it both would match, and a block that follows itself
  // would give 0 whatever its address.
  mz::fuzz::gPrevLocation = location >> 1;
}
