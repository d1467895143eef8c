/*
 * Tests the command-line reader through text traces. A helper cuts a line of text into arguments,
 * a second one builds the option rules and runs the reader, and the callbacks append what they
 * receive to one string, so a single comparison covers values, their order and the closing fault.
 * The decimal parser is tested apart, on its range limits and on the texts it refuses.
 */
#include "platform/command_line.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace mz {
namespace {

// Reading with >> skips blanks and so can't yield an empty word; the word '' stands for an empty
// argument instead: "- '' x" gives "-", "" and "x".
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream s(line);
  for (std::string w; s >> w;) out.push_back(w == "''" ? "" : w);
  return out;
}

// A rule of every form; each take and operand is written down as it comes, and a fault ends
// the trace with its message.
std::string Read(const std::string& args, bool programWords) {
  std::string trace;
  // The returned callback copies `what`, a parameter gone once note returns, but refers to
  // `trace`, which therefore is declared before `line` and outlives it.
  auto note = [&trace](std::string what) {
    return [&trace, what](const std::string& v) { trace += what + "=" + v + " "; };
  };
  using enum OptionForm;
  CommandLine line;
  line.options = {
      {{"--flag", "-f"}, kFlag, note("flag")},        {{"--eq"}, kEquals, note("eq")},
      {{"--either"}, kEqualsOrNext, note("either")},  {{"-o"}, kNext, note("o")},
      {{"-j"}, kJoinedOrNext, note("j"), "a number"},
  };
  line.operand = note("operand");
  // The lead shows up in the "needs a value" faults only. With flagValueUnknown, "--flag=1" is
  // reported as an unknown argument instead of "takes no value".
  if (programWords) {
    line.lead = "option ";
    line.unknown = "unexpected argument";
    line.flagValueUnknown = true;
  } else {
    line.doubleDashEndsOptions = true;
  }
  try {
    ReadCommandLine(line, Split(args));
  } catch (const OptionError& e) {
    // Appended, not assigned, so the trace still proves which arguments were taken before the
    // fault.
    trace += std::string("! ") + e.what();
  }
  return trace;
}

TEST(CommandLine, FormsAndFaults) {
  struct {
    const char* args;
    bool programWords;  // a lead before the name, unknown arguments "unexpected", no "--"
    // Each entry taken ends in a space, a fault doesn't. "-j=6" traces as "j==6" because the
    // joined form keeps everything after "-j", "=" included.
    const char* trace;
  } kCases[] = {
      {"--flag -f x", false, "flag= flag= operand=x "},
      {"--eq=v --eq=a=b", false, "eq=v eq=a=b "},
      {"--either v --either=w --either= --either -x", false,
       "either=v either=w either= either=-x "},
      {"-o v -o --eq=w", false, "o=v o=--eq=w "},
      {"-j4 -j 5 -j=6 -jobs", false, "j=4 j=5 j==6 j=obs "},
      // Operands: "-" and the empty text; after "--" every argument.
      {"- '' x -- --flag -", false, "operand=- operand= operand=x operand=--flag operand=- "},
      // The first fault ends the reading; what came before it was taken.
      {"--eq=v --nope --flag", false, "eq=v ! unknown option '--nope'"},
      {"-x", false, "! unknown option '-x'"},
      {"--flag=1", false, "! --flag takes no value"},
      {"-f=", false, "! -f takes no value"},
      {"--eq", false, "! --eq needs a value (--eq=...)"},
      {"--eq=", false, "! --eq needs a value (--eq=...)"},
      {"--either", false, "! --either needs a value"},
      {"-o", false, "! -o needs a value"},
      {"-o=v", false, "! unknown option '-o=v'"},
      {"x -j", false, "operand=x ! -j needs a number"},
      {"--=x", false, "! unknown option '--=x'"},
      // A program's own words.
      {"--flag=1", true, "! unexpected argument '--flag=1'"},
      {"--eq", true, "! option --eq needs a value (--eq=...)"},
      {"-o", true, "! option -o needs a value"},
      {"--nope", true, "! unexpected argument '--nope'"},
      {"-- --flag", true, "! unexpected argument '--'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Read(c.args, c.programWords), c.trace);
  }
}

TEST(CommandLine, DecimalNumbers) {
  struct {
    const char* text;
    int64_t min, max;
    // Empty means refused: "-1" is refused although -5 to 9 would hold it, and one past INT64_MAX
    // is refused, not wrapped.
    std::optional<int64_t> value;
  } kCases[] = {
      {"0", 0, 9, 0},
      {"1200", 10, 2400, 1200},
      {"0000000000100", 10, 2400, 100},  // leading zeros are no digits too many
      {"9", 10, 2400, std::nullopt},
      {"2401", 10, 2400, std::nullopt},
      {"", 0, 9, std::nullopt},
      {"+1", 0, 9, std::nullopt},
      {"-1", -5, 9, std::nullopt},
      {" 1", 0, 9, std::nullopt},
      {"1x", 0, 9, std::nullopt},
      {"9223372036854775807", 0, INT64_MAX, INT64_MAX},
      {"9223372036854775808", 0, INT64_MAX, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecimalIn<int64_t>(c.text, c.min, c.max), c.value);
  }
  try {
    NumberOption<int>("0", 1, 16, "scale");
    // Without this, a call that throws nothing would pass unnoticed.
    ADD_FAILURE() << "accepted";
  } catch (const OptionError& e) {
    EXPECT_STREQ(e.what(), "bad scale '0': expected a number from 1 to 16");
  }
}

}  // namespace
}  // namespace mz
