// An X display that never answers: a TCP socket on 127.0.0.1 at a display's port (6000 + N)
// that takes connections and says nothing, as a hung or unreachable display server does.
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace mz::test {

class SilentDisplay {
 public:
  SilentDisplay() {
    for (int n = 60; n < 400 && fd_ < 0; ++n) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return;
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(6000 + n));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 16) == 0) {
        fd_ = fd;
        name_ = "127.0.0.1:" + std::to_string(n);
      } else {
        close(fd);
      }
    }
  }
  ~SilentDisplay() {
    if (fd_ >= 0) close(fd_);
  }
  SilentDisplay(const SilentDisplay&) = delete;
  SilentDisplay& operator=(const SilentDisplay&) = delete;

  // The value for DISPLAY; empty when no port could be taken.
  const std::string& Name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace mz::test
