#include "platform/printer_port.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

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

  test::TempDir dir;
};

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

TEST_F(PrinterPortTest, FileThatCannotBeOpenedIsNoPrinter) {
  PrinterPort port(MakePrinterSink((dir.path() / "missing" / "lp.bin").string()));
  EXPECT_TRUE(port.HasSink());
  EXPECT_EQ(port.Initialise(), 0);
  EXPECT_EQ(Offer(port, "a"), "510");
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
