// Running mizaro-batch (built beside the program), or a shell command line that runs it, as a
// child process in a folder, with its standard output and error captured.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace mz::test {

struct BatchRun {
  int exitCode = -1;  // 128 + N when ended by signal N, -9 when killed after the timeout
  std::string out;
  std::string err;
};

std::filesystem::path BatchBinary();

// A run in progress: started in `dir` with the arguments (standard input /dev/null), in a
// process group of its own.
class BatchProcess {
 public:
  BatchProcess(const std::filesystem::path& dir, const std::vector<std::string>& args);
  // A shell command line (/bin/sh -c) in `dir`, with mizaro-batch's folder first in PATH.
  struct Shell {
    std::string command;
  };
  BatchProcess(const std::filesystem::path& dir, const Shell& shell);
  ~BatchProcess();
  BatchProcess(const BatchProcess&) = delete;
  BatchProcess& operator=(const BatchProcess&) = delete;
  pid_t pid() const { return pid_; }
  // Waits for the end (killing the process after timeoutSeconds) and collects its output.
  BatchRun Wait(int timeoutSeconds = 300);

 private:
  void Start(const std::filesystem::path& dir, std::vector<std::string> argv, bool batchInPath);
  pid_t pid_ = -1;
  std::filesystem::path out_, err_;
  bool waited_ = false;
};

inline BatchRun RunBatchIn(const std::filesystem::path& dir, const std::vector<std::string>& args,
                           int timeoutSeconds = 300) {
  return BatchProcess(dir, args).Wait(timeoutSeconds);
}

inline BatchRun RunShellIn(const std::filesystem::path& dir, const std::string& command,
                           int timeoutSeconds = 300) {
  return BatchProcess(dir, BatchProcess::Shell{command}).Wait(timeoutSeconds);
}

// Every file below dir (hidden ones too), relative, with its bytes.
std::map<std::string, std::string> Tree(const std::filesystem::path& dir);

// The lines of the text, without their ends.
std::vector<std::string> SplitLines(const std::string& text);

// One field of a JSON line of mizaro-batch: a string's text (with \" and \\ undone) or a
// number or null as written; empty when the line has no such field.
std::string JsonField(const std::string& line, const std::string& name);

}  // namespace mz::test
