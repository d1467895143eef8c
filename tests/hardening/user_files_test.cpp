// Host folders as users have them (long names, lower case, case twins, Shift JIS bytes, names
// of neither form) through the headless binary: every file of the folders, by name and bytes,
// before and after a correction, a report, a kill at any step of a correction and the next
// job's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exit_codes.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {

namespace fs = std::filesystem;
using test::Lines;
using test::ToUtf8;

// Every entry of a folder, hidden ones too: host name -> bytes.
using Folder = std::map<std::string, std::string>;

Folder Snapshot(const fs::path& dir) {
  Folder files;
  for (const auto& e : fs::directory_iterator(dir)) {
    files[e.path().filename().native()] = test::ReadFile(e.path());
  }
  return files;
}

// Host names shown readably in failures (Shift JIS bytes and bytes of neither form in hex).
std::string Describe(const Folder& folder) {
  std::string out;
  for (const auto& [name, bytes] : folder) {
    std::string shown;
    for (unsigned char c : name) {
      if (c >= 0x20 && c < 0x7F) {
        shown += static_cast<char>(c);
      } else {
        shown += "\\x" + test::Hex(std::string(1, static_cast<char>(c)));
      }
    }
    out += "  " + shown + " (" + std::to_string(bytes.size()) + " bytes)\n";
  }
  return out;
}

// Drawing number n: a header and one LINE starting at x = n, partly outside the area.
std::string Drawing(int n) {
  return Lines({"  0", "SECTION", "  2", "HEADER",          "  9", "$EXTMIN",  " 10", "0",
                " 20", "0",       "  9", "$EXTMAX",         " 10", "100",      " 20", "100",
                "  0", "ENDSEC",  "  0", "SECTION",         "  2", "ENTITIES", "  0", "LINE",
                "  8", "0",       " 10", std::to_string(n), " 20", "5",        " 11", "500",
                " 21", "6",       "  0", "ENDSEC",          "  0", "EOF"});
}

void WriteSettings(const test::Scenario& s, std::string_view drawingFile,
                   std::string_view outPath) {
  s.WriteSettings({"DXFPATH=C:\\DXF\\", "DXFFILE=" + std::string(drawingFile), "PAPER=A3",
                   "OUTPATH=" + std::string(outPath), "PRINTER=NUL"});
}

// The corrected drawing of Drawing(n) in the mode, from a folder holding only it.
std::string Corrected(int n, int mode) {
  test::Scenario s;
  WriteSettings(s, "*.DXF", "C:\\OUT\\");
  s.Write("DXF/A.DXF", Drawing(n));
  fs::create_directories(s.dir() / "OUT");
  test::RunResult r = s.Run("3 ENTER " + std::to_string(mode) + " ENTER DOWN DOWN ENTER");
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  return s.Read("OUT/A.DXF");
}

// The selector's line of the n-th drawing (1-based) of C:\DXF\: below the drive and the parent.
std::string Choose(int n) {
  std::string keys;
  for (int i = 0; i < n + 1; ++i) keys += " DOWN";
  return keys + " ENTER";
}

bool ShowsError(const test::RunResult& r, std::string_view sjisMessage) {
  return r.screen.find(ToUtf8(" " + std::string(sjisMessage) + "。")) != std::string::npos;
}

struct HostFile {
  std::string name;
  int drawing = 0;  // holds Drawing(drawing)
};

// A correction of one drawing among others: afterwards the folders hold exactly the expected
// files; "=n" stands for Drawing(n) as it was, "*n" for its corrected form.
TEST(UserFiles, ACorrectionTouchesOnlyItsOwnDrawing) {
  const std::string kSjis = "\x90\x7D\x96\xCA.DXF";  // 図面.DXF in Shift JIS bytes
  struct {
    const char* what;
    std::vector<HostFile> files;
    int pick;  // in the selector
    int mode;
    std::string outPath;
    std::vector<std::string> options;
    Folder drawings;  // C:\DXF\ afterwards
    Folder out;       // C:\OUT\ afterwards
  } kCases[] = {
      {"the first of two long names, mode 2",
       {{"LongName1.dxf", 1}, {"LongName2.dxf", 2}},
       1,
       2,
       "C:\\DXF\\",
       {},
       {{"LongName1.ORG", "=1"}, {"LongName1.dxf", "*1"}, {"LongName2.dxf", "=2"}},
       {}},
      {"the first of two long names, mode 1",
       {{"LongName1.dxf", 1}, {"LongName2.dxf", 2}},
       1,
       1,
       "C:\\DXF\\",
       {},
       {{"LongName1.ORG", "=1"}, {"LongName1.dxf", "*1"}, {"LongName2.dxf", "=2"}},
       {}},
      {"the first of two long names, the disk full",
       {{"LongName1.dxf", 1}, {"LongName2.dxf", 2}},
       1,
       2,
       "C:\\DXF\\",
       {"--inject=free:C:100000000", "--inject=disk-full:C:100"},
       {{"LongName1.dxf", "=1"}, {"LongName2.dxf", "=2"}},
       {}},
      {"the second of two long names into another folder",
       {{"LongName1.dxf", 1}, {"LongName2.dxf", 2}},
       2,
       2,
       "C:\\OUT\\",
       {},
       {{"LongName1.dxf", "=1"}, {"LongName2.ORG", "=2"}},
       {{"LONGNA~2.DXF", "*2"}}},
      {"the upper-case twin",
       {{"T.DXF", 1}, {"t.dxf", 2}},
       1,
       2,
       "C:\\DXF\\",
       {},
       {{"T.DXF", "*1"}, {"T.ORG", "=1"}, {"t.dxf", "=2"}},
       {}},
      {"the lower-case twin",
       {{"T.DXF", 1}, {"t.dxf", 2}},
       2,
       1,
       "C:\\DXF\\",
       {},
       {{"T.DXF", "=1"}, {"t.ORG", "=2"}, {"t.dxf", "*2"}},
       {}},
      {"a name with a blank",
       {{"Floor Plan.dxf", 1}},
       1,
       2,
       "C:\\DXF\\",
       {},
       {{"Floor Plan.ORG", "=1"}, {"Floor Plan.dxf", "*1"}},
       {}},
      {"a name with a blank, the disk full",
       {{"Floor Plan.dxf", 1}},
       1,
       2,
       "C:\\DXF\\",
       {"--inject=free:C:100000000", "--inject=disk-full:C:100"},
       {{"Floor Plan.dxf", "=1"}},
       {}},
      {"Shift JIS bytes beside a UTF-8 name",
       {{kSjis, 1}, {ToUtf8("表.DXF"), 2}},
       1,
       2,
       "C:\\DXF\\",
       {},
       {{"\x90\x7D\x96\xCA.ORG", "=1"}, {kSjis, "*1"}, {ToUtf8("表.DXF"), "=2"}},
       {}},
      {"bytes of neither form",
       {{"\xFF\xFE.dxf", 1}, {"a.dxf", 2}},
       2,
       1,
       "C:\\DXF\\",
       {},
       {{"\xFF\xFE.ORG", "=1"}, {"\xFF\xFE.dxf", "*1"}, {"a.dxf", "=2"}},
       {}},
  };
  std::map<std::pair<int, int>, std::string> corrected;
  for (const auto& c : kCases) {
    test::Scenario s;
    WriteSettings(s, "*.DXF", c.outPath);
    fs::create_directories(s.dir() / "OUT");
    for (const HostFile& f : c.files) s.Write("DXF/" + f.name, Drawing(f.drawing));
    s.options = c.options;
    test::RunResult r = s.Run("3 ENTER " + std::to_string(c.mode) + " ENTER" + Choose(c.pick));
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.what << "\n" << r.err;
    const auto expand = [&](const Folder& f) {
      Folder bytes;
      for (const auto& [name, what] : f) {
        const int n = what[1] - '0';
        if (what[0] == '=') {
          bytes[name] = Drawing(n);
        } else {
          auto key = std::make_pair(n, c.mode);
          if (!corrected.count(key)) corrected[key] = Corrected(n, c.mode);
          bytes[name] = corrected[key];
        }
      }
      return bytes;
    };
    const Folder drawings = Snapshot(s.dir() / "DXF");
    EXPECT_TRUE(drawings == expand(c.drawings)) << c.what << ":\n"
                                                << Describe(drawings) << r.screen;
    const Folder out = Snapshot(s.dir() / "OUT");
    EXPECT_TRUE(out == expand(c.out)) << c.what << ":\n" << Describe(out);
  }
}

// The drawing the report reads is never its output, by whatever name the output is reached:
// error 55 ("already open") through the error handler, and the drawing stays as it was.
TEST(UserFiles, AReportNeverReplacesTheDrawingItReads) {
  const std::string drawing = Drawing(1);
  struct {
    const char* what;
    std::string host;
    std::string outPath;
  } kCases[] = {
      {"the same name", "T.HED", "C:\\DXF\\"},
      {"in lower case", "t.hed", "C:\\DXF\\"},
      {"through an alias", "Long Report.hed", "C:\\DXF\\"},
      {"through another spelling of the folder", "T.HED", "c:\\dxf\\..\\DXF\\.\\"},
  };
  for (const auto& c : kCases) {
    test::Scenario s;
    WriteSettings(s, "*.HED", c.outPath);
    s.Write("DXF/" + c.host, drawing);
    test::RunResult r = s.Run("2 ENTER" + Choose(1));
    EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << c.what << "\n" << r.err;
    EXPECT_TRUE(ShowsError(r, "既にOPENされています")) << c.what << "\n" << r.screen;
    EXPECT_TRUE(Snapshot(s.dir() / "DXF") == (Folder{{c.host, drawing}})) << c.what;
  }
}

// A printer file that is the drawing itself (directly, or through a link) is refused before
// a byte is sent, for the program's own reading and for ENTITIES=ALL.
TEST(UserFiles, AHardCopyNeverPrintsIntoTheDrawingItReads) {
  const std::string drawing = Drawing(1);
  for (const char* entities : {"", "ALL"}) {
    for (bool viaLink : {false, true}) {
      test::Scenario s;
      s.WriteSettings({"DXFPATH=C:\\DXF\\", "DXFFILE=*.DXF", "PAPER=A3", "OUTPATH=C:\\DXF\\",
                       "PRINTER=NEC", std::string("ENTITIES=") + entities});
      s.Write("DXF/Plan.dxf", drawing);
      fs::path printer = s.dir() / "DXF" / "Plan.dxf";
      if (viaLink) {
        printer = s.dir() / "printer.prn";
        fs::create_symlink(s.dir() / "DXF" / "Plan.dxf", printer);
      }
      s.options.push_back("--printer=" + printer.string());
      test::RunResult r = s.Run("1 ENTER" + Choose(1));
      SCOPED_TRACE(std::string(entities) + (viaLink ? " through a link" : ""));
      EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
      EXPECT_TRUE(ShowsError(r, "既にOPENされています")) << r.screen;
      EXPECT_EQ(s.Read("DXF/Plan.dxf"), drawing);
    }
  }
}

// Drawings of old disks keep Shift JIS names, others bytes of neither form: both are listed,
// and a report written beside them keeps their byte form.
TEST(UserFiles, ShiftJisAndUndecodableNamesAreListedAndReported) {
  test::Scenario s;
  WriteSettings(s, "*.DXF", "C:\\DXF\\");
  s.Write("DXF/\x90\x7D\x96\xCA.DXF", Drawing(1));
  s.Write("DXF/\xFF\xFE.dxf", Drawing(2));
  test::RunResult r = s.Run("2 ENTER" + Choose(2));
  EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << r.err;
  const auto rowsOf = [](const test::RunResult& run) {
    std::vector<std::string> rows = run.ScreenLines();
    for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
    rows.resize(25);
    return rows;
  };
  std::vector<std::string> rows = rowsOf(r);
  EXPECT_EQ(rows[0], ToUtf8("C:\\DXF\\図面.DXF のヘッダー部分の出力")) << r.screen;
  r = s.Run("2 ENTER");
  rows = rowsOf(r);
  EXPECT_EQ(rows[2].substr(0, 4), "__~1") << r.screen;
  EXPECT_EQ(rows[3].substr(0, 6), ToUtf8("図面")) << r.screen;
  const Folder after = Snapshot(s.dir() / "DXF");
  EXPECT_EQ(after.size(), 3u) << Describe(after);
  EXPECT_TRUE(after.count("\x90\x7D\x96\xCA.HED")) << Describe(after);
  EXPECT_EQ(after.at("\x90\x7D\x96\xCA.DXF"), Drawing(1));
  EXPECT_EQ(after.at("\xFF\xFE.dxf"), Drawing(2));
}

// A drawing larger than the output buffer, so that kills fall inside, between and after the
// pieces written.
std::string LargeDrawing() {
  std::string d = Lines({"  0", "SECTION", "  2", "ENTITIES"});
  for (int i = 0; i < 12000; ++i) {
    d += Lines({"  0", "LINE", "  8", "0", " 10", std::to_string(i), " 20", "5.25", " 11",
                std::to_string(i % 77), " 21", "6.5"});
  }
  return d + Lines({"  0", "ENDSEC", "  0", "EOF"});
}

// A correction killed at any point: at every instant the folders hold the drawing untouched
// (and perhaps the hidden start of the corrected one), or its ".ORG" and the corrected drawing
// (perhaps still hidden, between the two renames); the next job's start removes or completes
// what is hidden.
TEST(Kill, ACorrectionKilledAtAnyStepLeavesTheDrawingWhole) {
  const std::string drawing = LargeDrawing();
  for (const char* outPath : {"C:\\DXF\\", "C:\\OUT\\"}) {
    const bool beside = std::string_view(outPath) == "C:\\DXF\\";
    const auto run = [&](const std::vector<std::string>& options) {
      auto s = std::make_unique<test::Scenario>();
      WriteSettings(*s, "*.DXF", outPath);
      s->Write("DXF/A.DXF", drawing);
      fs::create_directories(s->dir() / "OUT");
      s->options = options;
      test::RunResult r = s->Run("3 ENTER 2 ENTER" + Choose(1));
      return std::make_pair(std::move(s), r);
    };
    auto [reference, done] = run({});
    ASSERT_EQ(done.exitCode, kExitScriptUsedUp) << done.err;
    const std::string corrected = reference->Read(beside ? "DXF/A.DXF" : "OUT/A.DXF");
    ASSERT_GT(corrected.size(), size_t{300000});
    const Folder untouched = {{"A.DXF", drawing}};
    const Folder finished =
        beside ? Folder{{"A.DXF", corrected}, {"A.ORG", drawing}} : Folder{{"A.ORG", drawing}};
    const Folder finishedOut = beside ? Folder{} : Folder{{"A.DXF", corrected}};
    const std::string size = std::to_string(corrected.size());
    const std::string sizeLess1 = std::to_string(corrected.size() - 1);
    const std::string sizeAnd1 = std::to_string(corrected.size() + 1);
    struct {
      std::string kill;
      bool completes;  // the drawing already moved to ".ORG"
    } kKills[] = {
        {"--inject=kill-after-bytes:C:0", false},
        {"--inject=kill-after-bytes:C:1", false},
        {"--inject=kill-after-bytes:C:262145", false},
        {"--inject=kill-after-bytes:C:" + sizeLess1, false},
        {"--inject=kill-after-bytes:C:" + size, false},
        {"--inject=kill-after-bytes:C:" + sizeAnd1, false},
        {"--inject=kill-before-rename:1", false},
        {"--inject=kill-before-rename:2", true},
    };
    for (const auto& k : kKills) {
      const std::string what = std::string(outPath) + " " + k.kill;
      auto [s, r] = run({k.kill});
      EXPECT_EQ(r.exitCode, 128 + 9) << what << "\n" << r.err;
      // What the kill left: the visible files as in one of the two states, and the corrected
      // drawing's start (or whole) hidden in the output folder.
      Folder drawings = Snapshot(s->dir() / "DXF"), out = Snapshot(s->dir() / "OUT");
      Folder& output = beside ? drawings : out;
      std::vector<std::string> hidden;
      for (auto it = output.begin(); it != output.end();) {
        if (it->first[0] == '.') {
          hidden.push_back(it->second);
          it = output.erase(it);
        } else {
          ++it;
        }
      }
      EXPECT_TRUE(drawings == (k.completes ? Folder{{"A.ORG", drawing}} : untouched))
          << what << ":\n"
          << Describe(drawings);
      EXPECT_TRUE(out.empty()) << what << ":\n" << Describe(out);
      EXPECT_TRUE(std::any_of(hidden.begin(), hidden.end(), [&](const std::string& h) {
        return corrected.starts_with(h);
      })) << what;
      // The next job's start: the report's selector, left at once. It lists what the killed
      // run wrote, which has today's time: the fixture time keeps the screen's dates fixed.
      for (const auto& e : fs::directory_iterator(s->dir() / "DXF")) test::SetFileTime(e.path());
      r = s->Run("2 ENTER");
      EXPECT_EQ(r.exitCode, kExitScriptUsedUp) << what << "\n" << r.err;
      drawings = Snapshot(s->dir() / "DXF");
      out = Snapshot(s->dir() / "OUT");
      EXPECT_TRUE(drawings == (k.completes ? finished : untouched)) << what << ":\n"
                                                                    << Describe(drawings);
      EXPECT_TRUE(out == (k.completes ? finishedOut : Folder{})) << what << ":\n" << Describe(out);
    }
  }
}

}  // namespace
}  // namespace mz
