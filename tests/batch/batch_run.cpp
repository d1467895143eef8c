/*
 * Runs a command as a child process in a chosen folder and hands back its exit code and output,
 * for tests to compare. Both constructors go through Start, which sends the child's output to two
 * temporary files; Wait polls until the child ends and reads them, and the destructor kills a
 * child not yet waited for and removes them. The remaining functions read folders and printed
 * lines back.
 */
#include "tests/batch/batch_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <sstream>
#include <stdexcept>

#include "tests/support/support.hpp"

namespace mz::test {
namespace fs = std::filesystem;

fs::path BatchBinary() { return fs::path(MIZARO_BINARY).parent_path() / "mizaro-batch"; }

BatchProcess::BatchProcess(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {BatchBinary().string()};
  all.insert(all.end(), args.begin(), args.end());
  Start(dir, std::move(all), false);
}

BatchProcess::BatchProcess(const fs::path& dir, const Shell& shell) {
  Start(dir, {"/bin/sh", "-c", shell.command}, true);
}

void BatchProcess::Start(const fs::path& dir, std::vector<std::string> all, bool batchInPath) {
  // Process id plus a random number keeps the capture files of test programs running side by side
  // apart.
  static std::mt19937 rng{std::random_device{}()};
  const std::string tag = std::to_string(getpid()) + "-" + std::to_string(rng());
  out_ = fs::temp_directory_path() / ("mizaro-batch-test-" + tag + ".out");
  err_ = fs::temp_directory_path() / ("mizaro-batch-test-" + tag + ".err");
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, which must stay unchanged until the exec.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* path = std::getenv("PATH");
  const std::string searched =
      BatchBinary().parent_path().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setpgid(0, 0);  // a group of its own, as a terminal's job: signals reach it and its workers
    if (batchInPath) setenv("PATH", searched.c_str(), 1);
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int o = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int n = open("/dev/null", O_RDONLY);
    dup2(n, 0), dup2(o, 1), dup2(e, 2);
    execv(argv[0], argv.data());
    // _exit, not exit, so the child does not flush or clean up what it copied from the test
    // program.
    _exit(127);
  }
}

BatchProcess::~BatchProcess() {
  // Once reaped, the pid may belong to another process, so it must not be signalled again.
  if (!waited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  fs::remove(out_, ec);
  fs::remove(err_, ec);
}

BatchRun BatchProcess::Wait(int timeoutSeconds) {
  BatchRun r;
  const time_t deadline = time(nullptr) + timeoutSeconds;
  int status = 0;
  for (;;) {
    const pid_t w = waitpid(pid_, &status, WNOHANG);
    if (w == pid_) break;
    if (time(nullptr) > deadline) {
      kill(pid_, SIGKILL);
      // Reaps the killed child; its captured output is not read, so `out` stays empty.
      waitpid(pid_, &status, 0);
      waited_ = true;
      r.exitCode = -9;
      r.err = "killed after timeout";
      return r;
    }
    usleep(2000);
  }
  waited_ = true;
  // An end by SIGINT (2) gives 130.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(out_);
  r.err = ReadFile(err_);
  return r;
}

std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = ReadFile(e.path());
  }
  return files;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

std::string JsonField(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = line.find(key);
  if (at == std::string::npos) return "";
  size_t i = at + key.size();
  if (i < line.size() && line[i] == '"') {
    std::string value;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      // A backslash is dropped and the character after it kept, so an escaped quote does not end
      // the value.
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    return value;
  }
  // With neither character found, substr cuts the huge length to the rest of the line.
  const size_t end = line.find_first_of(",}", i);
  return line.substr(i, end - i);
}

}  // namespace mz::test
