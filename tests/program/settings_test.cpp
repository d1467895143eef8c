/*
 * Loads MIZARO.SET files of many contents through LoadSettings and checks the outcome, the
 * resulting Settings, the fault text, the machine's notes and the screen; ReadSettingsFile and
 * ListingPattern are also tested directly. A loading test writes its lines through SettingsRig,
 * calls Load, then looks at the program and machine the rig holds. Load turns the exceptions of
 * LoadSettings into one number, so that a table can list passes, errors and program ends side by
 * side. The temporary folder has to be the current directory before the machine is built, and it
 * serves as drive C: as well.
 */
#include "program/settings.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "platform/errors.hpp"
#include "tests/support/machine_rig.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::ToUtf8;

using test::NoWaitFrontEnd;

// The host's current directory for the life of the object (the machine takes it as its own
// when it is built).
class CurrentDirectory {
 public:
  // The initialiser runs before the body, so previous_ holds the directory that was current before
  // dir is entered.
  explicit CurrentDirectory(const fs::path& dir) : previous_(fs::current_path()) {
    fs::current_path(dir);
  }
  // Goes back to the earlier directory, so that the next test starts where this one did and the
  // process does not stay inside a temporary folder.
  ~CurrentDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// A temporary folder that is drive C: and the current directory, with C:\DXF\ holding a
// drawing and C:\OUT\ empty.
class SettingsRig {
 public:
  // When this body runs, the machine has already been built with the folder as its current
  // directory. What is left is to create the two folders that kValid names, give the folder its
  // drive letter and connect the front end.
  SettingsRig() {
    fs::create_directories(dir_.path() / "DXF");
    fs::create_directories(dir_.path() / "OUT");
    test::WriteFile(dir_.path() / "DXF" / "A.DXF", "  0\r\nEOF\r\n");
    machine_.dos.MapDrive('C', dir_.path());
    machine_.frontEnd = &frontEnd_;
  }

  // Ends each line with CR LF. The test that loads twice relies on a second call replacing the
  // first file. An empty list writes a file of zero bytes, which is a different case from not
  // calling this at all.
  void WriteSettings(const std::vector<std::string>& lines) const {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    test::WriteFile(dir_.path() / "MIZARO.SET", text);
  }
  const fs::path& dir() const { return dir_.path(); }
  Machine& machine() { return machine_; }
  Program& program() { return program_; }

  // LoadSettings with a key waiting for the settings message: 0 when it passes, the error
  // number it raises, or -1 when it ends the program.
  int Load(int testOutputDirectory) {
    // The key has to be queued before the call: the message waits for it inside LoadSettings,
    // where the test has no chance to press one.
    machine_.keyboard.Push("\r");
    try {
      // The value 1 asks for the test of the output directory; any other number leaves it out.
      LoadSettings(program_, testOutputDirectory == 1 ? OutputDirectory::kTested
                                                      : OutputDirectory::kNotTested);
      return 0;
    } catch (const ProgramError& e) {
      // Exceptions of other types are not caught here, so they reach the test framework and fail
      // the test.
      return e.number;
    } catch (const ProgramEnd&) {
      return -1;
    }
  }

 private:
  // The order of these members matters, since they are built from top to bottom: the folder, then
  // the change into it, then the machine that takes the current directory as its own, then the
  // console on the machine and the program on the console. Destruction runs the other way, so the
  // folder is left before dir_ goes.
  test::TempDir dir_;
  CurrentDirectory current_{dir_.path()};
  Machine machine_;
  NoWaitFrontEnd frontEnd_;
  Console console_{machine_};
  Program program_{console_};
};

// Puts the settings into one string, so that a single comparison covers them and a failure shows
// them side by side. The placement, scale, margin and sheet flag are not in it; PlacementKeys
// compares those field by field.
std::string Describe(const Settings& s) {
  std::ostringstream o;
  o << "path=" << ToUtf8(s.drawingDirectory) << " ext=" << ToUtf8(s.drawingExtension)
    << " printer=" << PrinterKindName(s.printer) << " paper=" << s.paperWidth << "x"
    << s.paperHeight << " origin=" << s.paperOriginX << "," << s.paperOriginY
    << " out=" << ToUtf8(s.outputDirectory) << " cut=" << s.textCut << " len=" << s.textLength;
  return o.str();
}

// Seven entries that pass together. The count matters to the tests of the hundred-entry limit,
// where 93 fillers and these seven make exactly 100.
const std::vector<std::string> kValid = {
    "DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PRINTER=LIPS", "PAPER=A3",
    "OUTPATH=C:\\OUT\\", "TEXTCUT=1",     "TEXTLEN=20",
};

// The order of the arguments decides which line wins, because the first occurrence of a name
// counts: With({"PAPER=A2"}, kValid) overrides the A3 of kValid, while With(kValid, {"PAPER=A2"})
// changes nothing.
std::vector<std::string> With(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Fields without a parameter here keep the defaults of Settings.
Settings Make(std::string dir, std::string ext, PrinterKind printer, int32_t w, int32_t h,
              std::string out, int16_t cut, int16_t len) {
  Settings s;
  s.drawingDirectory = dir;
  s.drawingExtension = ext;
  s.printer = printer;
  s.paperWidth = w;
  s.paperHeight = h;
  s.outputDirectory = out;
  s.textCut = cut;
  s.textLength = len;
  return s;
}

// Gives FILL1=1, FILL2=2 and so on up to n. They use up places among the entries read, but none of
// them is a name the settings look for.
std::vector<std::string> Fillers(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i)
    lines.push_back("FILL" + std::to_string(i) + "=" + std::to_string(i));
  return lines;
}

// Each row is one file and what loading it gives. At the limit, 94 fillers and six keys fill the
// hundred places, so that TEXTLEN as entry 101 is not seen and stays 0. Numbers are rounded before
// the range check: 2.5 gives 2, 3.5 gives 4 and 32767.4 still fits, but -32768.6 becomes -32769
// and raises error 6. A missing directory raises error 53.
TEST(LoadSettings, TableOfFiles) {
  const Settings kBase =
      Make("C:\\DXF\\", "DXF", PrinterKind::kLips, 35000, 27500, "C:\\OUT\\", 1, 20);
  struct {
    const char* name;
    std::vector<std::string> lines;
    int check;    // 1: the output directory tested
    int outcome;  // 0 passes, an error number, -1 the settings message and the end
    // Compared just for rows that pass; rows that expect a failure carry an empty Settings.
    Settings settings;
  } kCases[] = {
      {"valid", kValid, 1, 0, kBase},
      {"lower case and blanks",
       {"dxfpath = c:\\dxf\\", "  DxfFile=　*.dxf　", "printer=lips", "paper=a3",
        "outpath=c:\\out\\", "textcut=1", "textlen=20"},
       1,
       0,
       kBase},
      {"comments and a # not in column 1",
       With({"#DXFPATH=C:\\NONE\\", " #DXFFILE=*.TXT", "no equals sign", ""}, kValid), 1, 0, kBase},
      {"first occurrence counts", With(kValid, {"DXFPATH=C:\\NONE\\", "PAPER=A4", "TEXTLEN=99"}), 1,
       0, kBase},
      {"a hundred entries are read", With(Fillers(93), kValid), 1, 0, kBase},
      {"the 101st entry is not seen",
       With(With(Fillers(94), {"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PRINTER=LIPS", "PAPER=A3",
                               "OUTPATH=C:\\OUT\\", "TEXTCUT=1"}),
            {"TEXTLEN=20"}),
       1, 0, Make("C:\\DXF\\", "DXF", PrinterKind::kLips, 35000, 27500, "C:\\OUT\\", 1, 0)},
      {"comments and lines without = do not count",
       With(With(Fillers(93), {"# comment=1", "nothing", ""}), kValid), 1, 0, kBase},
      {"150 entries, the keys after the hundredth", With(Fillers(150), kValid), 1, -1, Settings{}},
      {"printer kinds",
       {"DXFPATH=C:\\DXF\\", "DXFFILE=DXF", "PRINTER=nec", "PAPER=B4", "OUTPATH=C:\\OUT\\"},
       1,
       0,
       Make("C:\\DXF\\", "DXF", PrinterKind::kNec, 30000, 23000, "C:\\OUT\\", 0, 0)},
      {"other printer",
       {"DXFPATH=C:\\DXF\\", "DXFFILE=X", "PRINTER=POSTSCRIPT", "PAPER=A4", "OUTPATH=C:\\OUT\\"},
       1,
       0,
       Make("C:\\DXF\\", "X", PrinterKind::kNul, 27500, 17500, "C:\\OUT\\", 0, 0)},
      {"printer NUL, paper B5",
       {"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PRINTER=NUL", "PAPER=B5", "OUTPATH=C:\\OUT\\"},
       1,
       0,
       Make("C:\\DXF\\", "DXF", PrinterKind::kNul, 23000, 15000, "C:\\OUT\\", 0, 0)},
      {"no printer line; a directory without \\",
       {"DXFPATH=C:\\DXF", "DXFFILE=*.DXF", "PAPER=A3", "OUTPATH=C:\\OUT"},
       1,
       0,
       Make("C:\\DXF", "DXF", PrinterKind::kNul, 35000, 27500, "C:\\OUT", 0, 0)},
      {"numbers rounded half to even", With({"TEXTCUT=2.5", "TEXTLEN= 3.5xyz"}, kValid), 1, 0,
       Make("C:\\DXF\\", "DXF", PrinterKind::kLips, 35000, 27500, "C:\\OUT\\", 2, 4)},
      {"numbers at the ends of 16 bits", With({"TEXTCUT=-32768", "TEXTLEN=32767.4"}, kValid), 1, 0,
       Make("C:\\DXF\\", "DXF", PrinterKind::kLips, 35000, 27500, "C:\\OUT\\", -32768, 32767)},
      {"no number", With({"TEXTCUT=ON", "TEXTLEN="}, kValid), 1, 0,
       Make("C:\\DXF\\", "DXF", PrinterKind::kLips, 35000, 27500, "C:\\OUT\\", 0, 0)},
      {"TEXTLEN beyond 16 bits", With({"TEXTLEN=32768"}, kValid), 1, 6, Settings{}},
      {"TEXTCUT below 16 bits", With({"TEXTCUT=-32768.6"}, kValid), 1, 6, Settings{}},
      {"drawing directory missing", With({"DXFPATH=C:\\NONE\\"}, kValid), 0, 53, Settings{}},
      {"output directory missing, tested", With({"OUTPATH=C:\\NONE\\"}, kValid), 1, 53, Settings{}},
      {"output directory missing, not tested", With({"OUTPATH=C:\\NONE\\"}, kValid), 0, 0,
       Make("C:\\DXF\\", "DXF", PrinterKind::kLips, 35000, 27500, "C:\\NONE\\", 1, 20)},
      {"PAPER=A2", With({"PAPER=A2"}, kValid), 1, -1, Settings{}},
      {"no DXFPATH", {"DXFFILE=*.DXF", "PAPER=A3", "OUTPATH=C:\\OUT\\"}, 1, -1, Settings{}},
      {"no DXFFILE", {"DXFPATH=C:\\DXF\\", "PAPER=A3", "OUTPATH=C:\\OUT\\"}, 1, -1, Settings{}},
      {"no OUTPATH, also for the hard copy",
       {"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A3"},
       0,
       -1,
       Settings{}},
      {"empty file", {}, 0, -1, Settings{}},
  };
  // Each row needs a rig of its own, because the paper size of one loading outlives it in the
  // program and could let a later row with an unknown PAPER pass.
  for (const auto& c : kCases) {
    SettingsRig rig;
    rig.WriteSettings(c.lines);
    int outcome = rig.Load(c.check);
    EXPECT_EQ(outcome, c.outcome) << c.name;
    // A wrong outcome has been reported above, so comparing the settings after it would just add
    // noise.
    if (c.outcome == 0 && outcome == 0) {
      EXPECT_EQ(Describe(rig.program().settings), Describe(c.settings)) << c.name;
    }
  }
}

// The placement's keys, new readings of ours: each absent leaves what the table above pins.
TEST(LoadSettings, PlacementKeys) {
  // Lengths are in paper units. MARGIN counts 100 of them to the millimetre, so 7.5 gives 750. The
  // sheet sizes come out smaller by a factor of 1.1: 297x210 gives 29700 / 1.1 = 27000 and 21000 /
  // 1.1 = 19091 after rounding. A P after the paper's name swaps the sides, so A4 at 27500 by
  // 17500 becomes 17500 by 27500.
  struct {
    std::vector<std::string> lines;
    // The fault is compared as a prefix, so a row may give just the start of the text.
    const char* fault;  // nullptr: the settings pass
    Placement placement;
    // Drawing units per paper unit, with 0 for FIT or no SCALE. At 2:1 one drawing unit takes 2
    // mm, or 200 paper units, which gives 1 / 200 = 0.5 / 100.
    double fixedScale;
    int32_t margin, width, height;
    bool sheetGiven;
  } kCases[] = {
      {{}, nullptr, Placement::kCorner, 0, 0, 35000, 27500, false},
      // 1:100 is 1 mm of paper for 100 drawing units: one drawing unit per paper unit.
      {{"PLACE=centre", "SCALE=1:100", "MARGIN=7.5"},
       nullptr,
       Placement::kCentre,
       1,
       750,
       35000,
       27500,
       false},
      {{"PLACE=CENTER", "SCALE=2:1", "PLACE=CORNER"},
       nullptr,
       Placement::kCentre,
       0.5 / 100,
       0,
       35000,
       27500,
       false},
      {{"PLACE=corner", "SCALE=fit", "MARGIN=0"},
       nullptr,
       Placement::kCorner,
       0,
       0,
       35000,
       27500,
       false},
      {{"SHEET=a4p"}, nullptr, Placement::kCorner, 0, 0, 17500, 27500, true},
      {{"SHEET=B5"}, nullptr, Placement::kCorner, 0, 0, 23000, 15000, true},
      {{"SHEET=297x210"}, nullptr, Placement::kCorner, 0, 0, 27000, 19091, true},
      {{"SHEET=215.9X279.4"}, nullptr, Placement::kCorner, 0, 0, 19627, 25400, true},
      {{"PLACE=MIDDLE"},
       "PLACE=MIDDLE is not CORNER or CENTRE",
       Placement::kCorner,
       0,
       0,
       0,
       0,
       false},
      {{"SCALE=1/100"},
       "SCALE=1/100 is not N:M (paper to drawing, such as 1:100) or FIT",
       Placement::kCorner,
       0,
       0,
       0,
       0,
       false},
      {{"SCALE=0:100"}, "SCALE=0:100 is not N:M", Placement::kCorner, 0, 0, 0, 0, false},
      {{"MARGIN=-1"},
       "MARGIN=-1 is not a number of millimetres",
       Placement::kCorner,
       0,
       0,
       0,
       0,
       false},
      {{"MARGIN=140"},
       "MARGIN=140 leaves no room on the paper",
       Placement::kCorner,
       0,
       0,
       0,
       0,
       false},
      {{"SHEET=A5P"},
       "SHEET=A5P is not A3, A4, B4 or B5, P after it for portrait, or WxH in mm",
       Placement::kCorner,
       0,
       0,
       0,
       0,
       false},
      {{"SHEET=5X5"}, "SHEET=5X5 is not", Placement::kCorner, 0, 0, 0, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lines.empty() ? "none" : c.lines[0]);
    SettingsRig rig;
    // The rows may follow kValid because it holds none of their names. Within a row the first line
    // still wins, which is why PLACE=CENTER before PLACE=CORNER gives the centre.
    rig.WriteSettings(With(kValid, c.lines));
    const int outcome = rig.Load(1);
    const Settings& s = rig.program().settings;
    if (c.fault == nullptr) {
      ASSERT_EQ(outcome, 0);
      EXPECT_EQ(s.placement, c.placement);
      EXPECT_DOUBLE_EQ(s.fixedScale, c.fixedScale);
      EXPECT_EQ(s.marginPaper, c.margin);
      EXPECT_EQ(s.paperWidth, c.width);
      EXPECT_EQ(s.paperHeight, c.height);
      EXPECT_EQ(s.sheetGiven, c.sheetGiven);
    } else {
      EXPECT_EQ(outcome, -1);
      // A result of 0 from rfind with position 0 means that the fault begins with the expected
      // text.
      EXPECT_EQ(rig.program().settingsFault.rfind(c.fault, 0), 0u) << rig.program().settingsFault;
    }
  }
  // A SHEET stands in for PAPER, so that PAPER may be missing or unknown.
  SettingsRig rig;
  // The same PAPER=A2 ends the program when no SHEET is given. The width checked below is the
  // shorter side of A3, as the P asks.
  rig.WriteSettings(
      {"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "OUTPATH=C:\\OUT\\", "PAPER=A2", "SHEET=A3P"});
  EXPECT_EQ(rig.Load(1), 0);
  EXPECT_EQ(rig.program().settings.paperWidth, 27500);
}

// What ended the job, in the program's record and, for standard error, in the machine's notes:
// the folder, the keys, the sample.
TEST(LoadSettings, WhatIsWrongIsToldBesideTheMessage) {
  // Several faults are joined with "; " in one text. The value in a fault is the upper-cased one,
  // so SCALE=x is reported as SCALE=X.
  const struct {
    std::vector<std::string> lines;
    std::string fault;
  } kCases[] = {
      {{}, "DXFPATH, DXFFILE, PAPER and OUTPATH are missing"},
      {{"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A3"}, "OUTPATH is missing"},
      {With(kValid, {"PAPER=A2"}), ""},  // the first line of a name counts: A3
      {{"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A2", "OUTPATH=C:\\OUT\\", "SCALE=x"},
       "PAPER=A2 is not A3, A4, B4 or B5; SCALE=X is not N:M (paper to drawing, such as 1:100) "
       "or FIT"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fault);
    SettingsRig rig;
    rig.WriteSettings(c.lines);
    EXPECT_EQ(rig.Load(1), c.fault.empty() ? 0 : -1);
    EXPECT_EQ(rig.program().settingsFault, c.fault);
    const std::vector<std::string>& notes = rig.machine().notes;
    // A loading that passes leaves no note, and the checks below need one to look into.
    if (c.fault.empty()) {
      EXPECT_TRUE(notes.empty());
      continue;
    }
    ASSERT_EQ(notes.size(), 1u);
    // The expected folder is resolved through fs::canonical, since a temporary folder may be
    // reached through a symbolic link and the note gives the resolved path.
    const std::string start = "MIZARO.SET in " + fs::canonical(rig.dir()).string() + ": " + c.fault;
    EXPECT_EQ(notes[0].rfind(start + "; ", 0), 0u) << notes[0];
    // The sample is named where it is: the test program stands in a folder of the build
    // folder, which holds its copy at share/doc/mizaro/MIZARO.SET, as PREFIX/bin beside
    // PREFIX/share.
    const std::string sample = "a sample settings file with comments: ";
    const size_t at = notes[0].find(sample);
    // Has to stop the test here: with npos the substr below would cut the note at a meaningless
    // place.
    ASSERT_NE(at, std::string::npos) << notes[0];
    // The path is the last thing in the note, so everything after the phrase belongs to it.
    // Reading the file below proves that the path leads to a real sample and is not just well
    // formed.
    const fs::path named = notes[0].substr(at + sample.size());
    EXPECT_EQ(named.filename(), "MIZARO.SET");
    EXPECT_NE(test::ReadFile(named).find("PLACE=CENTRE"), std::string::npos);
  }
}

// The message takes 50 bytes, two for each of its 25 characters, and is padded to 70. With one
// blank before it and nine after, row 23 has its 80 columns, and the message field with its
// padding covers columns 2 to 71, the ones whose colour is checked.
TEST(LoadSettings, SettingsMessageInRedThenTheEnd) {
  SettingsRig rig;
  rig.WriteSettings({"DXFPATH=C:\\DXF\\"});
  EXPECT_EQ(rig.Load(0), -1);
  const std::string kMessage = "環境変数を確認して下さい。プログラムを終了します。";
  EXPECT_EQ(rig.machine().text.RowBytes(23),
            " " + kMessage + std::string(70 - kMessage.size(), ' ') + std::string(9, ' '));
  for (int col = 2; col <= 71; ++col) EXPECT_EQ(rig.machine().text.At(23, col).colour, 4);
  EXPECT_TRUE(rig.machine().keyboard.Empty());  // the key was taken
  EXPECT_EQ(rig.program().jobEnd, JobEnd::kBadSettings);
}

// LoadSettings creates the missing file and then ends the program, just as it does for a file that
// is there but empty. ReadSettingsFile by itself raises error 53 instead.
TEST(LoadSettings, MissingFileIsCreatedEmpty) {
  SettingsRig rig;
  EXPECT_EQ(rig.Load(1), -1);
  ASSERT_TRUE(fs::exists(rig.dir() / "MIZARO.SET"));
  EXPECT_EQ(fs::file_size(rig.dir() / "MIZARO.SET"), 0u);
}

TEST(LoadSettings, ExistingFileIsLeftAlone) {
  SettingsRig rig;
  rig.WriteSettings(kValid);
  std::string before = test::ReadFile(rig.dir() / "MIZARO.SET");
  EXPECT_EQ(rig.Load(1), 0);
  EXPECT_EQ(test::ReadFile(rig.dir() / "MIZARO.SET"), before);
}

// Both loadings have to use the same rig, as the size is kept in its program. In a first loading
// PAPER=A2 ends the program; here the 27500 by 17500 of the A4 before it is still there, and the
// loading passes.
TEST(LoadSettings, UnknownPaperKeepsTheSizeOfTheLastLoading) {
  SettingsRig rig;
  rig.WriteSettings(With({"PAPER=A4"}, kValid));
  ASSERT_EQ(rig.Load(1), 0);
  rig.WriteSettings(With({"PAPER=A2"}, kValid));
  EXPECT_EQ(rig.Load(1), 0);
  EXPECT_EQ(rig.program().settings.paperWidth, 27500);
  EXPECT_EQ(rig.program().settings.paperHeight, 17500);
}

TEST(LoadSettings, ListingLeavesTheWholeScreenAndWhite) {
  SettingsRig rig;
  rig.WriteSettings(kValid);
  // Starts from a colour other than white, so that the 7 checked below has to come from the
  // loading.
  rig.machine().text.SetColour(2);
  ASSERT_EQ(rig.Load(1), 0);
  EXPECT_EQ(rig.machine().text.WindowTop(), 1);
  EXPECT_EQ(rig.machine().text.WindowBottom(), 25);
  EXPECT_EQ(rig.machine().text.Colour(), 7);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // Characters of the listing may stay in the cells as long as their colour is 0; cells in
      // other colours have to be blank.
      const TextCell& cell = rig.machine().text.At(row, col);
      EXPECT_TRUE(cell.byte == ' ' || cell.colour == 0) << row << "," << col;
    }
  }
}

TEST(LoadSettings, ClosesFilesLeftOpen) {
  SettingsRig rig;
  rig.WriteSettings(kValid);
  // A job abandoned with files open: the next loading still works and frees every handle.
  for (int i = 0; i < 15; ++i)
    rig.machine().dos.Open("C:\\OUT\\F" + std::to_string(i), OpenMode::kOutput);
  // The second round of opens carries no expectation of its own: an exception from one of them,
  // for want of a handle, would fail the test.
  ASSERT_EQ(rig.Load(1), 0);
  for (int i = 0; i < 15; ++i)
    rig.machine().dos.Open("C:\\OUT\\G" + std::to_string(i), OpenMode::kOutput);
}

// The line is split at its first equals sign, both parts lose the blanks around them, and letters
// become upper case in both half and full width. The work has to go character by character,
// because the second byte of a Shift-JIS character can equal a letter, a backslash or half of a
// full-width blank.
TEST(ReadSettingsFile, NamesAndValuesAsCharacters) {
  struct {
    const char* name;
    std::string line;
    std::string key;
    std::string value;
  } kCases[] = {
      {"= in the value", "A==B=C", "A", "=B=C"},
      {"empty name", "=X", "", "X"},
      {"blanks inside stay", "  A B  =  C  D  ", "A B", "C  D"},
      {"full-width blanks", "　NAME　=　値　", "NAME", "値"},
      {"full-width letters", "ｋｅｙ=ａｂｃｘｙｚ", "ＫＥＹ", "ＡＢＣＸＹＺ"},
      {"Japanese name", "図面=c:\\図面\\", "図面", "C:\\図面\\"},
      {"trail byte 5Ch", "表=ソ表", "表", "ソ表"},
      // 88 81 is a character; the 81 40 straddling it and the next byte is no blank.
      {"81 40 across characters", "K=\x88\x81@", "K", "\x88\x81@"},
      {"lead byte then blank", "K=\x88\x81\x81\x40", "K", "\x88\x81"},
      // A trail byte that looks like "a" or like the lead of a full-width letter stays.
      {"trail byte like a letter", "K=\x83\x61", "K", "\x83\x61"},
      {"trail 82 then 81", "K=\x88\x82\x81\x41", "K", "\x88\x82\x81\x41"},
      {"# inside", "A#B=#1", "A#B", "#1"},
  };
  for (const auto& c : kCases) {
    SettingsRig rig;
    // The line under test stands between two others: OTHER shows that its neighbour is still read,
    // and the repeated name shows that the first occurrence counts.
    rig.WriteSettings({"OTHER=1", c.line, c.key + "=second"});
    // The names go in and the values come back in the same places; a name the file does not have
    // comes back empty.
    std::vector<std::string> keys = {c.key, "OTHER", "ABSENT"};
    ReadSettingsFile(rig.machine().dos, keys);
    EXPECT_EQ(keys[0], c.value) << c.name << ": " << ToUtf8(keys[0]);
    EXPECT_EQ(keys[1], "1") << c.name;
    EXPECT_EQ(keys[2], "") << c.name;
  }
}

TEST(ReadSettingsFile, MissingFileIsError53) {
  SettingsRig rig;
  std::vector<std::string> keys = {"DXFPATH"};
  EXPECT_EQ(test::ErrorOf([&] { ReadSettingsFile(rig.machine().dos, keys); }), 53);
}

TEST(ListingPattern, WalksTheDirectoryAsShiftJis) {
  struct {
    std::string directory;
    std::string pattern;
  } kCases[] = {
      {"C:\\DXF\\", "C:\\DXF\\*.*"}, {"C:\\DXF", "C:\\DXF"},     {"C:\\", "C:\\*.*"}, {"", "*.*"},
      {"C:\\表", "C:\\表"},  // 95 5C: the last byte is a trail byte
      {"C:\\表\\", "C:\\表\\*.*"},   {"C:\\*.DXF", "C:\\*.DXF"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ListingPattern(c.directory), c.pattern) << ToUtf8(c.directory);
  }
}

}  // namespace
}  // namespace mz
