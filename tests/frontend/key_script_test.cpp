#include "platform/frontend/headless/key_script.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/support.hpp"

namespace mz {
namespace {

// One line per group: keys in hex, presses as L(x,y) / R, snapshots as S(name).
std::string Describe(KeyScript script) {
  std::string out;
  int line = 0;
  const auto describe = [&](const ScriptAction& a) {
    out += ' ';
    switch (a.kind) {
      case ScriptAction::Kind::kKey:
        out += "K(" + test::Hex(a.key) + ")";
        break;
      case ScriptAction::Kind::kLeftPress:
        out += "L(" + std::to_string(a.xPx) + "," + std::to_string(a.yPx) + ")";
        break;
      case ScriptAction::Kind::kRightPress:
        out += "R";
        break;
      case ScriptAction::Kind::kSnap:
        out += "S(" + a.name + ")";
        break;
    }
  };
  for (;;) {
    const size_t at = out.size();
    if (!script.NextGroup(describe, line)) break;
    out.insert(at, std::to_string(line) + ":");
    out += "\n";
  }
  EXPECT_EQ(script.Remaining(), 0u);
  return out;
}

TEST(KeyScript, EveryTokenKind) {
  struct {
    const char* script;
    const char* groups;
  } kCases[] = {
      {"", ""},
      {"ENTER ESC CTRLZ SPACE", "1: K(0D)\n1: K(1B)\n1: K(1A)\n1: K(20)\n"},
      {"UP DOWN PGUP PGDN F9", "1: K(00 48)\n1: K(00 50)\n1: K(00 49)\n1: K(00 51)\n1: K(00 43)\n"},
      {"1 9 a Z ~ \\", "1: K(31)\n1: K(39)\n1: K(61)\n1: K(5A)\n1: K(7E)\n1: K(5C)\n"},
      // Words are upper case; a lower-case word is no key.
      {"\"Ab c\"", "1: K(41) K(62) K(20) K(63)\n"},
      {"\"a#b\"", "1: K(61) K(23) K(62)\n"},
      {R"("say \"hi\" \\")", "1: K(73) K(61) K(79) K(20) K(22) K(68) K(69) K(22) K(20) K(5C)\n"},
      // Non-ASCII characters become Shift JIS keys, one key per character.
      {"親 \"表ｱ\"", "1: K(90 65)\n1: K(95 5C) K(B1)\n"},
      {"lclick:1,1 lclick:80,25 lclick:30,9", "1: L(4,8)\n1: L(636,392)\n1: L(236,136)\n"},
      {"lclickpx:0,0 lclickpx:639,399 rclick", "1: L(0,0)\n1: L(639,399)\n1: R\n"},
      {"snap:first snap:/tmp/x/y", "1: S(first)\n1: S(/tmp/x/y)\n"},
      // Type-ahead joins the group of the token before it.
      {"ENTER +ESC +\"ab\" 2", "1: K(0D) K(1B) K(61) K(62)\n1: K(32)\n"},
      {"DOWN\n+rclick +lclick:2,3 +snap:s", "1: K(00 50) R L(12,40) S(s)\n"},
      // A lone plus is the plus key; "++" types a plus ahead.
      {"+ 1 ++", "1: K(2B)\n1: K(31) K(2B)\n"},
      // Comments run to the end of the line, also right after a token; lines are counted.
      {"# start\n\n2 # the report\nENTER#now\n  \"x\"", "3: K(32)\n4: K(0D)\n5: K(78)\n"},
      {"1\r\n2\r\n", "1: K(31)\n2: K(32)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    // Literals are Shift JIS in the binary; the script file is UTF-8.
    EXPECT_EQ(Describe(ParseKeyScript(test::ToUtf8(c.script))), c.groups);
  }
}

TEST(KeyScript, ByteOrderMarkIsSkipped) {
  EXPECT_EQ(Describe(ParseKeyScript("\xEF\xBB\xBF"
                                    "ESC")),
            "1: K(1B)\n");
}

// A script is read from a stream up to its limit; one byte more is refused, naming the script.
TEST(KeyScript, AStreamIsReadUpToItsLimit) {
  std::string script(kMaxKeyScriptBytes - 3, ' ');
  script += "ESC";
  std::istringstream atLimit(script);
  EXPECT_EQ(Describe(ReadKeyScript(atLimit, "k.txt")), "1: K(1B)\n");
  std::istringstream beyond(script + "\n");
  try {
    ReadKeyScript(beyond, "k.txt");
    ADD_FAILURE() << "no error";
  } catch (const KeyScriptError& e) {
    ADD_FAILURE() << e.what();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the key script k.txt is larger than 16 MiB");
  }
}

TEST(KeyScript, ErrorsNameTheirLine) {
  struct {
    const char* script;
    int line;
    const char* message;
  } kCases[] = {
      {"enter", 1, "unknown token 'enter'"},
      {"ENTER\nab", 2, "unknown token 'ab'"},
      {"+ESC", 1, "'+' needs a token before it"},
      {"\"abc", 1, "text without its closing quote"},
      {"\"ab\ncd\"", 1, "text without its closing quote"},
      {"\"\"", 1, "empty text"},
      {"\"a\\n\"", 1, "unknown escape"},
      {"\"a\"b", 1, "text must be followed by a blank"},
      {"a\"b\"", 1, "a quote inside a token"},
      {"\n\nlclick:0,1", 3, "bad position"},
      {"lclick:81,1", 1, "bad position"},
      {"lclick:1,26", 1, "bad position"},
      {"lclick:1", 1, "needs two numbers"},
      {"lclick:1,2,3", 1, "bad position"},
      {"lclick:-1,2", 1, "bad position"},
      {"lclickpx:640,0", 1, "bad position"},
      {"lclickpx:0,400", 1, "bad position"},
      {"lclickpx:x,1", 1, "bad position"},
      {"snap:", 1, "snap: needs a name"},
      {"\xff", 1, "not valid UTF-8"},
      {"\"a\xc3\"", 1, "not valid UTF-8"},
      {"\"\t\"", 1, "control character"},
      {"\xf0\x9f\x98\x80", 1, "no Shift JIS key"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    try {
      ParseKeyScript(c.script);
      ADD_FAILURE() << "no error";
    } catch (const KeyScriptError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u);
    }
  }
}

}  // namespace
}  // namespace mz
