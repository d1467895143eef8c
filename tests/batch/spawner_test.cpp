// The spawner of mizaro-batch's workers: a task crosses to it whole, and a worker it starts runs
// the task, writes its record to the runner's pipe and is reported ended with its status.
#include "batch/spawner.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/support.hpp"

namespace mz::batch {
namespace {

namespace fs = std::filesystem;

TEST(Spawner, ATaskCrossesWhole) {
  WorkerTask t;
  t.job = BatchJob::kPrint;
  t.settingsOnly = true;
  t.drawing = "/plans/Floor Plan.dxf";
  t.outputFolder = "/plans/out";
  t.workFolder = "/tmp/mizaro-batch-x";
  // The empty value must come back as an entry of its own, not be dropped.
  t.settings = {{"PAPER", "A4"}, {"PRINTER", "NEC"}, {"EMPTY", ""}};
  t.overwrite = true;
  t.label = "Floor Plan.dxf  2027-01-01";
  t.printerStream = "/tmp/mizaro-batch-x/7.prn";
  t.drawnAt = "/tmp/mizaro-batch-x/7";
  t.drawnShown = "pages.pdf";
  t.placeAt = "/pages/Floor Plan.svg";
  t.format = PrintFormat::kSvg;
  t.planeAt = "/planes/Floor Plan.png";
  t.partSuffix = ".mizaro-batch-12.part";
  t.faults.freeBytes['D'] = 2147483647;
  t.faults.diskFullAfter['E'] = 100;
  t.faults.writeProtected['D'] = true;
  t.faults.renameFails = true;
  t.faults.vanished['E'] = false;
  t.faults.killAfterBytes['D'] = 4096;
  t.faults.killBeforeRename = 2;
  const std::string bytes = EncodeTask(t);
  WorkerTask back;
  ASSERT_TRUE(DecodeTask(bytes, back));
  // Encoding again compares every field the encoding carries at once; the single checks after it
  // catch a field that is lost on both ways.
  EXPECT_EQ(EncodeTask(back), bytes);
  EXPECT_EQ(back.settings, t.settings);
  EXPECT_EQ(back.faults.freeBytes, t.faults.freeBytes);
  EXPECT_EQ(back.faults.killAfterBytes, t.faults.killAfterBytes);
  EXPECT_EQ(back.placeAt, t.placeAt);
  EXPECT_EQ(back.drawnShown, t.drawnShown);
  EXPECT_EQ(back.label, t.label);
  EXPECT_TRUE(back.overwrite);
  // Cut anywhere, or with a field too many, it is refused.
  for (size_t cut : {size_t{0}, size_t{5}, bytes.size() / 2, bytes.size() - 1}) {
    EXPECT_FALSE(DecodeTask(std::string_view(bytes).substr(0, cut), back)) << cut;
  }
  // The extra field is "1" with its closing NUL, appended as a separate string because a literal
  // "1\0" would lose the NUL.
  EXPECT_FALSE(DecodeTask(bytes + "1" + std::string(1, '\0'), back));
  for (BatchJob job : {BatchJob::kReport, BatchJob::kFixEntities, BatchJob::kFixArea,
                       BatchJob::kPrint, BatchJob::kCheck}) {
    // Just the job changes, the rest of the task stays filled in as above.
    t.job = job;
    ASSERT_TRUE(DecodeTask(EncodeTask(t), back));
    EXPECT_EQ(back.job, job);
  }
}

TEST(Spawner, AWorkerRunsItsTaskAndIsReportedEnded) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "work");
  // The task carries no settings of its own, so the printer "NUL" expected in the result has to
  // come from this file.
  test::WriteFile(dir.path() / "work" / "MIZARO.SET", "PAPER=A3\r\nPRINTER=NUL\r\n");
  test::WriteFile(dir.path() / "A.DXF", "  0\r\nEOF\r\n");
  Spawner spawner;
  WorkerTask t;
  t.settingsOnly = true;
  t.drawing = dir.path() / "A.DXF";
  t.outputFolder = dir.path();
  t.workFolder = dir.path() / "work";
  spawner.Keep(TaskFolders(t));
  // One spawner serves all three rounds, each with a new pipe, so it must still be able to start
  // workers after one has ended.
  for (int round = 0; round < 3; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The worker gets the write end. This process closes its own copy right after, or the read
    // loop below would never see the end of the pipe.
    const pid_t pid = spawner.Start(t, fds[1]);
    ::close(fds[1]);
    ASSERT_GT(pid, 0);
    std::string record;
    char buffer[4096];
    // Reads until the write end is closed everywhere, and does so before Wait: a worker with a
    // record larger than the pipe holds would otherwise block in its write while the test waits
    // for it.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) record.append(buffer, n);
    ::close(fds[0]);
    // A status in the form of waitpid, hence the W macros: a worker killed by a signal fails
    // WIFEXITED.
    const int status = spawner.Wait(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    WorkerResult r;
    ASSERT_TRUE(DecodeResult(record, r));
    EXPECT_TRUE(r.ok()) << r.gloss;
    EXPECT_EQ(r.printer, "NUL");
  }
}

}  // namespace
}  // namespace mz::batch
