// Times the printer port's fast path: bytes offered one at a time (OutputByte) and in command-
// sized pieces (OutputBytes) to a file sink, as the hard copy offers them.
//
//   bench_port [MEGABYTES [FILE]]        (default 512 MB to /dev/null)
//
// Prints one line per way of offering:
//   OutputByte: S s, N ns per byte
//   OutputBytes: S s, N ns per byte (pieces of P bytes)
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_clock.hpp"
#include "platform/printer_port.hpp"

using mz::bench::Now;

namespace {

constexpr size_t kPiece = 24;  // about the length of an HP-GL line command

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 512;
  const std::string file = argc > 2 ? argv[2] : "/dev/null";
  if (megabytes <= 0) {
    std::fprintf(stderr, "usage: bench_port [MEGABYTES [FILE]]\n");
    return 2;
  }
  const size_t bytes = static_cast<size_t>(megabytes) << 20;
  mz::PrinterPort port(mz::MakePrinterSink(file));
  if (port.Initialise() != 255) {
    std::fprintf(stderr, "bench_port: %s cannot be opened\n", file.c_str());
    return 2;
  }
  unsigned refused = 0;
  double start = Now();
  for (size_t n = 0; n < bytes; ++n) refused |= port.OutputByte(static_cast<uint8_t>(n * 37));
  port.Flush();
  double seconds = Now() - start;
  std::printf("OutputByte: %.3f s, %.2f ns per byte\n", seconds, seconds * 1e9 / bytes);

  uint8_t piece[kPiece];
  for (size_t k = 0; k < kPiece; ++k) piece[k] = static_cast<uint8_t>('A' + k);
  size_t taken = 0;
  start = Now();
  for (size_t n = 0; n < bytes; n += kPiece) taken += port.OutputBytes(piece, kPiece);
  port.Flush();
  seconds = Now() - start;
  std::printf("OutputBytes: %.3f s, %.2f ns per byte (pieces of %zu bytes)\n", seconds,
              seconds * 1e9 / taken, kPiece);
  port.Close();
  if (refused != 0 || taken < bytes) {
    std::fprintf(stderr, "bench_port: the sink refused bytes\n");
    return 1;
  }
  return 0;
}
