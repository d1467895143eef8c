// A reference for the data check's speed: the least a scanner can do to find the X and Y range
// of a drawing (read through a large buffer, split lines, take each code as an integer and
// convert only the values of codes 10 to 29). It keeps none of the program's rules; its time
// shows what this machine allows beside `wc -l`.
//
//   ref_scan DRAWING
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/bench_clock.hpp"

using mz::bench::Now;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ref_scan DRAWING\n");
    return 2;
  }
  const double start = Now();
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  constexpr size_t kBuffer = size_t{1} << 20;
  std::unique_ptr<char[]> buffer(new char[kBuffer]);
  size_t have = 0;
  bool valueLine = false;
  int code = 0;
  double maxX = -30000, maxY = -30000, minX = 30000, minY = 30000;
  for (;;) {
    const ssize_t n = read(fd, buffer.get() + have, kBuffer - have);
    if (n <= 0) break;
    have += static_cast<size_t>(n);
    char* p = buffer.get();
    char* const end = p + have;
    for (;;) {
      char* lf = static_cast<char*>(std::memchr(p, '\n', end - p));
      if (!lf) break;
      const char* lineEnd = lf > p && lf[-1] == '\r' ? lf - 1 : lf;
      const char* q = p;
      while (q < lineEnd && *q == ' ') ++q;
      if (!valueLine) {
        code = 0;
        while (q < lineEnd && *q >= '0' && *q <= '9') code = code * 10 + (*q++ - '0');
      } else if (code >= 10 && code <= 29) {
        double v = 0;
        std::from_chars(q, lineEnd, v);
        if (code < 20) {
          if (v > maxX) maxX = v;
          if (v < minX) minX = v;
        } else {
          if (v > maxY) maxY = v;
          if (v < minY) minY = v;
        }
      }
      valueLine = !valueLine;
      p = lf + 1;
    }
    have = static_cast<size_t>(end - p);
    std::memmove(buffer.get(), p, have);
  }
  close(fd);
  std::printf("reference scan: %.3f s, max (%g, %g) min (%g, %g)\n", Now() - start, maxX, maxY,
              minX, minY);
  return 0;
}
