// mizaro-batch: one of MIZARO's jobs over a folder of drawings, each drawing in a process of
// its own, with exactly the results of the jobs the menus run. See BatchHelp and the README.
#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "batch/batch_options.hpp"
#include "batch/runner.hpp"
#include "platform/version.hpp"

namespace {

int Usage(const std::string& message) {
  std::fprintf(stderr, "mizaro-batch: %s\nTry 'mizaro-batch --help'.\n", message.c_str());
  return mz::batch::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  mz::batch::BatchOptions options;
  try {
    options = mz::batch::ParseBatchOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const mz::batch::UsageError& e) {
    return Usage(e.what());
  }
  if (options.help) {
    std::fputs(mz::batch::BatchHelp().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("mizaro-batch %s\n", mz::kVersion);
    return 0;
  }
  try {
    return mz::batch::RunBatch(options);
  } catch (const mz::batch::UsageError& e) {
    std::fprintf(stderr, "mizaro-batch: %s\n", e.what());
    return mz::batch::kExitUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mizaro-batch: %s\n", e.what());
    return mz::batch::kExitSomeFailed;
  }
}
