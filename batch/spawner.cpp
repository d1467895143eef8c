/*
 * Forks one helper process from the runner and has it fork a worker for each task the runner sends
 * over a socket pair. Spawner is the runner's side: Keep and Start send messages, while Start and
 * Wait read the replies. Serve is the helper's loop: it decodes a task, forks, and the child goes
 * into Work, which runs the task and writes the result to the pipe passed along. Ends can arrive
 * while Start waits for its own reply, so they are stored in ended_ until Wait asks for them.
 * Folders have to be kept before the workers that are to inherit them are started.
 */
#include "batch/spawner.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/dos.hpp"

namespace mz::batch {
namespace {

namespace fs = std::filesystem;

// Messages (one a datagram of the socket): the runner's start a worker 'S' (the task, its
// result pipe passed along) and list folders 'K' (paths, each ended by a zero byte); the
// spawner's started 'P' (the worker's id, or the error number negated) and ended 'E' (id and
// wait status).
constexpr char kStart = 'S';
constexpr char kKeep = 'K';
constexpr char kStarted = 'P';
constexpr char kEnded = 'E';
// 256 KiB, also the size of the receive buffer. A longer message would arrive cut off and be taken
// for the end of the connection, so Keep splits its list and Start refuses a task above this size.
constexpr size_t kMaxMessage = 1 << 18;

// A message, with a descriptor passed along when `fd` is not -1.
bool SendMessage(int socket, std::string_view bytes, int fd = -1) {
  iovec io{const_cast<char*>(bytes.data()), bytes.size()};
  msghdr m{};
  m.msg_iov = &io;
  m.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
  }
  for (;;) {
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE that could end
    // the process.
    if (::sendmsg(socket, &m, MSG_NOSIGNAL) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

// The next message into `bytes`, with the descriptor passed along (or -1) in `fd`; false at the
// end or on an error.
bool ReceiveMessage(int socket, std::string& bytes, int& fd) {
  bytes.resize(kMaxMessage);
  iovec io{bytes.data(), bytes.size()};
  msghdr m{};
  m.msg_iov = &io;
  m.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  fd = -1;
  ssize_t n;
  do {
    n = ::recvmsg(socket, &m, MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  // The descriptor is looked for before the result is judged, so that one which came with a
  // rejected message can be closed below. After a failed call the control buffer is still all
  // zeros and nothing matches.
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
      std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
    }
  }
  // Zero bytes mean that the other end is closed, as neither side sends an empty message.
  if (n <= 0 || (m.msg_flags & MSG_TRUNC) != 0) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  bytes.resize(static_cast<size_t>(n));
  return true;
}

// Nine bytes: the kind, then two 32-bit numbers in the machine's own byte order, since both ends
// run on the same host. Spawner::Receive expects exactly this length and layout.
std::string Reply(char kind, int32_t pid, int32_t value) {
  std::string out(1, kind);
  out.append(reinterpret_cast<const char*>(&pid), sizeof pid);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
  return out;
}

// The worker: one drawing, its record written to `resultFd`, then the end of the process.
[[noreturn]] void Work(const WorkerTask& task, int resultFd, pid_t spawner) {
  // The runner decides what an interrupt (or a terminal's hang-up) does to a worker.
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGPIPE, SIG_IGN);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The death signal covers only a parent that dies after prctl. If the spawner had gone before
  // that, the worker has another parent by now and leaves here.
  if (::getppid() != spawner) ::_exit(1);
  const WorkerResult r = RunTask(task);
  ::_exit(WriteAll(resultFd, EncodeResult(r)) ? 0 : 1);
}

// The spawner's loop: until the runner closes its end.
[[noreturn]] void Serve(int socket, pid_t runner) {
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGTERM, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != runner) ::_exit(0);
  // SIGCHLD is blocked so that it is read from a descriptor, which lets one poll wait for both
  // messages and ended workers. The mask as it was is kept in `before` and put back in each
  // worker.
  sigset_t children, before;
  sigemptyset(&children);
  sigaddset(&children, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &children, &before);
  const int ended = ::signalfd(-1, &children, SFD_NONBLOCK | SFD_CLOEXEC);
  const pid_t self = ::getpid();
  std::string message;
  for (;;) {
    pollfd fds[2] = {{socket, POLLIN, 0}, {ended, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) {
      signalfd_siginfo info;
      // Only empties the descriptor, which is non-blocking so that the loop stops. Pending
      // SIGCHLDs merge into one, so the count read says nothing about how many workers ended; the
      // waitpid loop below finds them all.
      while (::read(ended, &info, sizeof info) > 0) {
      }
      int status = 0;
      pid_t pid;
      while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
        // A worker forked in one pass of the loop is reaped in a later pass at the earliest, so
        // its 'P' goes out before its 'E'.
        SendMessage(socket, Reply(kEnded, pid, status));
      }
    }
    if (fds[0].revents == 0) continue;
    int fd = -1;
    // The runner has closed its end or a message was unusable. Leaving the loop ends this process,
    // and the workers still running are killed by their death signal.
    if (!ReceiveMessage(socket, message, fd)) break;
    if (message[0] == kKeep) {
      std::vector<fs::path> folders;
      for (size_t at = 1; at < message.size();) {
        const size_t zero = message.find('\0', at);
        if (zero == std::string::npos) break;
        folders.emplace_back(message.substr(at, zero - at));
        at = zero + 1;
      }
      for (const fs::path& folder : folders) Dos::KeepFolder(folder);
    } else if (message[0] == kStart) {
      WorkerTask task;
      if (fd < 0 || !DecodeTask(std::string_view(message).substr(1), task)) {
        if (fd >= 0) ::close(fd);
        // Start blocks until a 'P' comes, so a task that cannot be read must be answered too.
        SendMessage(socket, Reply(kStarted, -1, EINVAL));
        continue;
      }
      Dos::BeforeFork(TaskFolders(task));
      const pid_t pid = ::fork();
      Dos::AfterFork(pid == 0);
      if (pid == 0) {
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        ::close(ended);
        ::close(socket);
        // Never returns, so the child cannot fall back into the spawner's loop.
        Work(task, fd, self);
      }
      const int error = errno;
      ::close(fd);
      SendMessage(socket, Reply(kStarted, pid, pid < 0 ? error : 0));
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  ::_exit(0);
}

}  // namespace

// A pipe may take only part of the bytes, so the rest is offered again until none is left. A write
// that takes nothing counts as a failure, which keeps the loop from running forever; empty input
// succeeds at once.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

Spawner::Spawner() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    throw UsageError(std::string("cannot set up the run: ") + std::strerror(errno));
  }
  // Text still buffered would be copied into the spawner and its workers, and could be printed
  // again from there.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t runner = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ends[0]);
    Serve(ends[1], runner);
  }
  ::close(ends[1]);
  if (pid_ < 0) {
    ::close(ends[0]);
    throw UsageError(std::string("cannot set up the run: ") + std::strerror(errno));
  }
  socket_ = ends[0];
}

Spawner::~Spawner() {
  ::close(socket_);
  // The socket has to be closed first: that is what makes Serve leave its loop, and without it
  // this wait would not end.
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Sends as many messages as the paths need and waits for no reply. Cutting the full message back
// to one byte keeps the kind letter for the next. The socket keeps messages in order, so folders
// sent before a Start are listed before that worker is forked.
void Spawner::Keep(const std::vector<fs::path>& folders) {
  std::string message(1, kKeep);
  for (const fs::path& folder : folders) {
    if (message.size() + folder.native().size() + 1 > kMaxMessage) {
      SendMessage(socket_, message);
      message.resize(1);
    }
    message.append(folder.native()).push_back('\0');
  }
  if (message.size() > 1) SendMessage(socket_, message);
}

// Blocks until the spawner has answered, so one start at most is outstanding and the next 'P'
// belongs to it. The spawner gets a duplicate of `resultFd`; the caller's own stays open and is
// the caller's to close.
pid_t Spawner::Start(const WorkerTask& task, int resultFd) {
  std::string bytes(1, kStart);
  bytes += EncodeTask(task);
  if (bytes.size() > kMaxMessage) {
    errno = E2BIG;
    return -1;
  }
  if (!SendMessage(socket_, bytes, resultFd)) return -1;
  Reply reply;
  while (Receive(reply)) {
    if (reply.kind == kEnded) {
      ended_[reply.pid] = reply.value;
    } else if (reply.kind == kStarted) {
      if (reply.pid < 0) errno = reply.value;
      return reply.pid;
    }
  }
  errno = EPIPE;
  return -1;
}

// Looks first among the ends already received, then reads on, storing those of other workers. The
// entry is erased because the system may give the same process id to a later worker. A plain
// SIGKILL, read as a wait status, means "killed by signal 9".
int Spawner::Wait(pid_t pid) {
  Reply reply;
  for (;;) {
    if (auto it = ended_.find(pid); it != ended_.end()) {
      const int status = it->second;
      ended_.erase(it);
      return status;
    }
    // The spawner gone: its workers were ended with it.
    if (!Receive(reply)) return SIGKILL;
    if (reply.kind == kEnded) ended_[reply.pid] = reply.value;
  }
}

bool Spawner::Receive(Reply& reply) {
  char bytes[1 + 2 * sizeof(int32_t)];
  ssize_t n;
  do {
    n = ::recv(socket_, bytes, sizeof bytes, 0);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof bytes)) return false;
  reply.kind = bytes[0];
  std::memcpy(&reply.pid, bytes + 1, sizeof reply.pid);
  std::memcpy(&reply.value, bytes + 1 + sizeof reply.pid, sizeof reply.value);
  return true;
}

// Folders may repeat: for a correction in place the first two are the same.
std::vector<fs::path> TaskFolders(const WorkerTask& task) {
  return {task.drawing.parent_path(), task.outputFolder, task.outputFolder.parent_path(),
          task.workFolder};
}

namespace {

// Nothing is escaped, so a zero byte inside a field would split it in two; host paths cannot hold
// one.
void Put(std::string& out, std::string_view field) { out.append(field).push_back('\0'); }
void PutNumber(std::string& out, long long n) { Put(out, std::to_string(n)); }
// The number of entries, then a drive letter and a number for each: a map holding 5 for E becomes
// the fields "1", "E", "5".
template <typename Map>
void PutMap(std::string& out, const Map& map) {
  PutNumber(out, static_cast<long long>(map.size()));
  for (const auto& [drive, value] : map) {
    Put(out, std::string(1, drive));
    PutNumber(out, static_cast<long long>(value));
  }
}

// The fields of a record, read in order.
class Fields {
 public:
  // Each field must end in a zero byte, the last one too. Empty fields count: "a\0\0" gives "a"
  // and "".
  explicit Fields(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
      const size_t zero = bytes.find('\0', at);
      if (zero == std::string_view::npos) {
        ok_ = false;
        return;
      }
      fields_.emplace_back(bytes.substr(at, zero - at));
      at = zero + 1;
    }
  }
  // Reading past the end gives an empty text and clears ok_, which is never set again. A reader
  // can therefore take all its fields and ask Whole once at the end.
  std::string Text() {
    if (next_ >= fields_.size()) {
      ok_ = false;
      return {};
    }
    return fields_[next_++];
  }
  long long Number() {
    const std::string t = Text();
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(t.c_str(), &end, 10);
    // strtoll gives 0 for an empty text without an error, so that is tested apart. "12x" fails
    // because `end` stops at the x, and a number out of range sets errno.
    if (t.empty() || *end != '\0' || errno != 0) ok_ = false;
    return n;
  }
  template <typename Map>
  void ReadMap(Map& map) {
    const long long n = Number();
    // Testing ok_ stops a count that is too large as soon as the fields run out.
    for (long long i = 0; ok_ && i < n; ++i) {
      const std::string drive = Text();
      const long long value = Number();
      if (drive.size() != 1) ok_ = false;
      if (ok_) map[drive[0]] = static_cast<typename Map::mapped_type>(value);
    }
  }
  // Fields left over fail as well, which catches a writer and a reader that disagree on the list.
  bool Whole() const { return ok_ && next_ == fields_.size(); }

 private:
  std::vector<std::string> fields_;
  size_t next_ = 0;
  bool ok_ = true;
};

}  // namespace

// Every field of the task goes to the spawner: one added to WorkerTask (or DosFaults) is sent
// here too, and the sizes below follow.
static_assert(sizeof(WorkerTask) == 680 && sizeof(DosFaults) == 256,
              "a field added to WorkerTask or DosFaults must be sent in EncodeTask and DecodeTask");

// The order here is the format: the fields carry no names, so DecodeTask must read them in exactly
// this order.
std::string EncodeTask(const WorkerTask& t) {
  std::string out;
  Put(out, "MZT1");
  PutNumber(out, static_cast<int>(t.job));
  PutNumber(out, t.settingsOnly ? 1 : 0);
  Put(out, t.drawing.native());
  Put(out, t.outputFolder.native());
  Put(out, t.workFolder.native());
  PutNumber(out, static_cast<long long>(t.settings.size()));
  for (const auto& [key, value] : t.settings) {
    Put(out, key);
    Put(out, value);
  }
  PutNumber(out, t.overwrite ? 1 : 0);
  Put(out, t.printerStream.native());
  Put(out, t.drawnAt.native());
  Put(out, t.drawnShown);
  Put(out, t.placeAt.native());
  PutNumber(out, static_cast<int>(t.format));
  Put(out, t.label);
  Put(out, t.planeAt.native());
  Put(out, t.partSuffix);
  const DosFaults& f = t.faults;
  PutMap(out, f.freeBytes);
  PutMap(out, f.diskFullAfter);
  PutMap(out, f.writeProtected);
  PutNumber(out, f.renameFails ? 1 : 0);
  PutMap(out, f.vanished);
  PutMap(out, f.killAfterBytes);
  PutNumber(out, f.killBeforeRename);
  return out;
}

// On false, `t` may be partly filled and must not be used.
bool DecodeTask(std::string_view bytes, WorkerTask& t) {
  Fields in(bytes);
  t = WorkerTask{};
  if (in.Text() != "MZT1") return false;
  // The enumerations as numbers, whatever their members (the runner and the spawner are one
  // program).
  const long long job = in.Number();
  if (job < 0 || job > 255) return false;
  t.job = static_cast<BatchJob>(job);
  t.settingsOnly = in.Number() != 0;
  t.drawing = in.Text();
  t.outputFolder = in.Text();
  t.workFolder = in.Text();
  const long long settings = in.Number();
  // Text does not stop this loop when the fields run out, so the cap of 65536 bounds a senseless
  // count. A list longer than that leaves the later fields out of step or unread.
  for (long long i = 0; i < settings && i < (1 << 16); ++i) {
    // The key is read in a statement of its own because the order in which a call's arguments are
    // evaluated is not fixed, and the value could otherwise be read first.
    std::string key = in.Text();
    t.settings.emplace_back(std::move(key), in.Text());
  }
  t.overwrite = in.Number() != 0;
  t.printerStream = in.Text();
  t.drawnAt = in.Text();
  t.drawnShown = in.Text();
  t.placeAt = in.Text();
  const long long format = in.Number();
  if (format < 0 || format > 255) return false;
  t.format = static_cast<PrintFormat>(format);
  t.label = in.Text();
  t.planeAt = in.Text();
  t.partSuffix = in.Text();
  DosFaults& f = t.faults;
  in.ReadMap(f.freeBytes);
  in.ReadMap(f.diskFullAfter);
  in.ReadMap(f.writeProtected);
  f.renameFails = in.Number() != 0;
  in.ReadMap(f.vanished);
  in.ReadMap(f.killAfterBytes);
  f.killBeforeRename = static_cast<int>(in.Number());
  // The one check for all the reads above: a missing or malformed number came back as some value,
  // often 0, and is refused only here.
  return in.Whole();
}

}  // namespace mz::batch
