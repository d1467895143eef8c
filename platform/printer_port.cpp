#include "platform/printer_port.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mz {
namespace {

constexpr uint16_t kStatusReady = 255;
constexpr uint16_t kStatusNoPrinter = 0;
constexpr uint16_t kStatusTaken = 0;
constexpr uint16_t kStatusNotTaken = 510;

// Writes all of `data`; false on any error (the bytes not written stay unwritten).
bool WriteAll(int fd, const uint8_t* data, size_t size, size_t& written) {
  written = 0;
  while (written < size) {
    ssize_t n = ::write(fd, data + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

// A file or device, opened for appending; bytes are gathered and written 64 KiB at a time.
// A byte that finds the buffer full and the flush failing is refused; what is in the buffer
// stays there for the next attempt, so nothing that was taken is lost while the disk is full.
// The free room of the buffer is the sink's window while the file is open.
class FileSink : public PrinterSink {
 public:
  explicit FileSink(std::string path)
      : path_(std::move(path)), buffer_(std::make_unique<uint8_t[]>(kCapacity)) {}
  ~FileSink() override { Close(); }

  bool Open() override {
    if (fd_ >= 0) {
      Flush();
      return true;
    }
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;
    put_ = buffer_.get();
    putEnd_ = buffer_.get() + kCapacity;
    return true;
  }
  bool Write(uint8_t byte) override {
    if (fd_ < 0) return false;
    if (put_ == putEnd_ && !FlushBuffer()) return false;
    *put_++ = byte;
    return true;
  }
  void Flush() override { FlushBuffer(); }
  void Close() override {
    if (fd_ < 0) return;
    FlushBuffer();
    ::close(fd_);
    fd_ = -1;
    put_ = putEnd_ = nullptr;
  }

 private:
  static constexpr size_t kCapacity = 64 * 1024;

  // Writes the gathered bytes; those not written move to the front and stay gathered.
  bool FlushBuffer() {
    if (fd_ < 0) return true;
    uint8_t* data = buffer_.get();
    const size_t size = static_cast<size_t>(put_ - data);
    if (size == 0) return true;
    size_t written = 0;
    bool ok = WriteAll(fd_, data, size, written);
    if (written < size) std::memmove(data, data + written, size - written);
    put_ = data + (size - written);
    return ok;
  }

  std::string path_;
  int fd_ = -1;
  std::unique_ptr<uint8_t[]> buffer_;
};

// A command run by /bin/sh with the bytes on its standard input. Started at the first
// initialise and kept until Close, which waits for it to finish. Each byte is written at once,
// so a reader that went away refuses the very next byte (the program ignores SIGPIPE, so the
// write fails with EPIPE instead of ending the program).
class CommandSink : public PrinterSink {
 public:
  explicit CommandSink(std::string command) : command_(std::move(command)) {}
  ~CommandSink() override { Close(); }

  bool Open() override {
    if (fd_ >= 0) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t pid = ::fork();
    if (pid < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return false;
    }
    if (pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      ::signal(SIGPIPE, SIG_DFL);
      if (::dup2(fds[0], 0) < 0) ::_exit(127);
      ::execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[0]);
    fd_ = fds[1];
    pid_ = pid;
    return true;
  }
  bool Write(uint8_t byte) override {
    if (fd_ < 0) return false;
    size_t written = 0;
    return WriteAll(fd_, &byte, 1, written);
  }
  void Close() override {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (pid_ > 0) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
  }

 private:
  std::string command_;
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
}

uint16_t PrinterPort::Initialise() {
  if (!sink_) return kStatusNoPrinter;
  open_ = sink_->Open();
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

}  // namespace mz
