// The frame of the data-check benchmarks: `PROGRAM DRAWING [REPEAT]`, the drawing's folder as
// drive C: of a machine without a front end, a new machine for every run. Each run constructs
// a Check (before the clock starts), times check.Run(console, dosPath, measures, lastKey) and
// then calls check.Print(seconds, bytes, measures) for its line.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_clock.hpp"
#include "console/console.hpp"
#include "dxf/measures.hpp"
#include "platform/errors.hpp"
#include "platform/machine.hpp"

namespace mz::bench {

template <class Check>
int TimeDataCheck(int argc, char** argv, const char* program) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DRAWING [REPEAT]\n", program);
    return 2;
  }
  const std::filesystem::path drawing = std::filesystem::absolute(argv[1]);
  const int repeat = argc > 2 ? std::atoi(argv[2]) : 1;
  const std::string dosPath = "C:\\" + drawing.filename().string();
  const auto bytes = static_cast<unsigned long long>(std::filesystem::file_size(drawing));
  try {
    for (int i = 0; i < repeat; ++i) {
      Machine machine;
      machine.dos.MapDrive('C', drawing.parent_path());
      Console console(machine);
      DrawingMeasures measures;
      std::string lastKey;
      Check check;
      const double start = Now();
      check.Run(console, dosPath, measures, lastKey);
      check.Print(Now() - start, bytes, measures);
    }
  } catch (const ProgramError& e) {
    std::fprintf(stderr, "%s: error %d\n", program, e.number);
    return 1;
  }
  return 0;
}

}  // namespace mz::bench
