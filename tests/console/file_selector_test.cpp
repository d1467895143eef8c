// The file selector on a machine without a front end of its own: drive C: is a temporary
// folder, the user's keys and clicks come from a script that the test front end delivers one at
// a time whenever the selector waits.
#include "console/file_selector.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "console/file_selector_internal.hpp"
#include "platform/errors.hpp"
#include "tests/console/file_selector_rig.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::ToUtf8;

// Delivers one scripted action per idle step; actions written with a leading "+" come together
// with the one before them (typed ahead). Tokens: UP DOWN PGUP PGDN ENTER ESC F9 CTRLZ X (any
// other key), L:col,row (left press at the centre of a text cell), R (right press).
class ScriptFrontEnd : public FrontEnd {
 public:
  // The machine is kept by reference and must outlive the front end. The tokens go into a deque
  // because Idle takes them from the front.
  ScriptFrontEnd(Machine& machine, std::vector<std::string> tokens) : m_(machine) {
    for (std::string& t : tokens) tokens_.push_back(std::move(t));
  }

  // Runs when the selector waits for input. An empty script throws, so a selector that waits once
  // more than a test expects ends the test with an error rather than waiting for ever.
  void Idle() override {
    // Noted before the action is delivered, so the entry tells what the user would see during the
    // wait, not what the action causes.
    visibleAtWaits.push_back(m_.pointer.Visible());
    if (tokens_.empty()) throw std::runtime_error("key script used up");
    Deliver(tokens_.front());
    tokens_.pop_front();
    // Typed-ahead tokens go in during the same idle step: with "DOWN", "+DOWN" both keys are
    // queued before the selector has handled the first.
    while (!tokens_.empty() && tokens_.front().starts_with("+")) {
      Deliver(tokens_.front().substr(1));
      tokens_.pop_front();
    }
  }

  // One entry per call of Idle, in order; it can be read after the selector has returned because
  // the fixture keeps the front end.
  std::vector<bool> visibleAtWaits;

 private:
  // Tries the key names, then the right press, then the left press. A token that fits none of them
  // throws, so a misspelt script cannot pass as one that does nothing.
  void Deliver(const std::string& t) {
    static const std::pair<const char*, std::string> kKeys[] = {
        {"UP", key::kUp},         {"DOWN", key::kDown},   {"PGUP", key::kPageUp},
        {"PGDN", key::kPageDown}, {"ENTER", key::kEnter}, {"ESC", key::kEsc},
        {"F9", key::kF9},         {"CTRLZ", key::kCtrlZ}, {"X", "X"}};
    for (const auto& [name, text] : kKeys) {
      if (t == name) return m_.keyboard.Push(text);
    }
    if (t == "R") return m_.pointer.PressRight();
    int column = 0, row = 0;
    if (std::sscanf(t.c_str(), "L:%d,%d", &column, &row) == 2) {
      // Cells count from 1 and measure 8 by 16 pixels; the 4 and 8 move the press from the cell's
      // corner to its centre. L:40,3 becomes (39 * 8 + 4, 2 * 16 + 8) = (316, 40).
      return m_.pointer.PressLeft((column - 1) * 8 + 4, (row - 1) * 16 + 8);
    }
    throw std::logic_error("bad script token " + t);
  }

  Machine& m_;
  std::deque<std::string> tokens_;
};

class SelectorTest : public ::testing::Test {
 protected:
  SelectorTest() { machine.dos.MapDrive('C', drive.path()); }

  // Makes the parent folders as needed. The date is set last, since writing the file would stamp
  // it with the current time.
  void MakeFile(const std::string& relative, int year = 1992, int month = 5, int day = 7) {
    fs::path p = drive.path() / relative;
    fs::create_directories(p.parent_path());
    test::WriteFile(p, "0\r\nEOF\r\n");
    test::SetFileTime(p, {year, month, day});
  }
  void MakeDir(const std::string& relative) { fs::create_directories(drive.path() / relative); }

  // The directory goes in and out: the selector leaves in it the folder it was showing when it
  // returned. A new front end is installed on each call, so its script and visibleAtWaits belong
  // to that call alone.
  std::string Select(std::string& directory, std::vector<std::string> script,
                     std::string_view extension = "DXF") {
    frontEnd = std::make_unique<ScriptFrontEnd>(machine, std::move(script));
    machine.frontEnd = frontEnd.get();
    return SelectFile(console, flags, directory, extension);
  }
  // Goes straight to the pick list with lines of the test's own, without reading a drive. The
  // result is the chosen line counted from 1, or 0 when the user cancels.
  int Pick(const std::vector<std::string>& lines, std::vector<std::string> script) {
    frontEnd = std::make_unique<ScriptFrontEnd>(machine, std::move(script));
    machine.frontEnd = frontEnd.get();
    return selector::PickLine(console, lines);
  }

  // Rows from..to of the screen against the expected texts (blank-padded to 80 columns).
  void ExpectRows(int from, const std::vector<std::string>& expected) {
    // Rows past the end of the expected list are not looked at, so a test that wants the rest
    // blank has to end its list with empty texts.
    for (size_t i = 0; i < expected.size(); ++i) {
      int row = from + static_cast<int>(i);
      // The padding is counted in Shift JIS, where a kanji takes two bytes and two columns;
      // converting to UTF-8 first would upset the 80 columns. The conversion makes failures
      // readable.
      EXPECT_EQ(ToUtf8(machine.text.RowBytes(row)), ToUtf8(test::ScreenRow(expected[i])))
          << "row " << row;
    }
  }
  // Column 1 stands for the whole row: 15 is the highlighted line, 7 an ordinary one.
  int ColourAt(int row) const { return machine.text.At(row, 1).colour; }

  // The order of these members matters: the console is built on the machine, so the machine has to
  // come first.
  test::TempDir drive;
  Machine machine;
  Console console{machine};
  PointerFlags flags;
  std::unique_ptr<ScriptFrontEnd> frontEnd;
};

// The fixed part takes 23 bytes: ten double-byte characters and three more for the equals sign
// with its blanks.
std::string StatusRow(std::string_view directory) {
  return "現在のディレクトリー = " + std::string(directory);
}

TEST_F(SelectorTest, RootListsDrivesDirectoriesAndDrawingsFirstDriveHighlighted) {
  MakeDir("SUB");
  MakeDir("DXF");
  MakeFile("PLAN.DXF", 2000, 1, 31);
  MakeFile("DRAWING1.DXF", 1992, 5, 7);
  // Neither this file nor NOTES.TXT has the extension asked for; the blank row after PLAN shows
  // that both were left out.
  MakeFile("NOEXT");
  MakeFile("NOTES.TXT");
  std::string directory = "C:\\";
  EXPECT_EQ(Select(directory, {"ESC"}), "");
  EXPECT_EQ(directory, "C:\\");
  ExpectRows(1, {
                    "<< C: >>            ドライブ",
                    "<DXF         >      ディレクトリー",
                    "<SUB         >      ディレクトリー",
                    "DRAWING1         92/ 5/ 7",
                    "PLAN             00/ 1/31",
                    "",
                });
  ExpectRows(22, {StatusRow("C:\\")});
  EXPECT_EQ(ColourAt(1), 15);
  EXPECT_EQ(ColourAt(2), 7);
  // The highlight covers the line's full 50 columns, not just its text.
  EXPECT_EQ(machine.text.At(1, 50).colour, 15);
}

TEST_F(SelectorTest, PointerShownWhileWaitingAndHiddenOnReturn) {
  MakeFile("A.DXF");
  std::string directory = "C:\\";
  Select(directory, {"DOWN", "ESC"});
  // Two waits, one ended by DOWN and one by ESC, with the pointer shown in both.
  EXPECT_EQ(frontEnd->visibleAtWaits, (std::vector<bool>{true, true}));
  EXPECT_FALSE(machine.pointer.Visible());
  EXPECT_FALSE(flags.visible);
}

TEST_F(SelectorTest, WorksWithKeysWithoutPointingDevice) {
  machine.pointer.SetPresent(false);
  MakeFile("A.DXF");
  std::string directory = "C:\\";
  EXPECT_EQ(Select(directory, {"DOWN", "ENTER"}), "A");
}

TEST_F(SelectorTest, SubdirectoryShowsParentAfterNamesAndParentLeadsBackToRoot) {
  MakeFile("ROOT.DXF", 1991, 10, 1);
  MakeDir("DXF/SUB");
  MakeFile("DXF/DRAWING1.DXF", 1992, 5, 7);
  MakeFile("DXF/B.DXF", 1993, 12, 24);
  MakeFile("DXF/A.DXF", 1985, 2, 3);
  std::string directory = "C:\\DXF\\";
  // The list opens on the drive line, with SUB below it and the parent third, so two DOWNs and
  // ENTER lead to the root. ESC then cancels there, and the directory stays at the root instead of
  // going back to the one passed in.
  EXPECT_EQ(Select(directory, {"DOWN", "DOWN", "ENTER", "ESC"}), "");
  EXPECT_EQ(directory, "C:\\");
  // Back in the root: no parent line, and the longer list of the subdirectory is gone.
  ExpectRows(1, {
                    "<< C: >>            ドライブ",
                    "<DXF         >      ディレクトリー",
                    "ROOT             91/10/ 1",
                    "",
                    "",
                    "",
                    "",
                });
  // Row 21 separates the list from the status line and stays blank.
  ExpectRows(21, {"", StatusRow("C:\\")});
}

TEST_F(SelectorTest, SubdirectoryListing) {
  MakeDir("DXF/SUB");
  MakeFile("DXF/DRAWING1.DXF", 1992, 5, 7);
  MakeFile("DXF/B.DXF", 1993, 12, 24);
  MakeFile("DXF/A.DXF", 1985, 2, 3);
  std::string directory = "C:\\DXF\\";
  Select(directory, {"ESC"});
  ExpectRows(1, {
                    "<< C: >>            ドライブ",
                    "<SUB         >      ディレクトリー",
                    "<親          >      ディレクトリー",
                    "A                85/ 2/ 3",
                    "B                93/12/24",
                    "DRAWING1         92/ 5/ 7",
                    "",
                });
  ExpectRows(22, {StatusRow("C:\\DXF\\")});
}

TEST_F(SelectorTest, WalkIntoDirectoryAndChooseFile) {
  MakeDir("DXF");
  MakeFile("DXF/DRAWING1.DXF");
  std::string directory = "C:\\";
  EXPECT_EQ(Select(directory, {"DOWN", "ENTER", "DOWN", "DOWN", "ENTER"}), "DRAWING1");
  EXPECT_EQ(directory, "C:\\DXF\\");
  EXPECT_FALSE(machine.pointer.Visible());
}

TEST_F(SelectorTest, ChoosingDriveGivesItsRoot) {
  test::TempDir other;
  fs::create_directories(other.path() / "DEEP");
  test::WriteFile(other.path() / "X.DXF", "");
  machine.dos.MapDrive('A', other.path());
  MakeDir("DXF/SUB");
  std::string directory = "C:\\DXF\\SUB\\";
  // A: sorts before C:, so it is the first line and ENTER takes it at once, although the selector
  // was started on C:.
  EXPECT_EQ(Select(directory, {"ENTER", "ESC"}), "");
  EXPECT_EQ(directory, "A:\\");
  ExpectRows(1, {"<< A: >>            ドライブ", "<< C: >>            ドライブ",
                 "<DEEP        >      ディレクトリー"});
  ExpectRows(22, {StatusRow("A:\\")});
}

TEST_F(SelectorTest, CancelByRightButtonOrCtrlZ) {
  MakeFile("A.DXF");
  for (const char* cancel : {"R", "CTRLZ"}) {
    std::string directory = "C:\\";
    // DOWN puts the highlight on the file first, so the empty result shows that cancelling does
    // not return the highlighted name.
    EXPECT_EQ(Select(directory, {"DOWN", cancel}), "") << cancel;
  }
}

TEST_F(SelectorTest, KeysTypedBeforeTheListAreDiscarded) {
  MakeFile("A.DXF");
  // Pushed directly, since the front end delivers its script only once the selector is already
  // waiting.
  machine.keyboard.Push(key::kEnter);
  std::string directory = "C:\\";
  EXPECT_EQ(Select(directory, {"DOWN", "ENTER"}), "A");
}

TEST_F(SelectorTest, StatusLineHoldsA56ByteDirectory) {
  const std::string path = "ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFG";
  MakeDir(path);
  std::string directory = "C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFG\\";
  // 3 bytes for the drive and root, five folders of 9 and a last one of 8. After the 23 bytes of
  // fixed text the path ends in column 79, which leaves column 80 blank.
  ASSERT_EQ(directory.size(), 56u);
  Select(directory, {"ESC"});
  ExpectRows(22, {StatusRow(directory)});
  EXPECT_EQ(machine.text.At(22, 80).byte, ' ');
}

// One letter more than the longest path that fits: 3 + 6 * 9 = 57. The folder is not created, and
// the error is still the one for the argument.
TEST_F(SelectorTest, DirectoryLongerThan56BytesIsInvalidArgument) {
  std::string directory = "C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\";
  ASSERT_EQ(directory.size(), 57u);
  EXPECT_EQ(test::ErrorOf([&] { Select(directory, {"ESC"}); }), err::kInvalidArgument);
}

TEST_F(SelectorTest, MoreThan200LinesIsIndexError) {
  // Even if just 20 of these 26 drives are listed, 20 + 100 directories + 81 files make 201 lines,
  // one more than the list holds.
  for (char letter = 'A'; letter <= 'Z'; ++letter) machine.dos.MapDrive(letter, drive.path());
  char name[16];
  for (int i = 0; i < 100; ++i) {
    std::snprintf(name, sizeof name, "D%03d", i);
    MakeDir(name);
  }
  for (int i = 0; i < 81; ++i) {
    std::snprintf(name, sizeof name, "F%03d.DXF", i);
    MakeFile(name);
  }
  std::string directory = "C:\\";
  try {
    Select(directory, {"ESC"});
    FAIL() << "no error";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.number, err::kIndexOutOfRange);
  }
}

// With nothing in the root the selector raises an error rather than showing a list of drives
// alone.
TEST_F(SelectorTest, EmptyRootIsFileNotFound) {
  std::string directory = "C:\\";
  try {
    Select(directory, {"ESC"});
    FAIL() << "no error";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.number, err::kFileNotFound);
  }
}

// --- the pick list ----------------------------------------------------------------------------

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  char text[16];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(text, sizeof text, "L%02d", i);
    // Cut to 50 columns, the width of the lines that DisplayLines makes.
    lines.push_back(test::ScreenRow(text).substr(0, 50));
  }
  return lines;
}

// The braces hold a count and a value, giving n copies of the token: a number does not convert to
// a string, so they are not read as a list of two strings.
std::vector<std::string> Times(const char* token, int n) { return {static_cast<size_t>(n), token}; }
// Works on its own copy of the script and returns it, so calls can be nested inside the table of
// cases.
std::vector<std::string> Then(std::vector<std::string> script, const char* token) {
  script.push_back(token);
  return script;
}

TEST_F(SelectorTest, PickLineKeysAndClicks) {
  struct {
    const char* name;
    int count;
    std::vector<std::string> script;
    // Counted from 1; 0 means the user cancelled.
    int chosen;
    int top;  // the line shown in row 1 at the end
    int row;  // the highlighted row at the end
  } kCases[] = {
      {"enter on the first line", 5, {"ENTER"}, 1, 1, 1},
      {"F9 chooses", 5, {"DOWN", "F9"}, 2, 1, 2},
      {"other keys are ignored", 5, {"X", "DOWN", "X", "ENTER"}, 2, 1, 2},
      {"up on the first line does nothing", 5, {"UP", "ENTER"}, 1, 1, 1},
      {"down on the last line does nothing", 3, {"DOWN", "DOWN", "DOWN", "ENTER"}, 3, 1, 3},
      {"down past row 20 scrolls", 25, Then(Times("DOWN", 21), "ENTER"), 22, 3, 20},
      {"page down over 25 lines", 25, {"PGDN", "ENTER"}, 6, 6, 1},
      {"page down over 40 lines", 40, {"PGDN", "ENTER"}, 11, 11, 1},
      {"a third page down over 40 lines does nothing",
       40,
       {"PGDN", "PGDN", "PGDN", "ENTER"},
       21,
       21,
       1},
      {"page down over 20 lines does nothing", 20, {"PGDN", "ENTER"}, 1, 1, 1},
      {"page down keeps the row", 25, {"DOWN", "DOWN", "PGDN", "ENTER"}, 8, 6, 3},
      {"page up by ten", 40, {"PGDN", "PGDN", "PGUP", "ENTER"}, 11, 11, 1},
      {"page up to the top", 25, {"PGDN", "PGUP", "PGUP", "ENTER"}, 1, 1, 1},
      {"up on row 1 scrolls back", 25, {"PGDN", "UP", "ENTER"}, 5, 5, 1},
      {"down on the last line after paging", 25, {"PGDN", "L:1,20", "DOWN", "ENTER"}, 25, 6, 20},
      {"click on another line moves", 5, {"L:40,3", "ENTER"}, 3, 1, 3},
      {"click on the highlighted line chooses", 5, {"DOWN", "L:80,2"}, 2, 1, 2},
      {"click below the last line is ignored", 5, {"L:1,6", "ENTER"}, 1, 1, 1},
      {"click on row 21 is ignored", 30, {"L:1,21", "ENTER"}, 1, 1, 1},
      {"click on row 24 column 66 chooses", 5, {"DOWN", "L:66,24"}, 2, 1, 2},
      {"click on row 24 column 71 chooses", 5, {"L:71,24"}, 1, 1, 1},
      {"click on row 24 column 65 is ignored", 5, {"L:65,24", "L:72,24", "DOWN", "ENTER"}, 2, 1, 2},
      {"escape cancels", 5, {"DOWN", "ESC"}, 0, 1, 2},
      {"right button cancels", 5, {"DOWN", "R"}, 0, 1, 2},
      {"a key typed during the redraw is discarded", 5, {"DOWN", "+DOWN", "ENTER"}, 2, 1, 2},
      {"enter typed during a page redraw is discarded", 25, {"PGDN", "+ENTER", "ESC"}, 0, 6, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cases share one screen, and a short list would otherwise stand among rows left by a
    // longer one before it.
    machine.text.ClearWindow();
    std::vector<std::string> lines = NumberedLines(c.count);
    EXPECT_EQ(Pick(lines, c.script), c.chosen);
    const int visible = std::min(c.count, 20);
    // Row 21 is checked as well, and must be blank even when more than 20 lines are given.
    for (int row = 1; row <= 21; ++row) {
      // Top and row both count from 1 and the vector from 0, hence the 2: with top 6, row 1 shows
      // lines[5], which is "L06".
      std::string expected = row <= visible ? lines[c.top + row - 2] : "";
      EXPECT_EQ(ToUtf8(machine.text.RowBytes(row)), ToUtf8(test::ScreenRow(expected)))
          << "row " << row;
      if (row <= visible) {
        // Checking the ordinary rows too shows that the highlight was taken off the lines it has
        // left.
        EXPECT_EQ(ColourAt(row), row == c.row ? 15 : 7) << "row " << row;
      }
    }
  }
}

// --- lists, lines and texts -------------------------------------------------------------------

TEST_F(SelectorTest, ListDrivesInLetterOrderUpToCapacity) {
  test::TempDir other;
  machine.dos.MapDrive('Z', other.path());
  machine.dos.MapDrive('A', other.path());
  // C: is there because the fixture maps it. The drives come in letter order, although Z: was
  // mapped before A:.
  EXPECT_EQ(selector::ListDrives(machine.dos, 20), (std::vector<std::string>{"A:", "C:", "Z:"}));
  for (char letter = 'A'; letter <= 'Z'; ++letter) machine.dos.MapDrive(letter, other.path());
  std::vector<std::string> expected;
  // The capacity of 20 ends the list at T:, and the remaining drives are dropped without an error.
  for (char letter = 'A'; letter <= 'T'; ++letter) expected.push_back(std::string(1, letter) + ":");
  EXPECT_EQ(selector::ListDrives(machine.dos, 20), expected);
}

// Entries come in name order, not in the order they are made: 0DIR is created after A.DXF and B
// yet is the first one looked at.
TEST_F(SelectorTest, ListDirectoriesFirstEntryAndCapacity) {
  // Root, first entry a file: only the directory after it counts.
  MakeFile("A.DXF");
  MakeDir("B");
  EXPECT_EQ(selector::ListDirectories(console, "C:\\", 100), (std::vector<std::string>{"B"}));
  // Root, first entry a directory: kept.
  MakeDir("0DIR");
  EXPECT_EQ(selector::ListDirectories(console, "C:\\", 100),
            (std::vector<std::string>{"0DIR", "B"}));
  // Files count towards the capacity: 0DIR, A.DXF, B and C.DXF are four looks, D is not seen.
  MakeFile("C.DXF");
  MakeDir("D");
  EXPECT_EQ(selector::ListDirectories(console, "C:\\", 4), (std::vector<std::string>{"0DIR", "B"}));
  // A subdirectory: "." is dropped, ".." is the parent.
  MakeDir("SUB/X");
  // The parent still comes first here; it is SortTexts that puts it behind the other names.
  EXPECT_EQ(selector::ListDirectories(console, "C:\\SUB\\", 100),
            (std::vector<std::string>{"親", "X"}));
}

TEST_F(SelectorTest, ListFilesCutsNamesAndKeepsDates) {
  MakeFile("DXF/DRAWING1.DXF", 1992, 5, 7);
  MakeFile("DXF/NOEXT");
  MakeFile("DXF/OTHER.DWG");
  MakeFile("DXF/Z.DXF", 2000, 1, 31);
  // A directory whose name has the wanted extension, which must not be taken for a drawing.
  MakeDir("DXF/SUB.DXF");
  std::vector<selector::FileItem> files = selector::ListFiles(machine.dos, "C:\\DXF\\", "DXF", 100);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "DRAWING1");
  EXPECT_EQ(files[0].date, "92/ 5/ 7");
  EXPECT_EQ(files[1].name, "Z");
  EXPECT_EQ(files[1].date, "00/ 1/31");
  // The capacity cuts the list short without an error.
  EXPECT_EQ(selector::ListFiles(machine.dos, "C:\\DXF\\", "DXF", 1).size(), 1u);
}

// A DOS date word holds the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day
// in bits 0 to 4. The year is shown modulo 100 with a leading zero, month and day with a leading
// blank. Nothing is checked for range: FFFFh gives year 2107, month 15, day 31, shown as 07/15/31.
TEST(SelectorDateText, FromDosDateWord) {
  struct {
    uint16_t date;
    const char* text;
  } kCases[] = {
      {(12 << 9) | (5 << 5) | 7, "92/ 5/ 7"},
      {(20 << 9) | (1 << 5) | 31, "00/ 1/31"},
      {(0 << 9) | (12 << 5) | 1, "80/12/ 1"},
      {(19 << 9) | (10 << 5) | 10, "99/10/10"},
      {0xFFFF, "07/15/31"},
      {0, "80/ 0/ 0"},
  };
  for (const auto& c : kCases) EXPECT_EQ(selector::DateText(c.date), c.text) << c.date;
}

// Bytes compare as unsigned, so digits come before capitals, capitals before small letters, and
// the parent's kanji, whose first byte is above 7Fh, after them all. A text that begins another
// one goes first: A before A1.
TEST(SelectorSort, ByteOrderWithParentLast) {
  std::vector<std::string> list = {"SUB", "親", "A1", "A", "a", "B", "0"};
  SortTexts(list);
  EXPECT_EQ(list, (std::vector<std::string>{"0", "A", "A1", "B", "SUB", "a", "親"}));
}

TEST(SelectorSort, AgreesWithStdSortOnRandomLists) {
  // The fixed seed makes a failing list come up again on the next run.
  std::mt19937 random(4);
  for (int n : {0, 1, 2, 3, 7, 16, 57, 100}) {
    std::vector<std::string> list;
    for (int i = 0; i < n; ++i) {
      std::string text;
      // Texts of one to four bytes of any value, so zero bytes and bytes from 80h up are compared
      // too.
      for (int len = 1 + random() % 4; len > 0; --len) text += static_cast<char>(random() % 256);
      list.push_back(text);
    }
    std::vector<std::string> expected = list;
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      // The comparison of string views takes chars as unsigned bytes, whatever the sign of char on
      // the platform.
      return std::string_view(a).compare(b) < 0;
    });
    SortTexts(list);
    EXPECT_EQ(list, expected) << n;
  }
}

// The names are out of order and the dates all differ, so a sort that moved the names alone would
// show up as a wrong pair.
TEST(SelectorSort, DatesStayWithNames) {
  std::vector<selector::FileItem> files = {
      {"PLAN", "91/ 1/ 1"}, {"A", "92/ 2/ 2"}, {"M", "93/ 3/ 3"}, {"B", "94/ 4/ 4"}};
  selector::SortFiles(files);
  std::vector<std::string> joined;
  for (const auto& f : files) joined.push_back(f.name + " " + f.date);
  EXPECT_EQ(joined,
            (std::vector<std::string>{"A 92/ 2/ 2", "B 94/ 4/ 4", "M 93/ 3/ 3", "PLAN 91/ 1/ 1"}));
}

// Drives come first, then directories, then files. A directory name has 12 columns between its
// brackets, which ABCDEFGH.XYZ fills exactly and the two-byte parent leaves with 10 blanks. A file
// name has 17 columns before its date.
TEST(SelectorDisplayLines, EveryKindIn50Columns) {
  std::vector<std::string> lines =
      selector::DisplayLines({"A:"}, {"ABCDEFGH.XYZ", "親"}, {{"DRAWING1", "92/ 5/ 7"}});
  std::vector<std::string> expected = {
      "<< A: >>            ドライブ",
      "<ABCDEFGH.XYZ>      ディレクトリー",
      "<親          >      ディレクトリー",
      "DRAWING1         92/ 5/ 7",
  };
  for (std::string& e : expected) e.resize(50, ' ');
  EXPECT_EQ(lines, expected);
}

TEST(SelectorDisplayLines, Limits) {
  std::vector<std::string> drives(20, "A:"), directories(100, "D");
  std::vector<selector::FileItem> files(80, {"F", "92/ 5/ 7"});
  // 20 + 100 + 80 lines are just allowed; the file added next makes the 201st.
  EXPECT_EQ(selector::DisplayLines(drives, directories, files).size(), 200u);
  files.push_back({"F", "92/ 5/ 7"});
  struct {
    std::vector<std::string> directories;
    std::vector<selector::FileItem> files;
    int error;
  } kCases[] = {
      {directories, files, err::kIndexOutOfRange},
      {{"ABCDEFGHI.XYZ"}, {}, err::kInvalidArgument},
      {{}, {{"ABCDEFGHIJKLMNOPQR", "92/ 5/ 7"}}, err::kInvalidArgument},
  };
  // The second and third cases have 21 lines, so their error comes from the name: 13 bytes in the
  // 12 columns of a directory, and 18 in the 17 of a file.
  for (const auto& c : kCases) {
    EXPECT_EQ(test::ErrorOf([&] { selector::DisplayLines(drives, c.directories, c.files); }),
              c.error);
  }
}

// The closing separator is passed over and the path is cut after the one before it; a root has
// none and comes back as it is. The search has to go by characters: in "C:\表\" a search by bytes
// would take the kanji's second byte for a separator and return "C:\表".
TEST(SelectorParentDirectory, CutsAfterThePreviousSeparator) {
  struct {
    const char* directory;
    const char* parent;
  } kCases[] = {
      {"A:\\DXF\\SUB\\", "A:\\DXF\\"},
      {"A:\\DXF\\", "A:\\"},
      {"A:\\", "A:\\"},
      {"C:\\表\\", "C:\\"},  // 表 ends in byte 5Ch
      {"C:\\表\\SUB\\", "C:\\表\\"},
      {"C:\\X\\ソ\\", "C:\\X\\"},  // ソ ends in byte 5Ch too
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(selector::ParentDirectory(c.directory), c.parent) << ToUtf8(c.directory);
  }
}

}  // namespace
}  // namespace mz
