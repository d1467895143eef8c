#include "platform/printer_port.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/machine.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;

class PrinterPortTest : public ::testing::Test {
 protected:
  // As the entry point does: a reader that went away makes the write fail.
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

  // Status words of offering each byte of `bytes`, space-separated.
  static std::string Offer(PrinterPort& port, std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
      if (!out.empty()) out += ' ';
      out += std::to_string(port.OutputByte(b));
    }
    return out;
  }

  // Offers bytes until one is refused (at most `limit`): the number taken before it.
  static long FillUntilRefused(PrinterPort& port, long limit = 1L << 24) {
    long taken = 0;
    while (taken < limit && port.OutputByte('x') == 0) ++taken;
    return taken;
  }

  test::TempDir dir;
};

// Whether process `pid` ends within a second or two (gone, or a zombie left to its parent).
bool EndsSoon(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    if (::kill(pid, 0) != 0) return true;
    const fs::path stat = "/proc/" + std::to_string(pid) + "/stat";
    const std::string text = fs::exists(stat) ? test::ReadFile(stat) : "";
    const size_t paren = text.rfind(')');
    if (paren != std::string::npos && text.compare(paren + 2, 1, "Z") == 0) return true;
    ::usleep(10000);
  }
  return false;
}

// The number a command wrote into `path` and ended with a line end, waiting for it a while.
pid_t PidFrom(const fs::path& path) {
  for (int i = 0; i < 500; ++i) {
    const std::string text = fs::exists(path) ? test::ReadFile(path) : "";
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
    ::usleep(10000);
  }
  return 0;
}

TEST_F(PrinterPortTest, NoPrinterAnswersZeroToInitialiseAndRefusesBytes) {
  for (const char* setting : {"none", "", "|"}) {
    SCOPED_TRACE(setting);
    EXPECT_EQ(MakePrinterSink(setting), nullptr);
  }
  PrinterPort port;
  EXPECT_FALSE(port.HasSink());
  EXPECT_EQ(port.Initialise(), 0);
  EXPECT_EQ(Offer(port, "ab"), "510 510");
}

TEST_F(PrinterPortTest, FileIsAppendedToAndFlushedOnRequest) {
  fs::path file = dir.path() / "lp.bin";
  test::WriteFile(file, "OLD");
  PrinterPort port(MakePrinterSink(file.string()));
  EXPECT_EQ(port.Initialise(), 255);
  EXPECT_EQ(Offer(port, std::string("\x1b"
                                    "c\0\xff",
                                    4)),
            "0 0 0 0");
  port.Flush();
  EXPECT_EQ(test::Hex(test::ReadFile(file)), "4F 4C 44 1B 63 00 FF");
  // A second job on the same port appends after the first.
  EXPECT_EQ(port.Initialise(), 255);
  EXPECT_EQ(Offer(port, "Z"), "0");
  port.Close();
  EXPECT_EQ(test::ReadFile(file), std::string("OLD\x1b"
                                              "c\0\xffZ",
                                              8));
  // After Close the next job opens the file again, still appending.
  EXPECT_EQ(port.Initialise(), 255);
  EXPECT_EQ(Offer(port, "!"), "0");
  port.Close();
  EXPECT_EQ(test::ReadFile(file), std::string("OLD\x1b"
                                              "c\0\xffZ!",
                                              9));
}

TEST_F(PrinterPortTest, FileThatCannotBeOpenedIsNoPrinterAndSaysWhy) {
  const std::string missing = (dir.path() / "missing" / "lp.bin").string();
  const std::string fifo = (dir.path() / "lp.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct {
    std::string path;
    std::string note;
  } kCases[] = {
      {missing, "printer '" + missing + "': cannot be opened: No such file or directory"},
      // Opening a FIFO that nobody reads would wait for ever: it is tried for a while.
      {fifo, "printer '" + fifo + "': cannot be opened: no process reads it"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    PrinterPort port(MakePrinterSink(c.path));
    EXPECT_TRUE(port.HasSink());
    EXPECT_EQ(port.Initialise(), 0);
    EXPECT_EQ(Offer(port, "a"), "510");
    port.Close();
    EXPECT_FALSE(port.EverOpened());
    EXPECT_EQ(port.Notes(), std::vector<std::string>{c.note});
  }
}

// A FIFO whose reader never reads: the sink's buffer fills, then a byte waits for room a
// bounded time (the wait service running meanwhile) and is refused; at the end the bytes still
// gathered are waited for a bounded time and then given up, which the notes say.
TEST_F(PrinterPortTest, DeviceThatTakesNothingRefusesAfterAWaitAndGivesUpAtTheEnd) {
  const std::string fifo = (dir.path() / "lp.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PrinterPort port(MakePrinterSink(fifo));
  int services = 0;
  port.SetWaitService([&] { ++services; });
  ASSERT_EQ(port.Initialise(), 255);
  const long taken = FillUntilRefused(port);
  EXPECT_GE(taken, 65536 + 4096);  // the sink's buffer and what the FIFO holds
  EXPECT_LT(taken, 1L << 24);
  EXPECT_GT(services, 10);
  EXPECT_TRUE(port.EverOpened());
  port.Close();
  EXPECT_EQ(port.Notes(), (std::vector<std::string>{
                              "printer '" + fifo + "': took no byte for 1 s",
                              "printer '" + fifo + "': had not taken every byte 3 s after the end",
                              "printer '" + fifo + "': 65536 bytes taken were never written",
                          }));
  ::close(reader);
}

TEST_F(PrinterPortTest, DeviceThatFailsRefusesTheByteThatFindsTheBufferFull) {
  // /dev/full takes the open and fails every write with ENOSPC; bytes are gathered 64 KiB at
  // a time, so the failure shows at the first byte that needs a flush.
  PrinterPort port(MakePrinterSink("/dev/full"));
  ASSERT_EQ(port.Initialise(), 255);
  long firstRefused = 0;
  for (long n = 1; n <= 70000 && firstRefused == 0; ++n) {
    if (port.OutputByte('x') == 510) firstRefused = n;
  }
  EXPECT_EQ(firstRefused, 65537);
  EXPECT_EQ(port.OutputByte('x'), 510);
  port.Close();
}

TEST_F(PrinterPortTest, CommandGetsTheBytesOnItsStandardInputAcrossJobs) {
  fs::path file = dir.path() / "out.bin";
  PrinterPort port(MakePrinterSink("|cat > '" + file.string() + "'"));
  EXPECT_EQ(port.Initialise(), 255);
  EXPECT_EQ(Offer(port, "PU1,2;"), "0 0 0 0 0 0");
  // A second initialise keeps the same command running.
  EXPECT_EQ(port.Initialise(), 255);
  EXPECT_EQ(Offer(port, std::string("\0\x1b", 2)), "0 0");
  port.Close();  // waits for the command, so its output is complete here
  EXPECT_EQ(test::Hex(test::ReadFile(file)), "50 55 31 2C 32 3B 00 1B");
}

TEST_F(PrinterPortTest, CommandWhoseReaderExitsRefusesBytesInsteadOfEndingTheProgram) {
  fs::path file = dir.path() / "head.bin";
  PrinterPort port(MakePrinterSink("|head -c 3 > '" + file.string() + "'"));
  ASSERT_EQ(port.Initialise(), 255);
  // The pipe holds some bytes after the reader has gone; then every write fails.
  long taken = 0;
  uint16_t status = 0;
  while (taken < (1L << 22) && (status = port.OutputByte('a' + taken % 3)) == 0) ++taken;
  EXPECT_EQ(status, 510);
  EXPECT_GE(taken, 3);
  EXPECT_EQ(port.OutputByte('z'), 510);
  port.Close();
  EXPECT_EQ(test::ReadFile(file), "abc");
}

// The machine's front end is serviced while the port waits: a key the user presses meanwhile
// is in the keyboard when the byte is refused, and a window closed meanwhile ends the wait.
TEST_F(PrinterPortTest, CommandThatReadsNothingRefusesAfterAWaitWhileTheFrontEndIsServiced) {
  class CountingFrontEnd : public FrontEnd {
   public:
    explicit CountingFrontEnd(Machine& m) : m_(m) {}
    void Idle() override {}
    void Service() override {
      if (++services == 5) m_.keyboard.Push("\x1b");
      if (closeWindow) throw ProgramEnd{0};
    }
    int services = 0;
    bool closeWindow = false;

   private:
    Machine& m_;
  };
  Machine machine;
  CountingFrontEnd frontEnd(machine);
  machine.frontEnd = &frontEnd;
  machine.printer.SetSink(MakePrinterSink("|exec sleep 1000"));
  ASSERT_EQ(machine.printer.Initialise(), 255);
  const long taken = FillUntilRefused(machine.printer);
  EXPECT_GE(taken, 4096);  // what the pipe holds
  EXPECT_LT(taken, 1L << 24);
  EXPECT_GT(frontEnd.services, 10);
  EXPECT_EQ(machine.keyboard.Read(), "\x1b");
  frontEnd.closeWindow = true;
  EXPECT_THROW(machine.printer.OutputByte('x'), ProgramEnd);
  machine.frontEnd = nullptr;
  machine.printer.Close();
  EXPECT_EQ(machine.printer.Notes(),
            (std::vector<std::string>{
                "printer '|exec sleep 1000': the command read nothing for 1 s",
                "printer '|exec sleep 1000': the command had not ended 3 s after its input was "
                "closed; ended with SIGTERM",
            }));
}

// At the end the command's input is closed and it gets a bounded time to end; then SIGTERM
// ends it and what it started (its process group), and SIGKILL what ignores that. How it ended
// is noted when it did not end well.
TEST_F(PrinterPortTest, CommandGetsABoundedTimeToEndAndHowItEndedIsNoted) {
  const std::string pidFile = (dir.path() / "pid").string();
  const std::string name = "printer '|";
  struct {
    std::string command;
    std::string note;  // after the command's name; "" for none
  } kCases[] = {
      {"echo $$ >" + pidFile + "; cat >/dev/null", ""},
      {"echo $$ >" + pidFile + "; cat >/dev/null; exit 3", "the command exited with status 3"},
      {"echo $$ >" + pidFile + "; kill -9 $$", "the command was ended by signal 9 (Killed)"},
      {"echo $$ >" + pidFile + "; exec sleep 1000",
       "the command had not ended 3 s after its input was closed; ended with SIGTERM"},
      // What the command started ends with it.
      {"sleep 1000 & echo $! >" + pidFile + "; wait",
       "the command had not ended 3 s after its input was closed; ended with SIGTERM"},
      {"trap '' TERM; echo $$ >" + pidFile + "; exec sleep 1000",
       "the command had not ended 3 s after its input was closed; ended with SIGTERM, then "
       "SIGKILL"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    std::remove(pidFile.c_str());
    PrinterPort port(MakePrinterSink("|" + c.command));
    ASSERT_EQ(port.Initialise(), 255);
    if (c.command.find("cat") != std::string::npos) {
      EXPECT_EQ(Offer(port, "ab"), "0 0");
    }
    const pid_t pid = PidFrom(pidFile);
    ASSERT_GT(pid, 0);
    port.Close();
    EXPECT_TRUE(EndsSoon(pid)) << pid;
    EXPECT_EQ(port.Notes(), c.note.empty()
                                ? std::vector<std::string>{}
                                : std::vector<std::string>{name + c.command + "': " + c.note});
  }
}

TEST_F(PrinterPortTest, RefusalSeamsCountEveryByteOffered) {
  struct {
    int refuseNext;
    long refuseFrom;
    const char* statuses;  // for the bytes 1..6
    const char* reached;   // what the sink got
  } kCases[] = {
      {0, 0, "0 0 0 0 0 0", "123456"},
      {1, 0, "510 0 0 0 0 0", "23456"},
      {2, 0, "510 510 0 0 0 0", "3456"},
      {0, 1, "510 510 510 510 510 510", ""},
      {0, 4, "0 0 0 510 510 510", "123"},
      // Both: the refused first bytes count towards the n-th.
      {2, 4, "510 510 0 510 510 510", "3"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.refuseNext << " " << c.refuseFrom);
    fs::path file =
        dir.path() / ("seam" + std::to_string(c.refuseNext) + std::to_string(c.refuseFrom));
    PrinterPort port(MakePrinterSink(file.string()));
    port.RefuseNext(c.refuseNext);
    port.RefuseFrom(c.refuseFrom);
    EXPECT_EQ(port.Initialise(), 255);
    EXPECT_EQ(Offer(port, "123456"), c.statuses);
    port.Close();
    EXPECT_EQ(test::ReadFile(file), c.reached);
  }
}

// The bytes go through the file's buffer over several fills, with a flush and seams set halfway:
// the file holds every byte taken, in order, and nothing refused.
TEST_F(PrinterPortTest, LongStreamThroughTheFileBufferKeepsEveryByteTakenInOrder) {
  fs::path file = dir.path() / "long.prn";
  PrinterPort port(MakePrinterSink(file.string()));
  ASSERT_EQ(port.Initialise(), 255);
  std::string expected;
  std::string refusedStatuses;
  for (long n = 1; n <= 200000; ++n) {
    const auto byte = static_cast<uint8_t>((n * 37) >> 3);
    if (n == 70000) port.Flush();
    if (n == 100000) port.RefuseNext(2);
    if (n == 150000) port.RefuseFrom(150003);
    if (n == 150001) port.RefuseFrom(0);
    const uint16_t status = port.OutputByte(byte);
    if (status == 0) {
      expected.push_back(static_cast<char>(byte));
    } else {
      refusedStatuses += std::to_string(n) + ":" + std::to_string(status) + " ";
    }
  }
  port.Close();
  EXPECT_EQ(refusedStatuses, "100000:510 100001:510 ");
  EXPECT_EQ(test::ReadFile(file), expected);
}

// OutputBytes takes what OutputByte would take, one byte after the other, and stops at the first
// refused byte: with the seams, with no sink and with a sink that keeps no buffer window.
TEST_F(PrinterPortTest, OutputBytesStopsAtTheByteOutputByteWouldRefuse) {
  struct {
    int refuseNext;
    long refuseFrom;
    const char* taken;  // OutputBytes' answers for "123456", resumed after each refused byte
    const char* reached;
  } kCases[] = {
      {0, 0, "6", "123456"},  {1, 0, "0 5", "23456"},   {2, 0, "0 0 4", "3456"},
      {0, 4, "3 0 0", "123"}, {2, 4, "0 0 1 0 0", "3"}, {0, 1, "0 0 0 0 0 0", ""},
  };
  for (bool file : {true, false}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(testing::Message() << file << " " << c.refuseNext << " " << c.refuseFrom);
      std::string got;
      fs::path path =
          dir.path() / ("bytes" + std::to_string(c.refuseNext) + std::to_string(c.refuseFrom));
      PrinterPort port(MakePrinterSink(file ? path.string() : "|cat > '" + path.string() + "'"));
      port.RefuseNext(c.refuseNext);
      port.RefuseFrom(c.refuseFrom);
      ASSERT_EQ(port.Initialise(), 255);
      const std::string bytes = "123456";
      std::string answers;
      size_t done = 0;
      while (done < bytes.size()) {
        const size_t n = port.OutputBytes(reinterpret_cast<const uint8_t*>(bytes.data()) + done,
                                          bytes.size() - done);
        if (!answers.empty()) answers += ' ';
        answers += std::to_string(n);
        done += n + 1;  // the refused byte is passed over
      }
      port.Close();
      EXPECT_EQ(answers, c.taken);
      EXPECT_EQ(test::ReadFile(path), c.reached);
    }
  }
  PrinterPort none;
  const uint8_t byte = 'a';
  EXPECT_EQ(none.OutputBytes(&byte, 1), 0u);
}

}  // namespace
}  // namespace mz
