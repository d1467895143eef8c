#include "platform/printer_port.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mz {
namespace {

constexpr uint16_t kStatusReady = 255;
constexpr uint16_t kStatusNoPrinter = 0;
constexpr uint16_t kStatusTaken = 0;
constexpr uint16_t kStatusNotTaken = 510;

constexpr int kSliceMs = 20;       // the wait service runs this often while a sink waits
constexpr int kKillWaitMs = 1000;  // after SIGTERM, before SIGKILL
constexpr size_t kMaxNotes = 20;

// Monotonic milliseconds.
int64_t NowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

int64_t After(int ms) { return NowMs() + ms; }

// Milliseconds left until `deadline`, at most one slice; 0 when it has passed.
int SliceUntil(int64_t deadline) {
  const int64_t left = deadline - NowMs();
  return left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left, kSliceMs));
}

void SleepMs(int ms) { ::poll(nullptr, 0, ms); }

// Waits until `fd` can take bytes (or has failed, which the next write tells); false when the
// deadline passed first. The service runs between slices of the wait.
bool AwaitWritable(int fd, int64_t deadline, const std::function<void()>& service) {
  for (;;) {
    const int slice = SliceUntil(deadline);
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, slice);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;
    if (slice == 0) return false;
    service();
  }
}

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

void PrinterSink::Note(std::string line) {
  if (notes_.size() >= kMaxNotes) return;
  if (std::find(notes_.begin(), notes_.end(), line) != notes_.end()) return;
  notes_.push_back(std::move(line));
}

// FileSink.

namespace {
constexpr size_t kFileBufferCapacity = 64 * 1024;
}  // namespace

FileSink::FileSink(std::string path, std::string setting)
    : path_(std::move(path)),
      name_("printer '" + (setting.empty() ? path_ : setting) + "': "),
      buffer_(std::make_unique<uint8_t[]>(kFileBufferCapacity)) {
  if (!setting.empty() && setting != path_) name_ += path_ + " ";
}

FileSink::~FileSink() { FileSink::Close(); }

bool FileSink::Open() {
  if (fd_ >= 0) {
    Flush();
    return true;
  }
  // Not blocking: a FIFO without a reader fails at once (ENXIO) and is tried again for a while,
  // and a device that cannot take bytes says so instead of stopping the program in write.
  const auto deadline = After(kByteWaitMs);
  int error = 0;
  bool fifo = false;
  for (;;) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                 0666);
    error = errno;
    if (fd_ >= 0 || error != ENXIO) break;
    struct stat st {};
    fifo = ::stat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    if (!fifo || SliceUntil(deadline) == 0) break;
    SleepMs(SliceUntil(deadline));
    Service();
  }
  if (fd_ < 0) {
    Note(name_ +
         (fifo ? "cannot be opened: no process reads it" : "cannot be opened: " + Reason(error)));
    return false;
  }
  struct stat st {};
  const uint64_t size =
      ::fstat(fd_, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  SetWindow(buffer_.get(), buffer_.get() + kFileBufferCapacity);
  Opened(size);
  return true;
}

bool FileSink::Write(uint8_t byte) {
  if (fd_ < 0) return false;
  if (WindowFull() && !FlushBuffer(Wait::kForRoom) && WindowFull()) return false;
  PutInWindow(byte);
  return true;
}

void FileSink::Flush() { FlushBuffer(Wait::kNone); }

void FileSink::Close() {
  if (fd_ < 0) return;
  if (!FlushBuffer(Wait::kAtClose)) {
    Note(name_ + std::to_string(Gathered()) + " bytes taken were never written");
  }
  ::close(fd_);
  fd_ = -1;
  SetWindow(nullptr, nullptr);
}

bool FileSink::FlushBuffer(Wait wait) {
  if (fd_ < 0) return true;
  uint8_t* const data = buffer_.get();
  const auto deadline = After(wait == Wait::kAtClose ? kCloseWaitMs : kByteWaitMs);
  bool progress = false;
  while (Gathered() > 0) {
    const size_t size = Gathered();
    const ssize_t n = ::write(fd_, data, size);
    if (n > 0) {
      const auto done = static_cast<size_t>(n);
      Wrote(data, done);
      // The rest moves to the front before anything else can happen (the wait below may end
      // the program), so no byte is written twice.
      if (done < size) std::memmove(data, data + done, size - done);
      SetWindow(data + (size - done), data + kFileBufferCapacity);
      progress = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait == Wait::kNone || (wait == Wait::kForRoom && progress)) return false;
      if (AwaitWritable(fd_, deadline, [this] { Service(); })) continue;
      Note(name_ + (wait == Wait::kAtClose
                        ? "had not taken every byte " + std::to_string(kCloseWaitMs / 1000) +
                              " s after the end"
                        : "took no byte for " + std::to_string(kByteWaitMs / 1000) + " s"));
      return false;
    }
    Note(name_ + "cannot be written: " + Reason(n < 0 ? errno : EIO));
    return false;
  }
  return true;
}

namespace {

// A command run by /bin/sh with the bytes on its standard input. Started at the first
// initialise and kept until Close. Each byte is written at once, so a reader that went away
// refuses the very next byte (the program ignores SIGPIPE, so the write fails with EPIPE instead
// of ending the program); a reader that does not read refuses it after kByteWaitMs. The
// command runs in a process group of its own, so that ending it reaches what it started.
class CommandSink : public PrinterSink {
 public:
  explicit CommandSink(std::string command)
      : command_(std::move(command)), name_("printer '|" + command_ + "': ") {}
  ~CommandSink() override { CommandSink::Close(); }

  bool Open() override {
    if (fd_ >= 0) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      Note(name_ + "the command cannot be started: " + Reason(errno));
      return false;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
      Note(name_ + "the command cannot be started: " + Reason(errno));
      ::close(fds[0]);
      ::close(fds[1]);
      return false;
    }
    if (pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      ::setpgid(0, 0);
      ::signal(SIGPIPE, SIG_DFL);
      if (::dup2(fds[0], 0) < 0) ::_exit(127);
      ::execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here: the group exists whichever of the two runs first
    ::close(fds[0]);
    // Only our end does not block; the command's standard input stays as programs expect it.
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    fd_ = fds[1];
    pid_ = pid;
    return true;
  }

  bool Write(uint8_t byte) override {
    if (fd_ < 0) return false;
    const auto deadline = After(kByteWaitMs);
    for (;;) {
      const ssize_t n = ::write(fd_, &byte, 1);
      if (n == 1) return true;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (AwaitWritable(fd_, deadline, [this] { Service(); })) continue;
        Note(name_ + "the command read nothing for " + std::to_string(kByteWaitMs / 1000) + " s");
        return false;
      }
      const int error = n < 0 ? errno : EIO;
      Note(name_ + (error == EPIPE ? "the command no longer reads its input (" + Reason(error) + ")"
                                   : "cannot be written: " + Reason(error)));
      return false;
    }
  }

  // Closes the command's input, gives it kCloseWaitMs to end, then ends it with SIGTERM (and
  // SIGKILL when that is not enough).
  void Close() override {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (pid_ <= 0) return;
    int status = 0;
    if (!Reap(kCloseWaitMs, status)) {
      Signal(SIGTERM);
      Signal(SIGCONT);  // a stopped command gets the SIGTERM too
      std::string how = "SIGTERM";
      if (!Reap(kKillWaitMs, status)) {
        Signal(SIGKILL);
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        how += ", then SIGKILL";
      }
      Note(name_ + "the command had not ended " + std::to_string(kCloseWaitMs / 1000) +
           " s after its input was closed; ended with " + how);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      Note(name_ + "the command exited with status " + std::to_string(WEXITSTATUS(status)));
    } else if (WIFSIGNALED(status)) {
      Note(name_ + "the command was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
           ::strsignal(WTERMSIG(status)) + ")");
    }
    pid_ = -1;
  }

 private:
  // Waits up to `ms` for the command to end; true when it has (status set when known).
  bool Reap(int ms, int& status) {
    const auto deadline = After(ms);
    for (;;) {
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) return true;
      if (r < 0 && errno != EINTR) {
        status = 0;  // reaped elsewhere: nothing to say about it
        return true;
      }
      const int slice = SliceUntil(deadline);
      if (slice == 0) return false;
      SleepMs(std::min(slice, 5));
    }
  }
  void Signal(int signal) {
    if (::kill(-pid_, signal) != 0) ::kill(pid_, signal);
  }

  std::string command_;
  std::string name_;
  int fd_ = -1;
  pid_t pid_ = -1;
};

}  // namespace

std::unique_ptr<PrinterSink> MakePrinterSink(const std::string& setting) {
  if (setting.empty() || setting == "none") return nullptr;
  if (setting[0] == '|') {
    if (setting.size() == 1) return nullptr;
    return std::make_unique<CommandSink>(setting.substr(1));
  }
  return std::make_unique<FileSink>(setting);
}

PrinterPort::~PrinterPort() { Close(); }

void PrinterPort::SetSink(std::unique_ptr<PrinterSink> sink) {
  Close();
  sink_ = std::move(sink);
  if (sink_) sink_->service_ = service_;
}

bool PrinterPort::WritesTo(const std::string& hostPath) const {
  if (!sink_) return false;
  const std::string file = sink_->FilePath();
  struct stat a {
  }, b{};
  return !file.empty() && ::stat(file.c_str(), &a) == 0 && ::stat(hostPath.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void PrinterPort::SetWaitService(std::function<void()> service) {
  service_ = std::move(service);
  if (sink_) sink_->service_ = service_;
}

uint16_t PrinterPort::Initialise() {
  everInitialised_ = true;
  if (!sink_) return kStatusNoPrinter;
  open_ = sink_->Open();
  everOpened_ = everOpened_ || open_;
  return open_ ? kStatusReady : kStatusNoPrinter;
}

uint16_t PrinterPort::OutputByteSlow(uint8_t byte) {
  if (refuse_ > 0) {
    --refuse_;
    return kStatusNotTaken;
  }
  if (refuseFrom_ > 0 && offered_ >= refuseFrom_) return kStatusNotTaken;
  if (!sink_) return kStatusNotTaken;
  if (!open_) open_ = sink_->Open();
  everOpened_ = everOpened_ || open_;
  if (!open_) return kStatusNotTaken;
  return sink_->Write(byte) ? kStatusTaken : kStatusNotTaken;
}

void PrinterPort::Flush() {
  if (sink_ && open_) sink_->Flush();
}

void PrinterPort::Close() {
  if (sink_ && open_) sink_->Close();
  open_ = false;
}

std::vector<std::string> PrinterPort::Notes() const {
  return sink_ ? sink_->notes() : std::vector<std::string>{};
}

}  // namespace mz
