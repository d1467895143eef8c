#include "tests/hardening/child_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/hardening/fuzz_engine.hpp"
#include "tests/support/support.hpp"

extern char** environ;

namespace mz::test {

namespace fs = std::filesystem;

namespace {

int CountFds(pid_t pid) {
  std::error_code ec;
  int n = 0;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    ++n;
  }
  return n;
}

// A field of /proc/<pid>/status in KiB, 0 when it cannot be read.
long StatusKiB(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + field.size(), nullptr, 10);
  }
  return 0;
}

}  // namespace

ChildResult RunWatched(const fs::path& dir, const std::string& keyScript,
                       const std::vector<std::string>& options, double sampleSeconds,
                       int timeoutSeconds, const std::vector<std::string>& environment) {
  WriteFile(dir / ".keys", keyScript);
  std::vector<std::string> args = {MIZARO_BINARY, "--frontend=headless",
                                   "--keys=" + (dir / ".keys").string(),
                                   "--dump-screen=" + (dir / ".screen.txt").string()};
  args.insert(args.end(), options.begin(), options.end());
  // The environment of this process; the given entries replace those of the same name, but
  // sanitizer options are added to the ones already set (a run under another preload sets its
  // own).
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& given : environment) {
    const std::string name = given.substr(0, given.find('=') + 1);
    const auto same = std::find_if(env.begin(), env.end(),
                                   [&](const std::string& e) { return e.starts_with(name); });
    if (same == env.end()) {
      env.push_back(given);
    } else if (name.ends_with("SAN_OPTIONS=") && same->size() > name.size()) {
      *same += ":" + given.substr(name.size());
    } else {
      *same = given;
    }
  }
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const fs::path errPath = dir / ".stderr";

  const double start = fuzz::NowSeconds();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int devNull = open("/dev/null", O_RDWR);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(err, 2);
    close(devNull);
    close(err);
    // Only the standard three descriptors go over to the program.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ChildResult result;
  int status = 0;
  rusage usage{};
  double nextSample = start;
  bool running = false;
  const fs::path binary = fs::canonical(MIZARO_BINARY);
  for (;;) {
    pid_t r = wait4(pid, &status, WNOHANG, &usage);
    const double now = fuzz::NowSeconds();
    if (r == pid) break;
    usleep(1000);
    if (now - start > timeoutSeconds) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      result.err = "killed after the time bound\n";
      break;
    }
    // VmHWM belongs to the program's own memory map (wait4's peak would also count the test
    // process the child was forked from); it only grows, so the last reading is the peak.
    // Read only once the child runs the binary: before its exec it is a copy of this process.
    if (!running) {
      std::error_code ec;
      running = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == binary;
    }
    if (!running) continue;
    result.maxRssKiB = std::max(result.maxRssKiB, StatusKiB(pid, "VmHWM:"));
    if (now >= nextSample) {
      ChildSample s{now - start, CountFds(pid), StatusKiB(pid, "VmRSS:")};
      if (s.rssKiB > 0) result.samples.push_back(s);
      nextSample = now + sampleSeconds;
    }
  }
  result.seconds = fuzz::NowSeconds() - start;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.err += ReadFile(errPath);
  return result;
}

}  // namespace mz::test
