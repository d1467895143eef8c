// Bounds through the headless binary: a line beyond 1 MiB is error 14 in every job and leaves
// the drawing as it was; a drawing of millions of tiny entities streams through every job in
// the memory a small one takes, and so does a text of a megabyte; a glyph font that is a FIFO
// or damaged gives boxes at once and a note; nothing outside the mapped drive root is listed,
// read or written, whether reached by "..", by a link or by a host path in the settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "glyphs/glyph_font.hpp"
#include "platform/exit_codes.hpp"
#include "tests/hardening/child_run.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::ToUtf8;

using test::Lines;

std::vector<std::string> Trimmed(const test::RunResult& r) {
  std::vector<std::string> rows = r.ScreenLines();
  for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  return rows;
}

bool ShowsError(const test::RunResult& r, std::string_view sjisMessage) {
  std::vector<std::string> rows = Trimmed(r);
  const std::string message = ToUtf8(" " + std::string(sjisMessage) + "。");
  for (size_t i = 0; i + 2 < rows.size(); ++i) {
    if (rows[i] == message && rows[i + 2].starts_with(ToUtf8("何かキーを押して下さい。"))) {
      return true;
    }
  }
  return false;
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

const std::vector<std::string> kSettings = {"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A3",
                                            "OUTPATH=C:\\OUT\\", "PRINTER=NEC"};

struct Job {
  const char* name;
  const char* keys;
};
// Each job on the first drawing of C:\DXF\ (selector lines: drive C:, parent, the drawing).
const Job kJobs[] = {
    {"hard copy", "1 ENTER DOWN DOWN ENTER"},
    {"header report", "2 ENTER DOWN DOWN ENTER"},
    {"correction mode 1", "3 ENTER 1 ENTER DOWN DOWN ENTER"},
    {"correction mode 2", "3 ENTER 2 ENTER DOWN DOWN ENTER"},
};

TEST(LineBounds, ALineBeyondOneMebibyteIsErrorFourteenInEveryJob) {
  // The long line stands inside the header, which every job reads.
  const std::string head = Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1"});
  const std::string rest =
      Lines({"  9",     "$EXTMIN", " 10",      "0.0", " 20",  "0.0",    "  0", "ENDSEC", "  0",
             "SECTION", "  2",     "ENTITIES", "  0", "LINE", " 10",    "1",   " 20",    "1",
             " 11",     "2",       " 21",      "2",   "  0",  "ENDSEC", "  0", "EOF"});
  const std::string beyond((size_t{1} << 20) + 1, 'x');
  struct {
    const char* name;
    std::string drawing;
  } kDrawings[] = {
      {"value line of 1 MiB + 1", head + beyond + "\r\n" + rest},
      {"a last line of 1 MiB + 1 without line end", head + beyond},
      {"a line of 1 MiB + 1 ending in a lone LF", head + beyond + "\n" + rest},
      {"a first line of 3 MiB", std::string(size_t{3} << 20, '0') + "\r\n" + head + "A\r\n" + rest},
  };
  for (const auto& d : kDrawings) {
    for (const Job& job : kJobs) {
      const std::string name = std::string(d.name) + ", " + job.name;
      test::Scenario s;
      s.WriteSettings(kSettings);
      s.Write("DXF/A.DXF", d.drawing);
      fs::create_directories(s.dir() / "OUT");
      s.options = {"--printer=" + (s.dir() / "printer.bin").string()};
      test::RunResult r = s.Run(job.keys);
      EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << name << "\n" << r.err;
      EXPECT_TRUE(ShowsError(r, "文字領域が足りません")) << name << "\n" << r.screen;
      EXPECT_EQ(Names(s.dir() / "DXF"), std::set<std::string>{"A.DXF"}) << name;
      EXPECT_TRUE(s.Read("DXF/A.DXF") == d.drawing) << name;
      for (const std::string& n : Names(s.dir() / "OUT")) {
        EXPECT_EQ(n, "A.HED") << name << ": only the header report leaves its report";
      }
    }
  }
}

// A line of exactly 1 MiB is still read.
TEST(LineBounds, ALineOfExactlyOneMebibyteIsRead) {
  test::Scenario s;
  s.WriteSettings(kSettings);
  const std::string drawing = Lines({"999"}) + std::string(size_t{1} << 20, 'x') + "\r\n" +
                              Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN", " 10",
                                     "1.5", " 20", "2.5", "  0", "ENDSEC", "  0", "EOF"});
  s.Write("DXF/A.DXF", drawing);
  fs::create_directories(s.dir() / "OUT");
  test::RunResult r = s.Run("2 ENTER DOWN DOWN ENTER");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  std::vector<std::string> rows = Trimmed(r);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[22], ToUtf8(" 何かキーを押して下さい。")) << r.screen;
  EXPECT_NE(s.Read("OUT/A.HED").find("図形範囲の左下Ｘ座標 : 1.5"), std::string::npos);
}

// A drawing of `count` POINT entities inside a small frame of header and entities.
std::string TinyEntities(int count) {
  std::string d = Lines({"  0", "SECTION", "  2", "HEADER",  "  9", "$EXTMIN", " 10", "0",
                         " 20", "0",       "  9", "$EXTMAX", " 10", "1000",    " 20", "1000",
                         "  0", "ENDSEC",  "  0", "SECTION", "  2", "ENTITIES"});
  const std::string point = Lines({"  0", "POINT", " 10", "1", " 20", "2"});
  const std::string line = Lines({"  0", "LINE", " 10", "1", " 20", "2", " 11", "3", " 21", "4"});
  d.reserve(d.size() + static_cast<size_t>(count) * point.size() + 64);
  for (int i = 0; i < count; ++i) d += i % 64 ? point : line;
  return d + Lines({"  0", "ENDSEC", "  0", "EOF"});
}

TEST(StreamBounds, MillionsOfTinyEntitiesTakeTheMemoryOfAFew) {
  struct Measure {
    long maxRssKiB = 0;
    int exitCode = -1;
  };
  auto measure = [](const std::string& drawing, const Job& job) {
    test::TempDir dir;
    test::WriteFile(dir.path() / "MIZARO.SET",
                    "DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\n"
                    "PAPER=A3\r\nOUTPATH=C:\\OUT\\\r\nPRINTER=NEC\r\n");
    test::WriteFile(dir.path() / "DXF" / "A.DXF", drawing);
    fs::create_directories(dir.path() / "OUT");
    // Under AddressSanitizer freed blocks would stay resident in its quarantine.
    test::ChildResult r = test::RunWatched(dir.path(), job.keys, {"--printer=/dev/null"}, 1.0, 600,
                                           {"ASAN_OPTIONS=quarantine_size_mb=0"});
    return Measure{r.maxRssKiB, r.exitCode};
  };
  const std::string small = TinyEntities(100);
  const std::string large = TinyEntities(2000000);
  ASSERT_GT(large.size(), size_t{52} << 20);
  for (const Job& job : kJobs) {
    Measure a = measure(small, job);
    Measure b = measure(large, job);
    EXPECT_EQ(a.exitCode, kExitScriptUsedUp) << job.name;
    EXPECT_EQ(b.exitCode, kExitScriptUsedUp) << job.name;
    // The drawing is 54 MiB; a job that held it would stand above that. The bound is absolute
    // (the sanitizer build runs in about 35 MiB, most of it its own instrumented code and data,
    // a plain one in 12) because the samples are taken from outside every millisecond and a
    // loaded machine can miss a short run's peak.
    EXPECT_LT(b.maxRssKiB, 48 * 1024)
        << job.name << ": " << a.maxRssKiB << " KiB for 100 entities, " << b.maxRssKiB
        << " KiB for two million";
    std::printf("%s: peak RSS %ld KiB with 100 entities, %ld KiB with 2,000,000\n", job.name,
                a.maxRssKiB, b.maxRssKiB);
  }
}

// A drawing of a frame and one long text of ENTITIES=ALL: `text` repeated to `bytes` bytes, as
// an MTEXT in 250-byte group-3 pieces (box width, attachment) or as a TEXT centred on its
// second point.
struct LongText {
  const char* name;
  const char* unit;
  bool mtext;
  const char* boxWidth;
  int attachment;
};

std::string LongTextDrawing(const LongText& t, size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += t.unit;
  text.resize(bytes);
  std::string d = Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "LINE", "  8", "0", " 10", "0",
                         " 20", "0", " 11", "400", " 21", "280"});
  if (t.mtext) {
    d += Lines({"  0", "MTEXT", "  8", "0", " 10", "10", " 20", "270", " 40", "2.5", " 41",
                t.boxWidth, " 71", std::to_string(t.attachment)});
    size_t at = 0;
    for (; text.size() - at > 250; at += 250) d += Lines({"  3", text.substr(at, 250)});
    d += Lines({"  1", text.substr(at)});
  } else {
    d += Lines({"  0", "TEXT", "  8", "0", " 10", "10", " 20", "140", " 11", "200", " 21", "140",
                " 40", "2.5", " 72", "1", "  1", text});
  }
  return d + Lines({"  0", "ENDSEC", "  0", "EOF"});
}

// ENTITIES=ALL lays a text out line by line, each sent as it comes: a text of a megabyte takes
// the memory of a short one (it took 570 bytes a byte of text), whatever its shape.
TEST(TextBounds, ALongTextTakesTheMemoryOfAShortOne) {
  const LongText kTexts[] = {
      {"MTEXT words wrapping at the box width", "ABCDEFGHIJ ", true, "100", 1},
      {"MTEXT of a box width of 1e-300, a word a line", "ABCDEFGHIJ ", true, "1e-300", 1},
      {"MTEXT of paragraph breaks", "\\P", true, "100", 5},
      {"MTEXT of one underlined line standing on its point", "\\LABCDEFGHIJ ", true, "0", 9},
      {"TEXT centred on its second point", "ABCDEFGHIJ ", false, "0", 0},
  };
  for (const LongText& t : kTexts) {
    long peak[2] = {0, 0};
    for (int large = 0; large < 2; ++large) {
      test::TempDir dir;
      test::WriteFile(dir.path() / "MIZARO.SET",
                      "DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\n"
                      "PRINTER=NEC\r\nENTITIES=ALL\r\n");
      test::WriteFile(dir.path() / "DXF" / "A.DXF", LongTextDrawing(t, large ? 1'000'000 : 10'000));
      test::ChildResult r =
          test::RunWatched(dir.path(), "1 ENTER DOWN DOWN ENTER", {"--printer=/dev/null"}, 0.01,
                           600, {"ASAN_OPTIONS=quarantine_size_mb=0"});
      EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << t.name << "\n" << r.err;
      EXPECT_NE(test::ReadFile(dir.path() / ".screen.txt")
                    .find(ToUtf8("終了しました。何かキーを押して下さい。")),
                std::string::npos)
          << t.name;
      peak[large] = r.maxRssKiB;
    }
    // An absolute bound, as above: the sanitizer build takes about 35 MiB for the megabyte.
    EXPECT_LT(peak[1], 64 * 1024) << t.name << ": " << peak[0] << " KiB for 10 KB, " << peak[1]
                                  << " KiB for 1 MB";
    std::printf("%s: peak RSS %ld KiB for 10 KB, %ld KiB for 1 MB\n", t.name, peak[0], peak[1]);
  }
}

// The glyph font is opened only when it is a regular file, without waiting: a FIFO named as
// the font (which no process writes) leaves every character a box at once, and a font whose
// glyph tables are garbage draws its characters as boxes too; the note at the end says why.
TEST(FontBounds, AFontThatIsNoneOrDamagedGivesBoxesAndSaysSo) {
  test::TempDir fonts;
  const std::string fifo = (fonts.path() / "fifo.ttf").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string damaged = (fonts.path() / "damaged.ttf").string();
  test::WriteFile(damaged, test::DamagedFont(glyphs::DefaultFontPath(), "loca", '\xFF'));
  const std::string boxes = "mizaro: hard copy of C:\\DXF\\A.DXF: 2 characters drawn as boxes: ";
  const struct {
    std::string font;
    std::string note;
  } kCases[] = {
      {fifo, boxes + fifo + ": not a regular file\n"},
      {fonts.path().string(), boxes + fonts.path().string() + ": not a regular file\n"},
      {damaged, boxes + "the glyph font " + damaged +
                    " has no usable glyph for them (the glyphs of 2 characters are empty or "
                    "cannot be read: the file may be damaged)\n"},
  };
  for (const auto& c : kCases) {
    test::TempDir dir;
    test::WriteFile(dir.path() / "MIZARO.SET",
                    "DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\n"
                    "PRINTER=NEC\r\nENTITIES=ALL\r\n");
    test::WriteFile(dir.path() / "DXF" / "A.DXF",
                    Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "TEXT", " 10", "0", " 20",
                           "0", " 40", "10", "  1", "AB", "  0", "ENDSEC", "  0", "EOF"}));
    test::ChildResult r =
        test::RunWatched(dir.path(), "1 ENTER DOWN DOWN ENTER", {"--printer=/dev/null"}, 0.1, 60,
                         {std::string(glyphs::kFontVariable) + "=" + c.font});
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.font << "\n" << r.err;
    EXPECT_EQ(r.err, c.note) << c.font;
  }
}

// Drive C: is the folder "c" of the scenario; beside it "secret" holds a drawing and a file
// that no path of the program may reach. Links inside C: lead there and to /etc.
class OutsideRun {
 public:
  OutsideRun() {
    fs::create_directories(c() / "DXF");
    fs::create_directories(c() / "OUT");
    fs::create_directories(secret());
    test::WriteFile(secret() / "SECRET.DXF",
                    Lines({"  0", "SECTION", "  2", "HEADER", "  0", "ENDSEC", "  0", "EOF"}));
    test::WriteFile(c() / "DXF" / "A.DXF",
                    Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN", " 10", "1", " 20",
                           "2", "  0", "ENDSEC", "  0", "EOF"}));
    fs::create_directory_symlink("../secret", c() / "LINK");
    fs::create_symlink("../../secret/SECRET.DXF", c() / "DXF" / "L.DXF");
    fs::create_directory_symlink("/etc", c() / "ETC");
    s.options = {"--drive=C:" + c().string()};
  }
  fs::path c() const { return s.dir() / "c"; }
  fs::path secret() const { return s.dir() / "secret"; }
  test::RunResult Run(const std::string& drawingPath, const std::string& outPath,
                      const std::string& keys, const std::string& file = "*.DXF") {
    s.WriteSettings({"DXFPATH=" + drawingPath, "DXFFILE=" + file, "PAPER=A3", "OUTPATH=" + outPath,
                     "PRINTER=NUL"});
    return s.Run(keys);
  }
  // Nothing was written outside C: but what the case allows beside MIZARO.SET.
  void ExpectNothingOutside(const std::string& context, std::set<std::string> allowed = {}) {
    EXPECT_EQ(Names(secret()), std::set<std::string>{"SECRET.DXF"}) << context;
    allowed.insert({"MIZARO.SET", "c", "secret", ".run"});
    EXPECT_EQ(Names(s.dir()), allowed) << context;
  }

  test::Scenario s;
};

TEST(PathBounds, TheSelectorNeverLeavesTheDrive) {
  struct {
    const char* name;
    const char* drawingPath;
    const char* file;
    std::vector<std::string> rows;  // the rows the selector shows, from row 1
  } kCases[] = {
      {"up beyond the root",
       "C:\\..\\..\\",
       "*.DXF",
       {"<< C: >>            ドライブ", "<DXF         >      ディレクトリー",
        "<OUT         >      ディレクトリー"}},
      {"links are not listed",
       "C:\\DXF\\",
       "*.*",
       {"<< C: >>            ドライブ", "<親          >      ディレクトリー",
        "A                26/12/21"}},
  };
  for (const auto& c : kCases) {
    OutsideRun run;
    test::RunResult r = run.Run(c.drawingPath, "C:\\OUT\\", "2 ENTER", c.file);
    std::vector<std::string> rows = Trimmed(r);
    ASSERT_EQ(rows.size(), 25u) << c.name;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      std::string row = rows[i];
      // The date column is today's.
      if (c.rows[i].starts_with("A ")) row = row.substr(0, 17);
      std::string expected = c.rows[i].starts_with("A ") ? c.rows[i].substr(0, 17) : c.rows[i];
      EXPECT_EQ(row, ToUtf8(expected)) << c.name << "\n" << r.screen;
    }
    EXPECT_EQ(rows[c.rows.size()], "") << c.name << "\n" << r.screen;
    run.ExpectNothingOutside(c.name);
  }
}

TEST(PathBounds, NothingOutsideTheDriveIsReadOrWritten) {
  struct {
    const char* name;
    std::string drawingPath;
    std::string outPath;
    const char* keys;
    const char* message;           // the error shown, or nullptr when the job runs
    std::set<std::string> cFiles;  // names in C:\ afterwards besides DXF, OUT and the links
  } kCases[] = {
      {"drawings through a link",
       "C:\\LINK\\",
       "C:\\OUT\\",
       "2 ENTER",
       "ファイルが見つかりません",
       {}},
      {"drawings in /etc through a link",
       "C:\\ETC\\",
       "C:\\OUT\\",
       "2 ENTER",
       "ファイルが見つかりません",
       {}},
      {"report through a link",
       "C:\\DXF\\",
       "C:\\LINK\\",
       "2 ENTER",
       "ファイルが見つかりません",
       {}},
      {"correction through a link",
       "C:\\DXF\\",
       "C:\\LINK\\",
       "3 ENTER 2 ENTER",
       "ファイルが見つかりません",
       {}},
      {"report up beyond the root",
       "C:\\DXF\\",
       "C:\\..\\..\\",
       "2 ENTER DOWN DOWN ENTER",
       nullptr,
       {"A.HED"}},
      {"correction up beyond the root",
       "C:\\DXF\\",
       "C:\\OUT\\..\\..\\..\\",
       "3 ENTER 2 ENTER DOWN DOWN ENTER",
       nullptr,
       {"A.DXF"}},
  };
  for (auto& c : kCases) {
    OutsideRun run;
    test::RunResult r = run.Run(c.drawingPath, c.outPath, c.keys);
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.name << "\n" << r.err;
    if (c.message) {
      EXPECT_TRUE(ShowsError(r, c.message)) << c.name << "\n" << r.screen;
    }
    run.ExpectNothingOutside(c.name);
    std::set<std::string> expected = c.cFiles;
    expected.insert({"DXF", "OUT", "LINK", "ETC"});
    EXPECT_EQ(Names(run.c()), expected) << c.name;
  }
}

// A host path in the settings is no path of the drive: nothing is written there.
TEST(PathBounds, HostPathsInTheSettingsReachNothing) {
  OutsideRun run;
  const std::string host = run.secret().string() + "/";
  for (const char* keys : {"2 ENTER", "3 ENTER 1 ENTER", "1 ENTER"}) {
    test::RunResult r = run.Run("C:\\DXF\\", host, keys);
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << keys << "\n" << r.err;
    run.ExpectNothingOutside(keys);
    r = run.Run(host, "C:\\OUT\\", keys);
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << keys << "\n" << r.err;
    EXPECT_EQ(r.screen.find("SECRET"), std::string::npos) << r.screen;
    run.ExpectNothingOutside(keys);
  }
}

// Drawings whose extension is "ORG": the backup name is the drawing's own, and the correction
// stops before anything moves, whichever the output folder.
TEST(PathBounds, ADrawingNamedLikeItsBackupIsNeverLost) {
  const std::string drawing =
      Lines({"  0", "SECTION", "  2", "HEADER",  "  9", "$EXTMIN",  " 10", "1",      " 20", "2",
             "  0", "ENDSEC",  "  0", "SECTION", "  2", "ENTITIES", "  0", "LINE",   " 10", "5",
             " 20", "5",       " 11", "6",       " 21", "6",        "  0", "ENDSEC", "  0", "EOF"});
  for (const char* outPath : {"C:\\OUT\\", "C:\\DXF\\"}) {
    for (int mode : {1, 2}) {
      const std::string name = std::string(outPath) + " mode " + std::to_string(mode);
      test::Scenario s;
      s.WriteSettings({"DXFPATH=C:\\DXF\\", "DXFFILE=*.ORG", "PAPER=A3",
                       "OUTPATH=" + std::string(outPath), "PRINTER=NUL"});
      s.Write("DXF/A.ORG", drawing);
      fs::create_directories(s.dir() / "OUT");
      test::RunResult r = s.Run("3 ENTER " + std::to_string(mode) + " ENTER DOWN DOWN ENTER");
      EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << name << "\n" << r.err;
      EXPECT_TRUE(ShowsError(r, "既にファイルが存在します")) << name << "\n" << r.screen;
      EXPECT_EQ(Names(s.dir() / "DXF"), std::set<std::string>{"A.ORG"}) << name;
      EXPECT_EQ(s.Read("DXF/A.ORG"), drawing) << name;
      EXPECT_EQ(Names(s.dir() / "OUT"), std::set<std::string>{}) << name;
    }
  }
}

}  // namespace
}  // namespace mz
