// The process that forks mizaro-batch's workers. A fork copies the page tables of all the memory
// of the process that makes it, and the runner's grows with the number of drawings; the spawner
// is forked from the runner before the run's plan is made and holds little beyond the kept
// folder listings, so each worker costs the same however many drawings the run has. The runner
// names the folders to list before the first worker (they are inherited), sends each worker's
// task, and learns its process id and, when it has ended, its wait status.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "batch/worker.hpp"

namespace mz::batch {

class Spawner {
 public:
  // Forks the spawner; throws UsageError when it cannot.
  Spawner();
  // Ends it (the workers still running end with it).
  ~Spawner();
  Spawner(const Spawner&) = delete;
  Spawner& operator=(const Spawner&) = delete;

  // Lists the host folders there, for every worker to inherit.
  void Keep(const std::vector<std::filesystem::path>& folders);
  // Starts a worker for `task`, writing its record (EncodeResult) to `resultFd`; its process id,
  // or -1 with errno set.
  pid_t Start(const WorkerTask& task, int resultFd);
  // Waits until the worker has ended; its wait status.
  int Wait(pid_t pid);

 private:
  struct Reply {
    char kind = 0;
    int32_t pid = 0;
    int32_t value = 0;  // the error number of a start that failed, or the wait status
  };
  // The next message from the spawner; false when it has gone.
  bool Receive(Reply& reply);

  int socket_ = -1;
  pid_t pid_ = -1;
  std::map<pid_t, int> ended_;  // workers reported ended, not yet waited for
};

// A worker's task as the spawner receives it, and back.
std::string EncodeTask(const WorkerTask& task);
bool DecodeTask(std::string_view bytes, WorkerTask& task);

// Writes all of `bytes` to `fd` (a pipe, a file); false when it cannot.
bool WriteAll(int fd, std::string_view bytes);

// The host folders a worker of the task reaches through its file services: the drawing's folder
// (D:), the output folder and its parent (E:), the run's folder (its current directory).
std::vector<std::filesystem::path> TaskFolders(const WorkerTask& task);

}  // namespace mz::batch
