// The auto-fix job (main-menu item 3) through the headless machine: byte-exact corrected
// drawings of both modes, the ".ORG" backup, the free-space refusal, and failures that must
// leave the drawing exactly as it was. The line rules of the entity correction on their own.
#include "autofix/autofix.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "autofix/entities_by_area.hpp"
#include "dxf/text.hpp"
#include "platform/errors.hpp"
#include "platform/exit_codes.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::ToUtf8;

using test::Lines;

// The rows mark the borders between the three verdicts. Values up to 99 are plausible, even with
// text after them as in "5 abc", while 100 and up and negative whole numbers are whole groups.
// Zero counts only when the trimmed text is exactly "0", so "00", "0.0" and "-0" are no codes, but
// "010" still reads as 10.
TEST(ClassifyCodeLine, Table) {
  using autofix::CodeLine;
  struct {
    const char* line;
    CodeLine expected;
  } kCases[] = {
      {"  0", CodeLine::kPlausible},
      {"0", CodeLine::kPlausible},
      {" 0 ", CodeLine::kPlausible},
      {" 10", CodeLine::kPlausible},
      {"99", CodeLine::kPlausible},
      {"1.5", CodeLine::kPlausible},
      {"5 abc", CodeLine::kPlausible},
      {"100", CodeLine::kWholeGroup},
      {"1071", CodeLine::kWholeGroup},
      {" 330 ", CodeLine::kWholeGroup},
      {"-1", CodeLine::kWholeGroup},
      {"-3", CodeLine::kWholeGroup},
      {"00", CodeLine::kNotACode},
      {"0.0", CodeLine::kNotACode},
      {"-0", CodeLine::kNotACode},
      {"100.5", CodeLine::kNotACode},
      {"", CodeLine::kNotACode},
      {"   ", CodeLine::kNotACode},
      {"LINE", CodeLine::kNotACode},
      {"AcDbLine", CodeLine::kNotACode},
      {"-12.5", CodeLine::kNotACode},
      {"1E2", CodeLine::kNotACode},
      {"0000", CodeLine::kNotACode},
      {"010", CodeLine::kPlausible},
      {"12345", CodeLine::kWholeGroup},
      {"\x81@10", CodeLine::kPlausible},  // a full-width blank (81h 40h) before or after
      {"10\x81@", CodeLine::kPlausible},
      {"\t10", CodeLine::kNotACode},
  };
  for (const auto& c : kCases) {
    // Starts at -1, so a code the call fails to set shows up in the comparison below for the
    // plausible lines, none of which is negative.
    GroupCode code(-1);
    EXPECT_EQ(autofix::ClassifyCodeLine(c.line, code), c.expected) << '"' << c.line << '"';
    if (c.expected != CodeLine::kNotACode) {
      // The code handed back must agree with the general number reading of the same line. For a
      // line that is no code the out parameter is left unchecked, so callers may not rely on it.
      EXPECT_EQ(code, GroupCode::OfNumber(DxfNumber(c.line))) << '"' << c.line << '"';
    }
  }
}

// Lines of blanks and digits have a short way to their code (CodeOfLine); a blank after them
// sends the same line the general way.
// Over all of them, a plausible line numbered 0 is exactly "0" when trimmed (the end of an
// entity is told by the number).
TEST(ClassifyCodeLine, ThreeByteLinesReadAsWithABlankAfterThem) {
  using autofix::CodeLine;
  // Eight characters in three places give 512 lines. They mix blanks, zero and other digits, a
  // sign, a point and a letter, so both ways of reading a line are met.
  const std::string_view alphabet = " 0159-.a";
  for (char a : alphabet) {
    for (char b : alphabet) {
      for (char c : alphabet) {
        const std::string line{a, b, c};
        // Two separate results, so that a call that sets nothing can't pass on the number left by
        // the other call.
        GroupCode number(-1), general(-1);
        const CodeLine kind = autofix::ClassifyCodeLine(line, number);
        // The added blank must change neither the verdict nor, below, the number. A difference
        // means that the short way and the general way have drifted apart.
        EXPECT_EQ(kind, autofix::ClassifyCodeLine(line + " ", general)) << '"' << line << '"';
        if (kind != CodeLine::kNotACode) {
          EXPECT_EQ(number, general) << '"' << line << '"';
        }
        // Lines such as "000" or "0.0" must not come out as a plausible 0, or a value line could
        // be taken for the start of the next entity.
        if (kind == CodeLine::kPlausible && number == 0) {
          EXPECT_EQ(TrimmedView(line), "0") << '"' << line << '"';
        }
      }
    }
  }
}

// Lengths count bytes, not characters. The result is the wanted length, or one less when the cut
// would fall between the two bytes of a character: "日本語の文字" cut to 9 gives 8, four whole
// characters.
TEST(TextCutLength, NeverSplitsADoubleByteCharacter) {
  struct {
    std::string_view text;
    // The smallest case shows that the result can be 0: "日" has two bytes, so a cut to 1 leaves
    // nothing.
    int length;
    // The expected values need a scan from the start of the text. In "\x81\x81@A" the byte before
    // the cut at 2 looks like a lead byte but is a trail byte, so judging by that byte alone would
    // give 1 instead of 2.
    size_t expected;
  } kCases[] = {
      {"ABCDEFGHIJKLMNO", 10, 10},
      {"ABCDEFGHI日本", 10, 9},  // the 10th byte would be the lead byte of 日
      {"ABCDEFGH日本", 10, 10},  // 日 ends at the 10th byte
      {"日本語の文字", 10, 10},
      {"日本語の文字", 9, 8},
      {"日", 1, 0},
      {"ｶﾅｶﾅ", 3, 3},        // half-width kana are single bytes
      {"\x81\x81@A", 2, 2},  // 81h 81h is one character; the "@" (40h) after it is no trail
      {"A\x81@B", 2, 1},     // a full-width blank (81h 40h) is a double-byte character too
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(autofix::TextCutLength(c.text, c.length), c.expected)
        << ToUtf8(c.text) << " to " << c.length;
  }
}

// A run of the program with C:\DXF\A.DXF as the drawing and C:\OUT\ as the output folder.
class FixScenario {
 public:
  // Prepares the drive but runs nothing, so a test can still add files or options through s before
  // it calls Run.
  explicit FixScenario(std::string_view drawing,
                       std::initializer_list<std::string> extraSettings = {},
                       std::string outPath = "C:\\OUT\\")
      : drawing_(drawing) {
    std::vector<std::string> settings = {"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A3",
                                         "OUTPATH=" + outPath, "PRINTER=NUL"};
    // The extra settings go behind the fixed ones; tests use them for TEXTCUT and TEXTLEN, which
    // the fixed list does not name.
    settings.insert(settings.end(), extraSettings);
    s.WriteSettings(settings);
    s.Write("DXF/A.DXF", drawing);
    // The folder must exist even when the output goes elsewhere, because Names() walks it and
    // directory_iterator throws on a missing folder.
    fs::create_directories(s.dir() / "OUT");
  }
  // Item 3, the mode in the auto-fix menu, then in the selector: drive C:, "親", A.
  test::RunResult Run(int mode, std::string_view after = "") {
    // The keys in `after` follow the choice of the drawing, for instance to answer a prompt that
    // the job puts up. The selector steps rely on A.DXF being the drawing on offer, as the
    // constructor sets it up.
    return s.Run("3 ENTER " + std::to_string(mode) + " ENTER DOWN DOWN ENTER " +
                 std::string(after));
  }
  // The names in a folder of the drive.
  std::set<std::string> Names(std::string_view folder) const {
    // A set makes the comparison independent of the order in which the file system lists the
    // entries. Subfolders are listed by name but not entered.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(s.dir() / folder)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }
  // Nothing moved or written: the drawing as it was and alone, the output folder empty.
  void ExpectUntouched(const std::string& context) const {
    // Comparing the whole set also catches leftovers: an A.ORG that was not moved back fails here
    // just as a missing A.DXF does.
    EXPECT_EQ(Names("DXF"), std::set<std::string>{"A.DXF"}) << context;
    // A missing drawing has already been reported by the set comparison; the guard only keeps Read
    // from being called for a file that isn't there.
    if (s.Exists("DXF/A.DXF")) {
      EXPECT_EQ(s.Read("DXF/A.DXF"), drawing_) << context;
    }
    EXPECT_EQ(Names("OUT"), std::set<std::string>{}) << context;
  }
  // Corrected: the drawing moved to ".ORG" unchanged, the corrected drawing in the output.
  void ExpectCorrected(const std::string& expected, const std::string& context) const {
    // The exact set means that A.DXF must be gone from the folder, so this check fits only runs
    // whose output goes to OUT.
    EXPECT_EQ(Names("DXF"), std::set<std::string>{"A.ORG"}) << context;
    if (s.Exists("DXF/A.ORG")) {
      EXPECT_EQ(s.Read("DXF/A.ORG"), drawing_) << context;
    }
    // A failed ASSERT leaves only this method; the calling test goes on with its next step.
    ASSERT_TRUE(s.Exists("OUT/A.DXF")) << context;
    std::string corrected = s.Read("OUT/A.DXF");
    // Compared twice on purpose: the UTF-8 form gives a readable difference in the test log, and
    // the raw form after it is the one that proves the files equal byte for byte.
    EXPECT_EQ(ToUtf8(corrected), ToUtf8(expected)) << context;
    EXPECT_EQ(corrected, expected) << context;
  }

  // Public so that tests can set options, add files before a run and read single files after it.
  test::Scenario s;

 private:
  // An owned copy, since the constructor gets only a view and the checks compare against the
  // drawing after the run.
  std::string drawing_;
};

bool ScreenHas(const test::RunResult& r, std::string_view sjis) {
  // The messages in the tests are in the program's double-byte code while the captured screen is
  // UTF-8, so the text is converted before the search.
  return r.screen.find(ToUtf8(sjis)) != std::string::npos;
}

// The 24 area lines for the rectangle (minX, minY)-(maxX, maxY), as number texts.
std::string AreaLines(std::string_view minX, std::string_view minY, std::string_view maxX,
                      std::string_view maxY) {
  // The limits get the same corners as the extents. The corners come as texts because their form
  // matters: a positive number is written with a blank in front, as " 10", a negative one without,
  // as "-2.5".
  return Lines({"  9", "$EXTMIN", " 10", minX,      " 20", minY,      "  9", "$EXTMAX",
                " 10", maxX,      " 20", maxY,      "  9", "$LIMMIN", " 10", minX,
                " 20", minY,      "  9", "$LIMMAX", " 10", maxX,      " 20", maxY});
}

// One line from (10, 20) to (110, 70). Its two ends are the corners that most cases of mode 2
// below expect as the area.
const std::string kLineEntities =
    Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "LINE", "  8", "0", " 10", "10", " 20", "20",
           " 11", "110", " 21", "70", "  0", "ENDSEC"});

// Mode 2 measures the entities and writes the result at the head of the HEADER, which it creates
// when the drawing has none. Old area variables go together with their groups: the 30 group under
// $EXTMIN disappears, while the one under $INSBASE stays.
TEST(AreaByEntities, CorrectedDrawings) {
  struct {
    const char* name;
    std::string drawing;
    // With nothing but an ARC, which is not measured, the minimum stays at 30000 and the maximum
    // at -30000. The extents start inverted so that the first measured point replaces both: the
    // single POINT (-2.5, 7) gives the same minimum and maximum.
    std::string expected;
  } kCases[] = {
      {"TABLES first: a HEADER inserted in front of it",
       Lines({"999", "made by hand", "  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2",
              "LTYPE", "  0", "ENDTAB", "  0", "ENDSEC"}) +
           kLineEntities + Lines({"  0", "EOF"}),
       Lines({"999", "made by hand", "  0", "SECTION", "  2", "HEADER"}) +
           AreaLines(" 10", " 20", " 110", " 70") +
           Lines({"  0", "ENDSEC", "  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2",
                  "LTYPE", "  0", "ENDTAB", "  0", "ENDSEC"}) +
           kLineEntities + Lines({"  0", "EOF"})},
      {"HEADER: the area lines first, other variables after them, old area variables gone",
       Lines({"  0",     "SECTION", "  2",      "HEADER",  "  9", "$ACADVER", "  1",
              "AC1009",  "  9",     "$INSBASE", " 10",     "0.0", " 20",      "0.0",
              " 30",     "0.0",     "  9",      "$EXTMIN", " 10", "0",        " 20",
              "0",       "  9",     "$EXTMAX",  " 10",     "1",   " 20",      "1",
              "  9",     "$LIMMIN", " 10",      "0",       " 20", "0",        "  9",
              "$LIMMAX", " 10",     "420",      " 20",     "297", "  0",      "ENDSEC"}) +
           kLineEntities + Lines({"  0", "EOF"}),
       Lines({"  0", "SECTION", "  2", "HEADER"}) + AreaLines(" 10", " 20", " 110", " 70") +
           Lines({"  9", "$ACADVER", "  1", "AC1009", "  9", "$INSBASE", " 10", "0.0", " 20", "0.0",
                  " 30", "0.0", "  0", "ENDSEC"}) +
           kLineEntities + Lines({"  0", "EOF"})},
      {"3D area variables: their 30 groups dropped too",
       Lines({"  0", "SECTION", "  2", "HEADER", "  9",       "$EXTMIN", " 10", "0",     " 20",
              "0",   " 30",     "0",   "  9",    "$TEXTSIZE", " 40",     "2.5", "  9",   "$EXTMAX",
              " 10", "1",       " 20", "1",      " 30",       "0",       "  0", "ENDSEC"}) +
           kLineEntities + Lines({"  0", "EOF"}),
       Lines({"  0", "SECTION", "  2", "HEADER"}) + AreaLines(" 10", " 20", " 110", " 70") +
           Lines({"  9", "$TEXTSIZE", " 40", "2.5", "  0", "ENDSEC"}) + kLineEntities +
           Lines({"  0", "EOF"})},
      {"no EOF: appended",
       Lines({"  0", "SECTION", "  2", "HEADER", "  0", "ENDSEC"}) + kLineEntities,
       Lines({"  0", "SECTION", "  2", "HEADER"}) + AreaLines(" 10", " 20", " 110", " 70") +
           Lines({"  0", "ENDSEC"}) + kLineEntities + Lines({"  0", "EOF"})},
      {"nothing measured: the start values of the extents",
       Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "ARC", " 10", "5", " 20", "5", " 40", "1",
              "  0", "ENDSEC", "  0", "EOF"}),
       Lines({"  0", "SECTION", "  2", "HEADER"}) +
           AreaLines(" 30000", " 30000", "-30000", "-30000") +
           Lines({"  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES", "  0", "ARC", " 10", "5",
                  " 20", "5", " 40", "1", "  0", "ENDSEC", "  0", "EOF"})},
      {"blanks around codes and values removed; groups after EOF not copied",
       Lines({"0",      "  SECTION  ", " 2 ",   "ENTITIES", "0  ",     "POINT", "10",
              " -2.5 ", "  20",        "　7　", "1000",     "xdata  ", "10000", "x",
              " 0",     "ENDSEC",      "  0",   "EOF",      "  0",     "TRASH"}),
       Lines({"  0", "SECTION", "  2", "HEADER"}) + AreaLines("-2.5", " 7", "-2.5", " 7") +
           Lines({"  0",   "ENDSEC", "  0",  "SECTION", "  2", "ENTITIES", "  0",
                  "POINT", " 10",    "-2.5", " 20",     "7",   "1000",     "xdata",
                  "000",   "x",      "  0",  "ENDSEC",  "  0", "EOF"})},
  };
  for (const auto& c : kCases) {
    // A new scenario for each case, because an A.ORG left by the case before would stop the next
    // run.
    FixScenario run(c.drawing);
    test::RunResult r = run.Run(2);
    // Tests of refusals and failures expect this same exit code, so it only shows that the program
    // ran to the end of its keys. The files tell whether the job succeeded.
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.name << "\n" << r.err << r.screen;
    run.ExpectCorrected(c.expected, c.name);
  }
}

// Mode 1: a drawing whose HEADER declares the area (0, 0)-(420, 297), with the given entities.
std::string AreaDrawing(const std::string& entities,
                        const std::string& tail = Lines({"  0", "ENDSEC", "  0", "EOF"})) {
  // The default tail closes the ENTITIES section and the drawing. Tests pass another one to stop
  // early: an empty tail ends the drawing inside an entity, a lone ENDSEC leaves out the EOF.
  return Lines({"  0", "SECTION", "  2", "HEADER",  "  9", "$EXTMIN", " 10", "0.0",
                " 20", "0.0",     "  9", "$EXTMAX", " 10", "420.0",   " 20", "297.0",
                "  0", "ENDSEC",  "  0", "SECTION", "  2", "ENTITIES"}) +
         entities + tail;
}

// Mode 1 takes the area from the HEADER and changes the entities to fit it. With the area (0,
// 0)-(420, 297), an x of -10 and a y of 300 become " 0", while 420 lies on the border and keeps
// its text. Group 30 is not tested, so "-5 " stays, trailing blank included.
TEST(EntitiesByArea, CorrectedDrawings) {
  struct {
    // In the case of newer drawings, a whole group keeps its value from being read as a code: the
    // 99 after "-3" and the 40 after "330" are such values. "junk" is dropped alone, without a
    // value line, so the 20 after it is read as a code again.
    const char* name;
    // The strings behind these lists live as long as kCases, because they are part of its
    // initialisation. A list assigned to a case later would be left dangling.
    std::initializer_list<std::string> settings;
    // A circle is judged with its radius. Centre (100, 100) with radius 50 reaches from 50 to 150
    // and fits. The next one has no 40 group and takes over the 50, so its centre x of 10 reaches
    // to -40 and it becomes the small circle at (1, 1). With a radius of 0 it would have fitted.
    std::string drawing;
    // Angles move by one turn at most in these cases: 370 becomes 10, -30 becomes 330 and 360
    // becomes 0, but -400 only reaches -40. The numbers are written with seven digits, as
    // 123.4568, and without a zero before the point, as " .1".
    std::string expected;
  } kCases[] = {
      {"coordinates outside become 0, bounds inclusive, other groups as read",
       {},
       AreaDrawing(Lines({"  0", "LINE", "  8", "WALL", " 62", "     1", " 10", "-10", " 20", "5",
                          " 11", "420", " 21", "300", " 30", "-5 "})),
       AreaDrawing(Lines({"  0", "LINE", "  8", "WALL", " 62", "     1", " 10", " 0", " 20", "5",
                          " 11", "420", " 21", " 0", " 30", "-5 "}))},
      {"a LINE in lower case is measured",
       {},
       AreaDrawing(Lines({"  0", "line", " 10", "500", " 20", " 297.0 ", " 13", "0"})),
       AreaDrawing(Lines({"  0", "line", " 10", " 0", " 20", " 297.0 ", " 13", "0"}))},
      {"circles: inside rewritten from the three values, outside the small circle, the "
       "radius carried over",
       {},
       AreaDrawing(Lines({"  0", "CIRCLE", "  8", "C", " 62", "3", " 10", "100", " 20", "100.0",
                          " 40", "50", "  0", "CIRCLE", " 10", "10", " 20", "100"})),
       AreaDrawing(Lines({"  0", "CIRCLE", " 10", " 100", " 20", " 100", " 40", " 50", "  0",
                          "CIRCLE", " 10", " 1", " 20", " 1", " 40", " 0.1"}))},
      {"text cut to TEXTLEN bytes, never inside a double-byte character",
       {"TEXTCUT=1", "TEXTLEN=10"},
       AreaDrawing(Lines({"  0", "TEXT",
                          " 10", "1",
                          " 20", "1",
                          " 40", "2.5",
                          "  1", "ABCDEFGHIJKLMNO",
                          "  0", "TEXT",
                          "  1", "ABCDEFGHI日本",
                          "  0", "TEXT",
                          "  1", "日本語の文字",
                          "  0", "TEXT",
                          "  1", "ABCDEFGHIJ"})),
       AreaDrawing(Lines({"  0", "TEXT",       " 10", "1",    " 20", "1",         " 40", "2.5",
                          "  1", "ABCDEFGHIJ", "  0", "TEXT", "  1", "ABCDEFGHI", "  0", "TEXT",
                          "  1", "日本語の文", "  0", "TEXT", "  1", "ABCDEFGHIJ"}))},
      {"text kept whole without TEXTCUT 1",
       {"TEXTCUT=0", "TEXTLEN=10"},
       AreaDrawing(Lines({"  0", "TEXT", "  1", "ABCDEFGHIJKLMNO"})),
       AreaDrawing(Lines({"  0", "TEXT", "  1", "ABCDEFGHIJKLMNO"}))},
      {"angles of group 50 brought into the turn, single precision",
       {},
       AreaDrawing(Lines({"  0", "TEXT", " 50", "370",  "  0", "TEXT", " 50", "-30",
                          "  0", "TEXT", " 50", "45.5", "  0", "TEXT", " 50", "400.25",
                          "  0", "TEXT", " 50", "-400", "  0", "TEXT", " 50", "360",
                          "  0", "TEXT", " 50", "0.1",  "  0", "TEXT", " 50", "123.456789"})),
       AreaDrawing(Lines({"  0", "TEXT", " 50", " 10",   "  0", "TEXT", " 50", " 330",
                          "  0", "TEXT", " 50", " 45.5", "  0", "TEXT", " 50", " 40.25",
                          "  0", "TEXT", " 50", "-40",   "  0", "TEXT", " 50", " 0",
                          "  0", "TEXT", " 50", " .1",   "  0", "TEXT", " 50", " 123.4568"}))},
      {"an ARC is not measured: copied line by line, values trimmed, angles unchanged",
       {},
       AreaDrawing(Lines({"  0", "ARC", " 10 ", "-50", " 20", "  -50  ", " 40", "1000", " 50",
                          "400", " 51", "-30"})),
       AreaDrawing(Lines({"  0", "ARC", " 10 ", "-50", " 20", "-50", " 40", "1000", " 50", "400",
                          " 51", "-30"}))},
      {"groups of newer drawings kept whole; a line that is no code dropped",
       {},
       AreaDrawing(
           Lines({"  0",        "LINE",     "  5",     "2A",  "100",  "AcDbEntity", "  8", "0",
                  "100",        "AcDbLine", " 10",     "500", "junk", " 20",        "5",   "1001",
                  "APP",        "1040",     "  2.5  ", "-3",  "99",   " 11",        "1",   " 21",
                  "1",          "  0",      "CIRCLE",  "  5", "2B",   "330",        "40",  "100",
                  "AcDbCircle", " 10",      "100",     " 20", "100",  " 40",        "50"})),
       AreaDrawing(Lines({"  0",  "LINE",     "  5", "2A",   "100", "AcDbEntity", "  8",  "0",
                          "100",  "AcDbLine", " 10", " 0",   " 20", "5",          "1001", "APP",
                          "1040", "  2.5  ",  "-3",  "99",   " 11", "1",          " 21",  "1",
                          "  0",  "CIRCLE",   " 10", " 100", " 20", " 100",       " 40",  " 50"}))},
      {"outside entities: codes as read, values trimmed; the first group normalised; nothing "
       "after EOF",
       {},
       Lines({" 0 ", " SECTION ", "  2  ", "HEADER",     "  9", "$LIMMAX", " 10", "420",
              " 20", "297",       " 0",    "  ENDSEC　", "  0", "SECTION", "  2", "ENTITIES",
              "  0", "ENDSEC",    "  0",   "EOF",        "  0", "TRASH"}),
       Lines({"  0", "SECTION",  "  2  ", "HEADER", "  9",    "$LIMMAX", " 10",
              "420", " 20",      "297",   " 0",     "ENDSEC", "  0",     "SECTION",
              "  2", "ENTITIES", "  0",   "ENDSEC", "  0",    "EOF"})},
      {"a HEADER without area variables: the area (0, 0)-(0, 0)",
       {},
       Lines({"  0",    "SECTION", "  2",    "HEADER", "  9",     "$ACADVER", "  1",
              "AC1009", "  0",     "ENDSEC", "  0",    "SECTION", "  2",      "ENTITIES",
              "  0",    "POINT",   " 10",    "5",      " 20",     "0",        " 11",
              "-0.0",   "  0",     "CIRCLE", " 10",    "0",       " 20",      "0",
              " 40",    "1",       "  0",    "ENDSEC", "  0",     "EOF"}),
       Lines({"  0",    "SECTION", "  2",    "HEADER", "  9",     "$ACADVER", "  1",
              "AC1009", "  0",     "ENDSEC", "  0",    "SECTION", "  2",      "ENTITIES",
              "  0",    "POINT",   " 10",    " 0",     " 20",     "0",        " 11",
              "-0.0",   "  0",     "CIRCLE", " 10",    " 1",      " 20",      " 1",
              " 40",    " 0.1",    "  0",    "ENDSEC", "  0",     "EOF"})},
      {"a drawing without EOF ends with its last value",
       {},
       AreaDrawing(Lines({"  0", "POINT", " 10", "1", " 20", "1"}), Lines({"  0", "ENDSEC"})),
       AreaDrawing(Lines({"  0", "POINT", " 10", "1", " 20", "1"}), Lines({"  0", "ENDSEC"}))},
  };
  for (const auto& c : kCases) {
    // The output path keeps its default, C:\OUT\, which ExpectCorrected needs.
    FixScenario run(c.drawing, c.settings);
    test::RunResult r = run.Run(1);
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.name << "\n" << r.err << r.screen;
    run.ExpectCorrected(c.expected, c.name);
  }
}

// When both folders are the same, the corrected file takes the name that the backup has just
// freed. The drawing therefore has to be moved to A.ORG before the output is created, or it would
// be overwritten.
TEST(AutoFixRun, OutputIntoTheDrawingFolderReplacesTheDrawing) {
  const std::string drawing = AreaDrawing(Lines({"  0", "LINE", " 10", "-1", " 20", "1"}));
  for (int mode : {1, 2}) {
    FixScenario run(drawing, {}, "C:\\DXF\\");
    test::RunResult r = run.Run(mode);
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err << r.screen;
    EXPECT_EQ(run.Names("DXF"), (std::set<std::string>{"A.DXF", "A.ORG"})) << mode;
    EXPECT_EQ(run.s.Read("DXF/A.ORG"), drawing) << mode;
    // Both modes must change this drawing: mode 1 sets the x of -1 to 0, mode 2 rewrites the area
    // lines. Equal contents would mean that the original is still standing there.
    EXPECT_NE(run.s.Read("DXF/A.DXF"), drawing) << mode;
  }
}

// However far the job has come when it fails, the drawing must be back under its own name, without
// a backup beside it and without a partial file in the output folder.
TEST(AutoFixRun, FailuresLeaveTheDrawingAsItWas) {
  struct {
    const char* name;
    int mode;
    std::string drawing;
    std::initializer_list<std::string> settings;
    // The large free value carries the run past the check of the free space, so that the injected
    // full disk is met while the corrected file is being written.
    std::vector<std::string> options;
    const char* message;
    // The last two cases send the output into the drawing's folder. The unfinished file then has
    // the drawing's own name and must give way before the original can return.
    std::string outPath = "C:\\OUT\\";
  } kCases[] = {
      {"mode 2: no SECTION, read past the end",
       2,
       Lines({"  0", "LINE", " 10", "1", " 20", "1"}),
       {},
       {},
       "ファイルの終わりに達しました"},
      {"mode 1: the drawing ends inside an entity",
       1,
       AreaDrawing(Lines({"  0", "LINE", " 10", "5"}), ""),
       {},
       {},
       "ファイルの終わりに達しました"},
      {"mode 1: the drawing ends inside a CIRCLE",
       1,
       AreaDrawing(Lines({"  0", "CIRCLE", " 10", "5", " 20"}), ""),
       {},
       {},
       "ファイルの終わりに達しました"},
      {"mode 1: text cut with TEXTLEN 0",
       1,
       AreaDrawing(Lines({"  0", "TEXT", "  1", "ABC"})),
       {"TEXTCUT=1", "TEXTLEN=0"},
       {},
       "引数が許される範囲ではない"},
      {"mode 1: output disk full",
       1,
       AreaDrawing(Lines({"  0", "LINE", " 10", "5"})),
       {},
       {"--inject=free:C:100000000", "--inject=disk-full:C:40"},
       "データディスクが一杯です"},
      {"mode 2: output disk full",
       2,
       AreaDrawing(Lines({"  0", "LINE", " 10", "5"})),
       {},
       {"--inject=free:C:100000000", "--inject=disk-full:C:40"},
       "データディスクが一杯です"},
      {"mode 1: the corrected file stands at the drawing's own path",
       1,
       AreaDrawing(Lines({"  0", "LINE", " 10", "5"}), ""),
       {},
       {},
       "ファイルの終わりに達しました",
       "C:\\DXF\\"},
      {"mode 2: the corrected file stands at the drawing's own path",
       2,
       Lines({"  0", "LINE", " 10", "1", " 20", "1"}),
       {},
       {},
       "ファイルの終わりに達しました",
       "C:\\DXF\\"},
  };
  for (const auto& c : kCases) {
    FixScenario run(c.drawing, c.settings, c.outPath);
    run.s.options = c.options;
    test::RunResult r = run.Run(c.mode);
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.name << "\n" << r.err;
    // The message tells the failures apart and shows that the run stopped for the expected reason,
    // which the exit code can't do.
    EXPECT_TRUE(ScreenHas(r, c.message)) << c.name << "\n" << r.screen;
    run.ExpectUntouched(c.name);
  }
}

TEST(AutoFixRun, ExistingBackupStopsBeforeAnythingMoves) {
  const std::string drawing = AreaDrawing(Lines({"  0", "LINE", " 10", "5", " 20", "5"}));
  for (int mode : {1, 2}) {
    FixScenario run(drawing);
    // The constructor has already written into the DXF folder, so this only adds a file beside the
    // drawing.
    run.s.Write("DXF/A.ORG", "older backup\r\n");
    test::RunResult r = run.Run(mode);
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
    EXPECT_TRUE(ScreenHas(r, "既にファイルが存在します")) << r.screen;
    // ExpectUntouched doesn't fit here, since it demands A.DXF alone and this test wants the older
    // backup to survive. The parts are therefore checked one by one.
    EXPECT_EQ(run.Names("DXF"), (std::set<std::string>{"A.DXF", "A.ORG"})) << mode;
    EXPECT_EQ(run.s.Read("DXF/A.DXF"), drawing) << mode;
    EXPECT_EQ(run.s.Read("DXF/A.ORG"), "older backup\r\n") << mode;
    EXPECT_EQ(run.Names("OUT"), std::set<std::string>{}) << mode;
  }
}

// A drawing of exactly `size` bytes: a long comment in front of a small drawing.
std::string DrawingOfSize(size_t size) {
  const std::string body = Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "POINT", " 10", "1",
                                  " 20", "1", "  0", "ENDSEC", "  0", "EOF"});
  const std::string head = "999\r\n";
  // The 2 stands for the line end after the filler. The size must be at least that of the head,
  // this line end and the body together; below that the unsigned subtraction wraps round and the
  // string constructor throws.
  return head + std::string(size - head.size() - 2 - body.size(), 'x') + "\r\n" + body;
}

TEST(AutoFixRun, RefusedWhenTheOutputDriveLacksSpace) {
  const std::string drawing = DrawingOfSize(1000000);
  // The two tests of free space differ by a single byte, so a change in the small drawing must not
  // shift the size unnoticed.
  ASSERT_EQ(drawing.size(), 1000000u);
  FixScenario run(drawing);
  // One byte less than the drawing needs, the closest case that must still be refused.
  run.s.options = {"--inject=free:C:999999"};
  test::RunResult r = run.Run(2);
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  run.ExpectUntouched("refused");
  // The lines continue at the cursor, which the selector left behind the file's line (row 3,
  // column 51): the first line of blanks wraps into row 4. Rows from 4 on, trailing blanks off
  // (row 3 holds the file's date).
  std::vector<std::string> rows = r.ScreenLines();
  // An ASSERT, because erasing the first three rows below needs them to exist.
  ASSERT_EQ(rows.size(), 25u) << r.screen;
  rows.erase(rows.begin(), rows.begin() + 3);
  // On a row of blanks find_last_not_of returns npos, and adding 1 wraps to 0, so the whole row is
  // erased.
  for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  std::vector<std::string> expected;
  for (std::string_view row :
       {"", "ファイルの容量：  1,000,000", "ディスク空容量：    999,999", "",
        "出力先ディスクの空き容量が足りません。", "", "何かキーを押して下さい。"}) {
    expected.push_back(ToUtf8(row));
  }
  // Seven rows are filled so far; padding to 18 puts the next two texts on screen rows 22 and 23.
  // The later padding to 22 adds the last two blank rows, so the comparison also fails on stray
  // text anywhere below row 3.
  expected.resize(18);
  expected.push_back(ToUtf8("現在のディレクトリー = C:\\DXF\\"));
  expected.push_back(ToUtf8(" 自動修正するＤＸＦファイルを指定して下さい。"));
  expected.resize(22);
  EXPECT_EQ(rows, expected) << r.screen;

  // After the key the main menu comes back.
  r = run.Run(2, "ENTER");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_TRUE(ScreenHas(r, "ファイルの自動修正")) << r.screen;
  run.ExpectUntouched("refused, then a key");
}

TEST(AutoFixRun, EqualFreeSpacePasses) {
  const std::string drawing = DrawingOfSize(1000000);
  FixScenario run(drawing);
  // Free space equal to the size of the drawing is enough: the check refuses only when there is
  // less, although the corrected file may come out longer than the drawing.
  run.s.options = {"--inject=free:C:1000000"};
  test::RunResult r = run.Run(2);
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  EXPECT_FALSE(ScreenHas(r, "出力先ディスクの空き容量が足りません。")) << r.screen;
  // The absent message alone would also fit a run that stopped for another reason, so the finished
  // files are checked too.
  EXPECT_TRUE(run.s.Exists("OUT/A.DXF"));
  EXPECT_EQ(run.s.Read("DXF/A.ORG"), drawing);
}

// Mode 1 has no area to compare with when the HEADER is missing, so it warns and stops, while mode
// 2 would insert a HEADER. Compare the case with an empty area, where the HEADER exists but
// declares none.
TEST(AutoFixRun, NoHeaderInModeOneShowsTheWarningAndMovesNothing) {
  FixScenario run(Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "ENDSEC", "  0", "EOF"}));
  test::RunResult r = run.Run(1);
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  std::vector<std::string> rows = r.ScreenLines();
  for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  // Stands before the fixed row numbers are used; these count from 0, so rows[4] is the fifth row
  // of the screen.
  ASSERT_EQ(rows.size(), 25u) << r.screen;
  EXPECT_EQ(rows[4], ToUtf8("    【警告】"));
  EXPECT_EQ(rows[6], ToUtf8("       この図面にはヘッダーセクションが存在しないので、"));
  EXPECT_EQ(rows[7], ToUtf8("     この処理は実行できません。"));
  EXPECT_EQ(rows[9], ToUtf8("     何かキーを押して下さい。"));
  // The text of the data check is still on the screen, which shows that the warning comes out of
  // that check.
  EXPECT_EQ(rows[22], ToUtf8(" データのチェック中・・・"));
  run.ExpectUntouched("no header");
}

TEST(AutoFixRun, CancellingMovesNothing) {
  const std::string drawing = AreaDrawing(Lines({"  0", "LINE", " 10", "5", " 20", "5"}));
  struct {
    const char* name;
    std::string keys;
  } kCases[] = {
      {"mode 1, selector cancelled", "3 ENTER 1 ENTER ESC"},
      {"mode 2, selector cancelled", "3 ENTER 2 ENTER ESC"},
      {"mode 2, ESC during the data check", "3 ENTER 2 ENTER DOWN DOWN ENTER +ESC"},
      {"end item of the auto-fix menu", "3 ENTER 9 ENTER"},
  };
  for (const auto& c : kCases) {
    FixScenario run(drawing);
    // Goes past FixScenario::Run, which would always choose the drawing; these key sequences leave
    // the job at different points on the way.
    test::RunResult r = run.s.Run(c.keys);
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.name << "\n" << r.err;
    EXPECT_TRUE(ScreenHas(r, "ファイルの自動修正")) << c.name << "\n" << r.screen;
    run.ExpectUntouched(c.name);
  }
}

TEST(AutoFixRun, EveryCorpusDrawingThroughBothModes) {
  for (const fs::path& path : test::CorpusDrawings()) {
    const std::string drawing = test::ReadFile(path);
    for (int mode : {1, 2}) {
      // Adds the drawing and the mode to each failure reported inside the loop, since the checks
      // themselves name neither.
      SCOPED_TRACE(path.filename().string() + " mode " + std::to_string(mode));
      FixScenario run(drawing);
      test::RunResult r = run.Run(mode);
      ASSERT_EQ(r.exitCode, kExitScriptUsedUp) << r.err << r.screen;
      // The backup is the sign of a corrected drawing, because a failed run has to take it back.
      // Either outcome is accepted, but nothing in between: a backup without an output file, or an
      // output file without a backup, fails.
      if (run.s.Exists("DXF/A.ORG")) {
        EXPECT_EQ(run.s.Read("DXF/A.ORG"), drawing);
        EXPECT_TRUE(run.s.Exists("OUT/A.DXF"));
        EXPECT_FALSE(run.s.Exists("DXF/A.DXF"));
      } else {
        // The warning of mode 1 or a failure: the drawing as it was.
        run.ExpectUntouched("not corrected");
      }
    }
  }
}

}  // namespace
}  // namespace mz
