#include "batch/runner.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "batch/drawing_names.hpp"
#include "batch/page_label.hpp"
#include "batch/result_lines.hpp"
#include "batch/spawner.hpp"
#include "batch/worker.hpp"
#include "platform/dos.hpp"
#include "platform/errors.hpp"
#include "plotter/pdf_writer.hpp"
#include "printer/printer_kind.hpp"

namespace mz::batch {
namespace {

namespace fs = std::filesystem;

// <chrono> does not compile under the Shift JIS execution charset, hence the C clock.
double Now() {
  // Monotonic, so that setting the system clock cannot stall or hurry the progress bar.
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Bad usage found while planning leaves by this exception; RunBatch catches it to remove the
// folders made so far, then passes it on.
[[noreturn]] void Usage(const std::string& message) { throw UsageError(message); }

// Upper-cases the ASCII letters only, whatever the locale: "plan.dxf" becomes "PLAN.DXF", while
// the bytes of a UTF-8 letter outside ASCII stay as they are.
std::string Fold(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// At least one character must stand before the extension: a name that is just ".dxf" has size 4
// and is refused.
bool EndsWithDxf(const std::string& name) {
  return name.size() > 4 && Fold(name.substr(name.size() - 4)) == ".DXF";
}

// How the user's folder text is shown in front of a file name.
std::string Prefix(const std::string& given) {
  // "plans" gives "plans/" and "plans/" stays; an empty text stays empty, so that a file of the
  // current directory is shown by its bare name.
  if (given.empty()) return "";
  return given.back() == '/' ? given : given + "/";
}

// The affinity mask counts the processors this process may use, which can be fewer than those
// online. The online count is the fallback, and the floor of 1 keeps the run able to start a
// worker.
int Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// The folders the batch made for its outputs; removed again (those still empty) when the run
// ends in bad usage before any drawing ran.
std::vector<fs::path> gMadeFolders;

// A folder the batch writes into: made when missing.
fs::path OutputFolder(const std::string& given, const char* option) {
  std::error_code ec;
  // Gathered before anything is made, as afterwards nothing would be missing. With only a present,
  // a/b/c gives a/b/c and then a/b: innermost first, the order in which they can be removed again.
  std::vector<fs::path> missing;
  for (fs::path p = fs::absolute(given, ec); !p.empty() && !fs::exists(p, ec);
       p = p.parent_path()) {
    missing.push_back(p);
    // The root is its own parent, so the walk has to be ended here.
    if (p == p.parent_path()) break;
  }
  // The error is not looked at: the is_directory test below decides, which also covers a plain
  // file standing at that name.
  fs::create_directories(given, ec);
  // Noted before the test, so that folders made on the way to a failure are removed too.
  gMadeFolders.insert(gMadeFolders.end(), missing.begin(), missing.end());
  if (!fs::is_directory(given, ec)) {
    Usage(std::string(option) + "=" + given + ": no folder can be made there");
  }
  // Canonical, as the drawings' folders are, so that PlanOutputs can tell by comparing paths
  // whether the outputs go beside the drawing, even when the user came by a link.
  return fs::canonical(given, ec);
}

// The run's own folder, removed at the end.
class WorkFolder {
 public:
  // An unset or empty TMPDIR means /tmp. mkdtemp writes the name it chose over the X's of the
  // pattern, which is why the text must be writable.
  WorkFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mizaro-batch-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      Usage("cannot make a working folder in " + fs::path(pattern).parent_path().string() + ": " +
            std::strerror(errno));
    }
    // Absolute from here on: the workers change their current directory, and paths built on a
    // relative TMPDIR would no longer lead here.
    path_ = fs::canonical(pattern);
  }
  // Also runs when a UsageError unwinds RunPlanned. The error code form is used because a
  // destructor must not throw.
  ~WorkFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy would remove the folder while the other object still uses it.
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// SIGINT, SIGTERM and SIGHUP, counted and written to a pipe the run polls.
int gSignalPipe[2] = {-1, -1};
// Of the type a handler may write while other code reads it. The run compares it with the number
// of interrupts it has acted on.
volatile sig_atomic_t gInterrupts = 0;
void OnInterrupt(int) {
  gInterrupts = gInterrupts + 1;
  // The write below may change errno, which the interrupted code could be about to read.
  const int saved = errno;
  const char byte = 1;
  // Wakes the poll of the run, even when the signal comes between its look at the counter and the
  // poll. The pipe does not block; a byte dropped because it is full does no harm, as the counter
  // holds the number.
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
  errno = saved;
}

struct Drawing {
  std::string shown;        // as the user names it
  fs::path host;            // canonical
  std::string shownFolder;  // how its folder is shown in front of a name
  fs::path outputFolder;    // canonical OUTPATH
  std::string shownOutput;
  uint64_t size = 0;
  // With inode it identifies the file whatever path opened it; BytesRead looks for the pair among
  // the worker's descriptors.
  dev_t device = 0;
  ino_t inode = 0;
  fs::path backup;  // fix: the host file of its .ORG
  WorkerTask task;

  enum class State { kWaiting, kRunning, kDone } state = State::kWaiting;
  pid_t pid = -1;
  timespec started{};  // when its worker began
  // The read end of the worker's pipe, open while the drawing is kRunning. End of file on it means
  // that the worker is gone.
  int fd = -1;
  // The bytes received so far, decoded only after end of file.
  std::string record;
  // Set when the run itself killed the worker, to tell this from one that died otherwise.
  bool killed = false;
  int procFd = -1;  // its descriptor of the drawing in the worker, for the bytes read
  DrawingReport report;
  std::vector<std::string> notes;
};

struct Plan {
  BatchOptions options;
  std::vector<Drawing> drawings;
  fs::path toPath;  // --to: the file or folder (canonical folder)
  std::string shownTo;
  std::string shownToFolder;  // a file of --to: how its folder is shown in front of a name
  fs::path planeFolder;
  std::string shownPlane;
};

void AddFile(std::vector<Drawing>& out, const fs::path& file, std::string shown,
             std::string shownFolder) {
  std::error_code ec;
  Drawing d;
  // Follows links, so that two names of one file give the same host path; FindDrawings drops
  // repeats by it.
  d.host = fs::canonical(file, ec);
  if (ec) Usage(shown + ": " + ec.message());
  struct stat st {};
  if (::stat(d.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) Usage(shown + ": not a file");
  // Moved only now: the messages above still need the text.
  d.shown = std::move(shown);
  d.shownFolder = std::move(shownFolder);
  d.size = static_cast<uint64_t>(st.st_size);
  d.device = st.st_dev;
  d.inode = st.st_ino;
  out.push_back(std::move(d));
}

// Files as named; folders give their *.DXF files (any case) in byte order of the names.
std::vector<Drawing> FindDrawings(const std::vector<std::string>& given) {
  std::vector<Drawing> found;
  for (const std::string& g : given) {
    std::error_code ec;
    const fs::file_status status = fs::status(g, ec);
    if (ec || !fs::exists(status)) Usage(g + ": no such file or folder");
    if (fs::is_directory(status)) {
      std::vector<std::string> names;
      for (const fs::directory_entry& e : fs::directory_iterator(g, ec)) {
        const std::string name = e.path().filename().native();
        if (name[0] == '.' || !EndsWithDxf(name)) continue;
        if (fs::is_regular_file(e.path(), ec)) names.push_back(name);
      }
      if (ec) Usage(g + ": " + ec.message());
      std::sort(names.begin(), names.end());
      for (const std::string& name : names) {
        AddFile(found, fs::path(g) / name, Prefix(g) + name, Prefix(g));
      }
    } else {
      // "plans/a.dxf" is shown with the folder "plans/"; a plain "a.dxf" has no parent and gets an
      // empty one.
      const std::string parent = fs::path(g).parent_path().string();
      AddFile(found, g, g, parent.empty() ? "" : Prefix(parent));
    }
  }
  // A drawing named twice runs once.
  std::vector<Drawing> unique;
  // The first naming wins and keeps its place: for "plans/b.dxf plans" the run reports b.dxf first
  // and does not take it up again with the folder.
  std::set<fs::path> seen;
  for (Drawing& d : found) {
    if (seen.insert(d.host).second) unique.push_back(std::move(d));
  }
  if (unique.empty()) Usage("no drawings found (a folder gives its *.DXF files)");
  return unique;
}

// MIZARO.SET as the program finds it in the current directory (any case), or the file named;
// false when there is none to read (no --settings, and no MIZARO.SET here).
bool CopySettings(const BatchOptions& o, const fs::path& work) {
  fs::path from;
  std::string shown = o.settingsFile;
  if (!o.settingsFile.empty()) {
    from = o.settingsFile;
    std::error_code ec;
    if (fs::is_directory(from, ec)) {
      Usage("--settings=" + shown + ": a folder, not a settings file (--settings=FILE)");
    }
    if (!fs::is_regular_file(from, ec)) Usage("--settings=" + shown + ": no such file");
  } else {
    Dos dos;
    try {
      from = dos.HostPath("MIZARO.SET");
    } catch (const ProgramError&) {
      return false;
    }
    std::error_code ec;
    if (!fs::exists(from, ec)) return false;
    shown = from.filename().string();
    if (!fs::is_regular_file(from, ec)) Usage(shown + ": not a file");
  }
  std::error_code ec;
  fs::copy_file(from, work / "MIZARO.SET", ec);
  if (ec) Usage(shown + ": cannot be read: " + ec.message());
  return true;
}

// Without a settings file the batch takes today's defaults for the keys the options leave
// (the folders are the batch's own), and says so on standard error.
void TakeDefaults(BatchOptions& o) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::string taken;
  for (const auto& [key, value] : kDefaultSettings) {
    const bool given = std::any_of(o.settings.begin(), o.settings.end(),
                                   [&](const auto& set) { return set.first == key; });
    if (given) continue;
    keys.emplace_back(key, value);
    taken += (taken.empty() ? "" : ", ") + std::string(key) + "=" + std::string(value);
  }
  keys.insert(keys.end(), o.settings.begin(), o.settings.end());
  o.settings = std::move(keys);
  if (o.quiet) return;
  std::error_code ec;
  std::fprintf(stderr,
               "mizaro-batch: no MIZARO.SET in %s: today's defaults%s%s (a MIZARO.SET there or "
               "--settings=FILE is read in their place)\n",
               fs::current_path(ec).c_str(), taken.empty() ? "" : ": ", taken.c_str());
}

// Where each drawing writes, and no two drawings writing one file.
void PlanOutputs(Plan& plan, const fs::path& work) {
  const BatchOptions& o = plan.options;
  fs::path out;
  if (!o.outputFolder.empty()) out = OutputFolder(o.outputFolder, "--out");
  std::map<std::string, std::string> writers;  // output -> the drawing that writes it
  auto claim = [&](const fs::path& folder, const std::string& name, const Drawing& d,
                   bool foldCase) {
    const std::string key = folder.string() + "/" + (foldCase ? Fold(name) : name);
    auto [it, fresh] = writers.emplace(key, d.shown);
    if (!fresh) {
      Usage(it->second + " and " + d.shown + " would both write " + (folder / name).string());
    }
  };
  // The names the jobs will give the outputs: the host name's where it can be written in full
  // (the worker makes sure it reaches the drawing), else the 8.3 name of the folder's listing.
  std::optional<Dos> dos;
  auto jobName = [&](const Drawing& d) {
    if (std::optional<JobName> full = FullName(d.host)) return *full;
    if (!dos) dos.emplace();
    std::string why;
    if (!MapDrives(*dos, d.host.parent_path(), d.host.parent_path(), why)) Usage(why);
    const std::optional<JobName> listed = NameForJobs(*dos, kDrawingDrive, d.host, why);
    if (!listed) Usage(d.shown + ": " + why);
    return *listed;
  };
  const std::string ext = FormatExtension(o.format);
  // --to=FILE.svg|.png: the one drawing's file, or FILE-NAME.svg for each of several.
  auto pageFile = [&](const std::string& stem) {
    if (plan.drawings.size() == 1) return plan.toPath;
    const std::string name = plan.toPath.filename().string();
    const size_t dot = name.rfind('.');
    return plan.toPath.parent_path() / (name.substr(0, dot) + "-" + stem + name.substr(dot));
  };
  for (size_t i = 0; i < plan.drawings.size(); ++i) {
    Drawing& d = plan.drawings[i];
    const fs::path folder = d.host.parent_path();
    d.outputFolder = out.empty() ? folder : out;
    d.shownOutput = out.empty() ? d.shownFolder : Prefix(o.outputFolder);
    const std::string stem = HostStem(d.host);
    WorkerTask& t = d.task;
    t.job = o.job;
    t.drawing = d.host;
    t.outputFolder = d.outputFolder;
    t.workFolder = work;
    t.settings = o.settings;
    t.overwrite = o.overwrite;
    t.format = o.format;
    t.partSuffix = ".mizaro-batch-" + std::to_string(::getpid()) + ".part";
    switch (o.job) {
      case BatchJob::kReport:
        claim(d.outputFolder, jobName(d).name + ".HED", d, true);
        break;
      case BatchJob::kFixEntities:
      case BatchJob::kFixArea: {
        const JobName name = jobName(d);
        if (d.outputFolder == folder) {
          // In place: the drawing as it was becomes its .ORG; a rename to .ORG keeps the host
          // stem, through an alias too.
          claim(folder, name.name + ".ORG", d, true);
          d.backup = folder / (stem + ".ORG");
        } else {
          claim(d.outputFolder, name.name + "." + name.extension, d, true);
        }
        break;
      }
      case BatchJob::kCheck:
        jobName(d);
        break;
      case BatchJob::kPrint:
        jobName(d);  // one the jobs cannot name is bad usage here too
        t.printerStream = work / (std::to_string(i) + ".prn");
        if (o.label) t.label = PageLabel(d.shown, d.host);
        if (o.target == PrintTarget::kFolder) {
          t.placeAt = plan.toPath / (stem + "." + ext);
          claim(plan.toPath, t.placeAt.filename().string(), d, false);
        } else if (o.target == PrintTarget::kPageFile) {
          t.placeAt = pageFile(stem);
          claim(t.placeAt.parent_path(), t.placeAt.filename().string(), d, false);
        }
        // Each drawing's page is drawn in its worker; the run joins the pages of --to=FILE.pdf.
        if (o.target == PrintTarget::kPdfFile || o.target == PrintTarget::kPageFile ||
            (o.target == PrintTarget::kFolder && o.format != PrintFormat::kPrn)) {
          const bool joined = o.target == PrintTarget::kPdfFile;
          t.drawnAt = work / (std::to_string(i) + "." + (joined ? "pdf" : ext));
          t.drawnShown = joined ? plan.shownTo : t.placeAt.string();
          t.printerStream = t.drawnAt.string() + ".prn";
        }
        if (!plan.planeFolder.empty()) {
          t.planeAt = plan.planeFolder / (stem + ".png");
          claim(plan.planeFolder, t.planeAt.filename().string(), d, false);
        }
        break;
    }
  }
}

// The host path as the user would name it.
std::string Shown(const Plan& plan, const Drawing& d, const std::string& host) {
  const fs::path p(host);
  const fs::path folder = p.parent_path();
  const std::string name = p.filename().string();
  if (folder == d.host.parent_path()) return d.shownFolder + name;
  if (folder == d.outputFolder) return d.shownOutput + name;
  if (!plan.toPath.empty() && folder == plan.toPath) return Prefix(plan.shownTo) + name;
  if (!plan.toPath.empty() && folder == plan.toPath.parent_path()) {
    return plan.shownToFolder + name;
  }
  if (!plan.planeFolder.empty() && folder == plan.planeFolder)
    return Prefix(plan.shownPlane) + name;
  return host;
}

class Run {
 public:
  Run(Plan& plan, Spawner& spawner) : plan_(plan), o_(plan.options), spawner_(spawner) {}

  int Go();

 private:
  void Start(Drawing& d);
  void Finish(Drawing& d);
  void Interrupt();
  void Flush();
  void Progress(bool force);
  void ClearProgress();
  long BytesRead(Drawing& d);
  void Emit(Drawing& d);
  void JoinPdf();

  Plan& plan_;
  const BatchOptions& o_;
  std::vector<size_t> order_;  // the drawings in the order they start
  size_t next_ = 0;            // the next of them to start
  size_t running_ = 0;
  std::vector<Drawing*> active_;  // the running drawings, in the order they started
  size_t flushed_ = 0;            // drawings whose lines are out
  size_t done_ = 0;
  bool stopping_ = false;  // start no more
  int interruptsSeen_ = 0;
  bool bar_ = false;
  bool barShown_ = false;
  double lastBar_ = 0;
  int pages_ = 0;
  std::vector<const Drawing*> pdfPages_;  // the drawings of --to=FILE.pdf's pages, in order
  bool drawFailed_ = false;
  Spawner& spawner_;
};

void Run::Start(Drawing& d) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    d.state = Drawing::State::kDone;
    d.report.outcome = Outcome::kError;
    d.report.gloss = std::string("cannot start a worker: ") + std::strerror(errno);
    ++done_;
    return;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = spawner_.Start(d.task, fds[1]);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    d.state = Drawing::State::kDone;
    d.report.outcome = Outcome::kError;
    d.report.gloss = std::string("cannot start a worker: ") + std::strerror(errno);
    ++done_;
    return;
  }
  d.pid = pid;
  clock_gettime(CLOCK_REALTIME_COARSE, &d.started);  // the clock file times are taken from
  d.fd = fds[0];
  d.state = Drawing::State::kRunning;
  ++running_;
  active_.push_back(&d);
}

void Run::Finish(Drawing& d) {
  ::close(d.fd);
  d.fd = -1;
  const int status = spawner_.Wait(d.pid);
  --running_;
  active_.erase(std::find(active_.begin(), active_.end(), &d));
  ++done_;
  d.state = Drawing::State::kDone;
  DrawingReport& rep = d.report;
  rep.drawing = d.shown;
  WorkerResult r;
  if (DecodeResult(d.record, r)) {
    rep.outcome = r.outcome;
    rep.error = r.error;
    rep.message = r.message;
    rep.gloss = r.gloss;
    rep.line = r.line;
    rep.cause = r.cause;
    if (!r.file.empty()) rep.file = Shown(plan_, d, r.file);
    rep.hint = r.hint;
    for (const std::string& w : r.written) rep.written.push_back(Shown(plan_, d, w));
    for (const std::string& w : r.empty) rep.empty.push_back(Shown(plan_, d, w));
    rep.summary = r.summary;
    rep.jobJson = r.jobJson;
    d.notes = r.notes;
  } else if (d.killed) {
    rep.outcome = Outcome::kInterrupted;
    const bool fix = o_.job == BatchJob::kFixEntities || o_.job == BatchJob::kFixArea;
    if (fix) {
      // What the correction had begun: completed or removed, as the next job's start does.
      Dos dos;
      std::string why;
      const auto outputPath = MapDrives(dos, d.host.parent_path(), d.outputFolder, why);
      if (outputPath) dos.CompleteReplacements(*outputPath);
      std::error_code ec;
      if (!d.backup.empty() && fs::exists(d.backup, ec)) {
        // It had gone so far that it was completed.
        rep.outcome = Outcome::kOk;
        rep.written.push_back(Shown(plan_, d, d.backup.string()));
      } else if (d.backup.empty() && outputPath) {
        // Into another folder: the corrected drawing is complete once it stands at its name,
        // put there (its status changed) since the worker began.
        const std::optional<JobName> name = NameForJobs(dos, kDrawingDrive, d.host, why);
        struct stat st {};
        try {
          const fs::path corrected =
              name ? OutputHostPath(dos, *outputPath, name->name + "." + name->extension)
                   : fs::path();
          if (!corrected.empty() && ::stat(corrected.c_str(), &st) == 0 &&
              (st.st_ctim.tv_sec > d.started.tv_sec || (st.st_ctim.tv_sec == d.started.tv_sec &&
                                                        st.st_ctim.tv_nsec >= d.started.tv_nsec))) {
            rep.outcome = Outcome::kOk;
            rep.written.push_back(Shown(plan_, d, corrected.string()));
          }
        } catch (const ProgramError&) {
        }
      }
    } else if (o_.job == BatchJob::kPrint) {
      std::error_code ec;
      if (!d.task.placeAt.empty()) fs::remove(d.task.placeAt.string() + d.task.partSuffix, ec);
      if (!d.task.planeAt.empty()) fs::remove(d.task.planeAt.string() + d.task.partSuffix, ec);
    }
  } else {
    rep.outcome = Outcome::kError;
    rep.gloss = WIFSIGNALED(status)
                    ? "the worker ended with signal " + std::to_string(WTERMSIG(status)) + " (" +
                          strsignal(WTERMSIG(status)) + ")"
                    : "the worker ended with status " + std::to_string(WEXITSTATUS(status)) +
                          " and no result";
  }
  if (rep.outcome != Outcome::kOk && rep.outcome != Outcome::kInterrupted && o_.stopOnError) {
    stopping_ = true;
  }
}

// SIGKILL leaves the worker no chance to tidy up; Finish does that when the pipe ends. The killed
// drawings stay kRunning until then, so the loop goes on until each of them is waited for.
void Run::Interrupt() {
  ++interruptsSeen_;
  stopping_ = true;
  for (Drawing& d : plan_.drawings) {
    // A finished drawing is passed over, since its process number may belong to another process by
    // now; one already killed needs no second signal.
    if (d.state != Drawing::State::kRunning || d.killed) continue;
    // A report runs to its end (its file is written in place); the others stop at once.
    if (o_.job == BatchJob::kReport && interruptsSeen_ < 2) continue;
    ::kill(d.pid, SIGKILL);
    d.killed = true;
  }
}

void Run::Emit(Drawing& d) {
  DrawingReport& rep = d.report;
  if (rep.outcome == Outcome::kOk && o_.job == BatchJob::kPrint) {
    if (o_.target == PrintTarget::kPrnFile) {
      // The printer bytes, appended as the port appends them.
      const int fd = ::open(plan_.toPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
      bool ok = fd >= 0;
      if (ok) {
        const int in = ::open(d.task.printerStream.c_str(), O_RDONLY | O_CLOEXEC);
        ok = in >= 0;
        char buffer[1 << 16];
        ssize_t n = 0;
        while (ok && (n = ::read(in, buffer, sizeof buffer)) > 0) {
          ok = WriteAll(fd, std::string_view(buffer, static_cast<size_t>(n)));
        }
        ok = ok && n == 0;
        if (in >= 0) ::close(in);
        ok = ::close(fd) == 0 && ok;
      }
      if (ok) {
        rep.written.insert(rep.written.begin(), plan_.shownTo);
      } else {
        rep.outcome = Outcome::kError;
        rep.gloss = "could not append to " + plan_.shownTo + ": " + std::strerror(errno);
      }
    } else if (o_.target == PrintTarget::kPdfFile) {
      pdfPages_.push_back(&d);
      rep.page = ++pages_;
      rep.written.push_back(plan_.shownTo);
    }
  }
  if (rep.outcome == Outcome::kSkipped) rep.drawing = d.shown;
  ClearProgress();
  for (const std::string& note : d.notes) {
    std::fprintf(stderr, "mizaro-batch: %s: %s\n", d.shown.c_str(), note.c_str());
  }
  if (!o_.quiet || rep.outcome != Outcome::kOk) {
    const std::string line = o_.json ? JsonLine(rep) : TextLine(rep);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
  }
}

// Prints from flushed_ up to the first drawing that is not done. With drawing 0 still running, 1
// and 2 wait though finished; when 0 ends, all three lines go out at once.
void Run::Flush() {
  while (flushed_ < plan_.drawings.size()) {
    Drawing& d = plan_.drawings[flushed_];
    if (d.state != Drawing::State::kDone) {
      // A waiting drawing is given up as skipped only when the run is stopping and its last worker
      // is gone.
      if (!(d.state == Drawing::State::kWaiting && stopping_ && running_ == 0)) return;
      d.state = Drawing::State::kDone;
      d.report.outcome = Outcome::kSkipped;
      ++done_;
    }
    Emit(d);
    ++flushed_;
  }
}

// Finds how far the worker has read, from outside: Linux lists a process's open files under /proc,
// and the entry with the drawing's device and inode is the one sought. The pos line of its fdinfo
// is the read offset. -1 means unknown, as when the file is not open yet, is closed again or the
// worker has ended.
long Run::BytesRead(Drawing& d) {
  const std::string proc = "/proc/" + std::to_string(d.pid);
  auto posOf = [&](int fd) -> long {
    struct stat st {};
    const std::string link = proc + "/fd/" + std::to_string(fd);
    if (::stat(link.c_str(), &st) != 0 || st.st_dev != d.device || st.st_ino != d.inode) return -1;
    std::FILE* f = std::fopen((proc + "/fdinfo/" + std::to_string(fd)).c_str(), "r");
    if (f == nullptr) return -1;
    long pos = -1;
    if (std::fscanf(f, "pos: %ld", &pos) != 1) pos = -1;
    std::fclose(f);
    return pos;
  };
  // The descriptor found last time is tried first, which spares a scan for each redraw. posOf
  // checks the file again, because the number may have passed to another one.
  if (d.procFd >= 0) {
    const long pos = posOf(d.procFd);
    if (pos >= 0) return pos;
    d.procFd = -1;
  }
  DIR* dir = ::opendir((proc + "/fd").c_str());
  if (dir == nullptr) return -1;
  long found = -1;
  while (struct dirent* e = ::readdir(dir)) {
    // Passes over "." and "..".
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const int fd = std::atoi(e->d_name);
    const long pos = posOf(fd);
    if (pos >= 0) {
      d.procFd = fd;
      found = pos;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Millions of bytes with one decimal: 1234567 gives "1.2".
std::string Megabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", bytes / 1e6);
  return text;
}

void Run::Progress(bool force) {
  if (!bar_) return;
  const double now = Now();
  if (!force && now - lastBar_ < 0.1) return;
  lastBar_ = now;
  const size_t total = plan_.drawings.size();
  constexpr int kBarWidth = 24;
  const int filled = static_cast<int>(static_cast<double>(kBarWidth) * static_cast<double>(done_) /
                                      static_cast<double>(total));
  std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(kBarWidth - filled), '.') + "] " +
                     std::to_string(done_) + "/" + std::to_string(total);
  // The drawing that has run longest: its bytes read.
  if (!active_.empty()) {
    Drawing& d = *active_.front();
    const long read = BytesRead(d);
    line += "  " + d.host.filename().string();
    if (read >= 0) {
      line += " " + Megabytes(static_cast<double>(read)) + " of " +
              Megabytes(static_cast<double>(d.size)) + " MB";
    }
    if (running_ > 1) line += " (+" + std::to_string(running_ - 1) + " more)";
  }
  winsize ws{};
  size_t width = 80;
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1) width = ws.ws_col;
  if (line.size() > width - 1) line.resize(width - 1);
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  barShown_ = true;
}

// Does nothing while no bar stands, so standard error sent to a file gets no escape sequences.
void Run::ClearProgress() {
  if (!barShown_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  barShown_ = false;
}

// The pages the workers drew, joined in the order of the drawings (their bytes copied, nothing
// drawn again): each named in the outline by its drawing, the document by the drawings named on
// the command line.
void Run::JoinPdf() {
  if (o_.target != PrintTarget::kPdfFile || pdfPages_.empty()) return;
  const std::string part =
      plan_.toPath.string() + ".mizaro-batch-" + std::to_string(::getpid()) + ".part";
  PdfWriter document;
  if (document.Open(part)) {
    std::string title;
    for (const std::string& named : o_.drawings) title += (title.empty() ? "" : ", ") + named;
    document.SetTitle(title);
    for (const Drawing* d : pdfPages_) {
      const int page = document.pages();
      if (!document.AppendPages(d->task.drawnAt.string())) break;
      document.AddOutlineEntry(d->shown, page);
    }
  }
  std::string why;
  if (!document.Finish()) {
    why = document.error();
  } else if (std::rename(part.c_str(), plan_.toPath.c_str()) != 0) {
    why = std::strerror(errno);
  } else {
    return;
  }
  std::remove(part.c_str());
  std::fprintf(stderr, "mizaro-batch: %s could not be written: %s\n", plan_.shownTo.c_str(),
               why.c_str());
  drawFailed_ = true;
}

int Run::Go() {
  bar_ = !o_.quiet && ::isatty(STDERR_FILENO);
  const size_t total = plan_.drawings.size();
  const size_t jobs = static_cast<size_t>(o_.jobs > 0 ? o_.jobs : Processors());
  // Several at once: the largest drawings first, so that none of them is left to run alone at
  // the end. One at a time: in the order named.
  for (size_t i = 0; i < total; ++i) order_.push_back(i);
  if (jobs > 1) {
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
      return plan_.drawings[a].size > plan_.drawings[b].size;
    });
  }
  for (;;) {
    if (gInterrupts > interruptsSeen_) Interrupt();
    while (!stopping_ && running_ < jobs && next_ < total) Start(plan_.drawings[order_[next_++]]);
    Flush();
    if (running_ == 0 && (stopping_ || next_ >= total)) break;
    Progress(false);

    std::vector<pollfd> fds;
    std::vector<Drawing*> owners;
    fds.push_back({gSignalPipe[0], POLLIN, 0});
    owners.push_back(nullptr);
    for (Drawing* d : active_) {
      fds.push_back({d->fd, POLLIN, 0});
      owners.push_back(d);
    }
    const int ready = ::poll(fds.data(), fds.size(), bar_ ? 100 : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) {
      char drain[64];
      while (::read(gSignalPipe[0], drain, sizeof drain) > 0) {
      }
    }
    for (size_t k = 1; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      Drawing& d = *owners[k];
      char buffer[4096];
      const ssize_t n = ::read(d.fd, buffer, sizeof buffer);
      if (n > 0) {
        d.record.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        Finish(d);
      }
    }
  }
  for (size_t i = flushed_; i < total; ++i) {
    Drawing& d = plan_.drawings[i];
    if (d.state == Drawing::State::kWaiting) {
      d.state = Drawing::State::kDone;
      d.report.outcome = Outcome::kSkipped;
    }
  }
  stopping_ = true;
  Flush();
  ClearProgress();
  JoinPdf();
  bool allOk = !drawFailed_;
  for (const Drawing& d : plan_.drawings) allOk = allOk && d.report.outcome == Outcome::kOk;
  return allOk ? kExitAllDone : kExitSomeFailed;
}

// The settings step of the job alone, for the first drawing, here (the worker's code, in the
// worker's current directory for that while): what the program says of the settings, before
// any drawing runs.
WorkerResult CheckSettings(const Drawing& first) {
  WorkerTask t = first.task;
  t.settingsOnly = true;
  t.printerStream.clear();
  t.drawnAt.clear();
  const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) Usage(std::string("cannot open the current directory: ") + std::strerror(errno));
  WorkerResult r = RunTask(t);
  const bool back = ::fchdir(here) == 0;
  ::close(here);
  if (!back) Usage(std::string("cannot return to the current directory: ") + std::strerror(errno));
  return r;
}

int RunPlanned(const BatchOptions& options) {
  // Before the plan of the run is made, while this process is small.
  Spawner spawner;
  Plan plan;
  plan.options = options;
  const BatchOptions& o = plan.options;
  plan.drawings = FindDrawings(o.drawings);
  if (o.job == BatchJob::kPrint) {
    if (!o.to.empty()) {
      plan.shownTo = o.to;
      if (o.target == PrintTarget::kFolder) {
        plan.toPath = OutputFolder(o.to, "--to");
      } else {
        std::error_code ec;
        const fs::path to = fs::absolute(o.to, ec);
        if (fs::is_directory(to, ec)) Usage("--to=" + o.to + ": a folder (--to=DIR/ for one)");
        if (!fs::is_directory(to.parent_path(), ec)) Usage("--to=" + o.to + ": no such folder");
        plan.toPath = fs::canonical(to.parent_path(), ec) / to.filename();
        const size_t slash = o.to.rfind('/');
        plan.shownToFolder = slash == std::string::npos ? "" : o.to.substr(0, slash + 1);
      }
    }
    if (!o.planeFolder.empty()) {
      plan.shownPlane = o.planeFolder;
      plan.planeFolder = OutputFolder(o.planeFolder, "--plane");
    }
  }
  WorkFolder work;
  const bool settingsFile = CopySettings(o, work.path());
  if (!settingsFile) TakeDefaults(plan.options);
  PlanOutputs(plan, work.path());

  const std::string settingsName = !settingsFile            ? "the settings"
                                   : o.settingsFile.empty() ? "MIZARO.SET"
                                                            : o.settingsFile;
  const WorkerResult settings = CheckSettings(plan.drawings.front());
  if (!settings.ok()) {
    std::string message = settingsName + ": ";
    if (settings.error != 0) message += "error " + std::to_string(settings.error) + ": ";
    // Of the settings, only TEXTCUT and TEXTLEN are numbers.
    const std::string gloss = settings.error == err::kOverflow
                                  ? settings.gloss + ": TEXTCUT or TEXTLEN beyond -32768..32767"
                                  : settings.gloss;
    message += settings.message.empty() ? gloss : settings.message + " (" + gloss + ")";
    Usage(message);
  }
  if (o.job == BatchJob::kPrint) {
    const bool printer = PrinterKindOf(settings.printer) != PrinterKind::kNul;
    if (!printer) {
      if (!o.to.empty()) {
        Usage("--to: no printer job is made with PRINTER=" + settings.printer +
              " (PRINTER=LIPS or NEC in " + settingsName + ", or --printer=LIPS|NEC)");
      }
      for (Drawing& d : plan.drawings) {
        d.task.printerStream.clear();
        d.task.drawnAt.clear();
      }
    }
  }

  // Every folder the workers reach is listed once, before the first starts, and inherited by
  // each of them.
  std::set<fs::path> folders;
  for (const Drawing& d : plan.drawings) {
    for (const fs::path& folder : TaskFolders(d.task)) folders.insert(folder);
  }
  spawner.Keep(std::vector<fs::path>(folders.begin(), folders.end()));

  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    Usage(std::string("cannot set up the run: ") + std::strerror(errno));
  }
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction old[3] = {};
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &old[i]);
  Run run(plan, spawner);
  const int status = run.Go();
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &old[i], nullptr);
  ::close(gSignalPipe[0]);
  ::close(gSignalPipe[1]);
  gSignalPipe[0] = gSignalPipe[1] = -1;
  return gInterrupts > 0 ? kExitSomeFailed : status;
}

}  // namespace

int RunBatch(const BatchOptions& options) {
  // Folders made by an earlier call in this process are not this call's to remove.
  gMadeFolders.clear();
  try {
    return RunPlanned(options);
  } catch (const UsageError&) {
    for (const fs::path& folder : gMadeFolders) {  // innermost first
      std::error_code ec;
      fs::remove(folder, ec);
    }
    throw;
  }
}

}  // namespace mz::batch
