// The worker on its own: what a job that stops to wait for a key comes to (its normal end, or
// a failure with the program's message), with the real jobs on real files; and the command
// line of mizaro-batch.
#include "batch/worker.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "batch/batch_options.hpp"
#include "platform/sjis_unicode.hpp"
#include "tests/support/support.hpp"

namespace mz::batch {
namespace {

namespace fs = std::filesystem;
using test::Lines;
using test::ToUtf8;

// The task run in a child process (a worker changes its current directory), its record back.
WorkerResult RunInChild(const WorkerTask& task) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The result crosses the process boundary as bytes, since nothing the child sets in its own
    // memory reaches the parent. `_exit` then ends the child without running the exit handlers and
    // stream flushes inherited from the test program, which would otherwise happen twice.
    const std::string record = EncodeResult(RunTask(task));
    _exit(write(fds[1], record.data(), record.size()) == static_cast<ssize_t>(record.size()) ? 0
                                                                                             : 1);
  }
  // The parent has to give up its own write end before reading: while any write end is open,
  // `read` waits for more instead of returning 0, and the loop below would not end.
  close(fds[1]);
  std::string record;
  char buffer[4096];
  // The pipe is emptied before `waitpid`. In the other order, a record larger than the pipe holds
  // would leave the child blocked in `write` and the parent blocked waiting for it.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) record.append(buffer, n);
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  WorkerResult r;
  // The record's size is printed on failure because it tells a child that died before writing (0
  // bytes) from one whose bytes do not decode.
  EXPECT_TRUE(DecodeResult(record, r)) << record.size();
  return r;
}

// A drawing with a header and `lines` lines across the area.
std::string Drawing(int lines) {
  // The ENTITIES section is left open here; the loop fills it and the return closes it, so a count
  // of 0 gives an empty section.
  std::string d = Lines({"  0", "SECTION", "  2", "HEADER",  "  9", "$EXTMIN", " 10", "0.0",
                         " 20", "0.0",     "  9", "$EXTMAX", " 10", "100.0",   " 20", "100.0",
                         "  0", "ENDSEC",  "  0", "SECTION", "  2", "ENTITIES"});
  for (int i = 0; i < lines; ++i) {
    // Lines start on the lower edge and end on the right one, inside the 100 by 100 area: i = 250
    // runs from 50,0 to 100,56. The start's x stops at 99, so no line has zero length, and as 100
    // and 97 share no factor, no line repeats before i = 9700.
    d += Lines({"  0", "LINE", "  8", "0", " 10", std::to_string(i % 100), " 20", "0.0", " 11",
                "100.0", " 21", std::to_string(i % 97)});
  }
  return d + Lines({"  0", "ENDSEC", "  0", "EOF"});
}

TEST(WorkerWaits, WhatTheJobWaitsForDecidesTheOutcome) {
  struct {
    const char* name;
    BatchJob job;
    const char* printer;  // PRINTER= of the settings
    // Runs after the task has its common values, so a case states only what it changes and may
    // replace the drawing, the settings or the printer stream.
    std::function<void(WorkerTask&, const fs::path& dir)> setUp;
    bool ok;
    // Compared as a beginning only, after conversion to UTF-8, so the program's text may go on
    // after it. The gloss is compared the same way, without the conversion.
    std::string message;  // the start of the program's message (Shift JIS), "" for none
    std::string gloss;
  } kCases[] = {
      {"report ends at its request for a key", BatchJob::kReport, "NUL",
       [](WorkerTask&, const fs::path&) {}, true, "", ""},
      {"hard copy ends at its request for a key", BatchJob::kPrint, "NEC",
       [](WorkerTask& t, const fs::path& dir) { t.printerStream = dir / "work/p.prn"; }, true, "",
       ""},
      {"no room on the output disk", BatchJob::kFixArea, "NUL",
       [](WorkerTask& t, const fs::path&) { t.faults.freeBytes['D'] = 10; }, false,
       "出力先ディスクの空き容量が足りません。",
       "not enough free space on the output disk for the drawing"},
      {"a printer that cannot be opened", BatchJob::kPrint, "NEC",
       [](WorkerTask& t, const fs::path& dir) { t.printerStream = dir / "no/such/p.prn"; }, false,
       "プリンターが使用できませんので、プログラムを終了します。", "no printer can be used"},
      {"a printer that takes no bytes", BatchJob::kPrint, "NEC",
       [](WorkerTask& t, const fs::path&) { t.printerStream = "/dev/full"; }, false,
       "プリンターの準備が出来ていません。確認して ANY KEY", "the printer did not take the bytes"},
      // The LIPS stream of the drawing fits the port's buffer: it is refused only at the end.
      {"a printer that keeps no byte of a short stream", BatchJob::kPrint, "LIPS",
       [](WorkerTask& t, const fs::path&) { t.printerStream = "/dev/full"; }, false, "",
       "the printer bytes could not be kept: printer '/dev/full': cannot be written"},
      {"a report of a drawing without a header", BatchJob::kReport, "NUL",
       [](WorkerTask& t, const fs::path&) { t.drawing = t.drawing.parent_path() / "n.dxf"; }, false,
       "この図面にはヘッダーセクションが存在しないので、この処理は実行できません。",
       "the drawing has no HEADER section"},
      {"a correction of a drawing without a header", BatchJob::kFixEntities, "NUL",
       [](WorkerTask& t, const fs::path&) { t.drawing = t.drawing.parent_path() / "n.dxf"; }, false,
       "この図面にはヘッダーセクションが存在しないので、この処理は実行できません。",
       "the drawing has no HEADER section"},
      {"no paper in the settings", BatchJob::kReport, "NUL",
       [](WorkerTask& t, const fs::path&) {
         // The scenario's settings file still says PAPER=A3, so the expected failure also shows
         // that the task's own settings count over the file's.
         t.settings = {{"PAPER", "A5"}};
       },
       false, "環境変数を確認して下さい。プログラムを終了します。", "check the settings"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    test::Scenario s;
    s.WriteSettings({"PAPER=A3", std::string("PRINTER=") + c.printer});
    fs::create_directories(s.dir() / "work");
    fs::copy_file(s.dir() / "MIZARO.SET", s.dir() / "work/MIZARO.SET");
    // The two `/dev/full` cases depend on this size: it decides whether the printer bytes outgrow
    // the port's buffer during the job or are first refused at its end. Check both before changing
    // the count.
    s.Write("d/a.dxf", Drawing(5000));
    s.Write("d/n.dxf", Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "ENDSEC", "  0", "EOF"}));
    WorkerTask t;
    t.job = c.job;
    // `canonical` gives absolute paths, which still hold once the worker has changed its current
    // directory. It throws for a path that does not exist, so the files and folders are made
    // first.
    t.drawing = fs::canonical(s.dir() / "d/a.dxf");
    // The output folder is the drawing's own, so a correction here works in place.
    t.outputFolder = t.drawing.parent_path();
    t.workFolder = fs::canonical(s.dir() / "work");
    c.setUp(t, s.dir());
    const WorkerResult r = RunInChild(t);
    EXPECT_EQ(r.ok(), c.ok) << r.message << " / " << r.gloss;
    // Holds for the failures too: they are told by message and gloss, not by an error number.
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.message.rfind(ToUtf8(c.message), 0), 0u) << r.message;
    EXPECT_EQ(r.gloss.rfind(c.gloss, 0), 0u) << r.gloss;
    // Met by the full-disk case alone: the refusal must come before anything is touched, so the
    // drawing keeps its bytes and no .ORG stands beside it.
    if (!c.ok && c.job == BatchJob::kFixArea) {
      EXPECT_EQ(test::ReadFile(t.drawing), Drawing(5000));
      EXPECT_FALSE(fs::exists(s.dir() / "d/a.ORG"));
    }
  }
}

// A correction into another folder killed just before its corrected drawing is put at its
// name: the drawings' folder as it was, one hidden file in the output folder, which the next
// job's start there removes.
TEST(WorkerKills, ACorrectionIntoAnotherFolderKilledLeavesOnlyItsHiddenFile) {
  test::Scenario s;
  s.WriteSettings({"PAPER=A3"});
  fs::create_directories(s.dir() / "work");
  fs::create_directories(s.dir() / "out");
  fs::copy_file(s.dir() / "MIZARO.SET", s.dir() / "work/MIZARO.SET");
  s.Write("d/a.dxf", Drawing(500));
  WorkerTask t;
  t.job = BatchJob::kFixArea;
  t.drawing = fs::canonical(s.dir() / "d/a.dxf");
  t.outputFolder = fs::canonical(s.dir() / "out");
  t.workFolder = fs::canonical(s.dir() / "work");
  t.faults.killBeforeRename = 1;
  // The fault kills the process that runs the job, so the job gets a child of its own and the test
  // survives to look at the folders.
  const pid_t pid = fork();
  if (pid == 0) {
    RunTask(t);
    // Reached only if the kill did not happen; the normal exit then fails the WIFSIGNALED
    // assertion below.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  std::vector<std::string> drawings, outputs;
  for (const auto& e : fs::directory_iterator(s.dir() / "d")) {
    drawings.push_back(e.path().filename().string());
  }
  for (const auto& e : fs::directory_iterator(s.dir() / "out")) {
    outputs.push_back(e.path().filename().string());
  }
  EXPECT_EQ(drawings, std::vector<std::string>{"a.dxf"});
  // `Drawing` gives the same bytes for the same count, so calling it again serves as the expected
  // content.
  EXPECT_EQ(test::ReadFile(s.dir() / "d/a.dxf"), Drawing(500));
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].rfind(".mizaro-", 0), 0u) << outputs[0];
  Dos dos;
  dos.MapDrive('E', s.dir());
  dos.CompleteReplacements("E:\\OUT\\");
  EXPECT_TRUE(fs::is_empty(s.dir() / "out"));
}

// The line a reading stood at: the one its last byte read belongs to.
TEST(WorkerLines, TheLineOfAnOffset) {
  test::TempDir dir;
  const fs::path file = dir.path() / "a.dxf";
  // The line ends are mixed on purpose of the cases: CR LF twice, then LF alone. The lines take
  // bytes 0-4, 5-13, 14-17 and 18-23.
  test::WriteFile(file, "  0\r\nSECTION\r\n  2\nHEADER");
  const struct {
    int64_t offset;
    int line;
  } kCases[] = {{0, 1},  {1, 1},  {5, 1},  {6, 2},  {13, 2},
                {14, 2}, {17, 3}, {18, 3}, {23, 4}, {1000, 4}};
  for (const auto& c : kCases) {
    EXPECT_EQ(LineAtOffset(file, c.offset), c.line) << c.offset;
  }
  // A file that cannot be found gives 0, which is no line number.
  EXPECT_EQ(LineAtOffset(dir.path() / "none.dxf", 10), 0);
}

TEST(BatchCommandLine, OptionsSetKeysAndTargets) {
  struct {
    std::vector<std::string> args;
    BatchJob job;
    // Compared in order, one entry to a key. A repeated option replaces the value where the key
    // already stands: b5 and then a4 leave a single PAPER of A4, its letters raised to capitals.
    std::vector<std::pair<std::string, std::string>> settings;
    // Follows the final format as well as the name: page.png with --format=pdf is a PDF file, and
    // the closing slash makes out.prn/ a folder.
    PrintTarget target;
    PrintFormat format;
    // 0 stands for no count given; -j4, -j 2 and --jobs=3 are the spellings tried.
    int jobs;
    // The order given is kept. The bare -- is dropped, and what follows it is a drawing even with
    // a leading dash, as -x.dxf shows.
    std::vector<std::string> drawings;
  } kCases[] = {
      {{"report", "a.dxf"},
       BatchJob::kReport,
       {},
       PrintTarget::kNone,
       PrintFormat::kPdf,
       0,
       {"a.dxf"}},
      {{"--json", "fix-entities", "--text-cut=1", "--text-len=-8", "-j4", "d", "--", "-x.dxf"},
       BatchJob::kFixEntities,
       {{"TEXTCUT", "1"}, {"TEXTLEN", "-8"}},
       PrintTarget::kNone,
       PrintFormat::kPdf,
       4,
       {"d", "-x.dxf"}},
      {{"fix-area", "--paper=b5", "--paper=a4", "--entities=all", "-j", "2", "d"},
       BatchJob::kFixArea,
       {{"PAPER", "A4"}, {"SHEET", ""}, {"ENTITIES", "ALL"}},
       PrintTarget::kNone,
       PrintFormat::kPdf,
       2,
       {"d"}},
      {{"print", "--printer=lips", "--to=ALL.PRN", "--jobs=3", "d"},
       BatchJob::kPrint,
       {{"PRINTER", "LIPS"}},
       PrintTarget::kPrnFile,
       PrintFormat::kPrn,
       3,
       {"d"}},
      {{"print", "--to=pages.pdf", "d"},
       BatchJob::kPrint,
       {},
       PrintTarget::kPdfFile,
       PrintFormat::kPdf,
       0,
       {"d"}},
      {{"print", "--to=out", "--format=svg", "d"},
       BatchJob::kPrint,
       {},
       PrintTarget::kFolder,
       PrintFormat::kSvg,
       0,
       {"d"}},
      {{"print", "--to=out.prn/", "--format=prn", "d"},
       BatchJob::kPrint,
       {},
       PrintTarget::kFolder,
       PrintFormat::kPrn,
       0,
       {"d"}},
      // A paper of PAPER's sizes clears a SHEET of the file; the others are a SHEET.
      {{"print", "--paper=A4", "--paper=297x210.5", "--place=center", "--scale=1:50",
        "--margin=7.5", "--to=p.pdf", "d"},
       BatchJob::kPrint,
       {{"PAPER", "A4"},
        {"SHEET", "297X210.5"},
        {"PLACE", "CENTER"},
        {"SCALE", "1:50"},
        {"MARGIN", "7.5"}},
       PrintTarget::kPdfFile,
       PrintFormat::kPdf,
       0,
       {"d"}},
      // The extension chooses the format; --format wins.
      {{"print", "--to=Page.SVG", "d"},
       BatchJob::kPrint,
       {},
       PrintTarget::kPageFile,
       PrintFormat::kSvg,
       0,
       {"d"}},
      {{"print", "--to=page.png", "--format=pdf", "d"},
       BatchJob::kPrint,
       {},
       PrintTarget::kPdfFile,
       PrintFormat::kPdf,
       0,
       {"d"}},
      {{"check", "--text-cut=1", "d"},
       BatchJob::kCheck,
       {{"TEXTCUT", "1"}},
       PrintTarget::kNone,
       PrintFormat::kPdf,
       0,
       {"d"}},
      {{"print", "--plane=p", "--printer=NUL", "d"},
       BatchJob::kPrint,
       {{"PRINTER", "NUL"}},
       PrintTarget::kNone,
       PrintFormat::kPdf,
       0,
       {"d"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const BatchOptions o = ParseBatchOptions(c.args);
    EXPECT_EQ(o.job, c.job);
    EXPECT_EQ(o.settings, c.settings);
    EXPECT_EQ(o.target, c.target);
    EXPECT_EQ(o.format, c.format);
    EXPECT_EQ(o.jobs, c.jobs);
    EXPECT_EQ(o.drawings, c.drawings);
  }
}

}  // namespace
}  // namespace mz::batch
