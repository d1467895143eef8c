// DOS file services against small on-disk trees: name resolution and its tie-break, 8.3 names
// and aliases, directory search, text files, errors and the injected faults.
#include "platform/dos.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <random>

#include "platform/dos_names.hpp"
#include "platform/errors.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {
namespace fs = std::filesystem;
using test::ErrorOf;
using test::ToUtf8;

// Puts an entry on one line as name, attribute in decimal, date and time as four hex digits, and
// size. A read-only file of one byte dated 1992-05-07 13:45:58 reads "RO.TXT 33 18A7 6DBD 1", so
// one string comparison covers the whole entry.
std::string Describe(const DirEntry& e) {
  char b[96];
  std::snprintf(b, sizeof b, "%s %u %04X %04X %u", ToUtf8(e.name).c_str(), e.attribute, e.date,
                e.time, e.size);
  return b;
}

// Gives each test a fresh temporary folder mapped as C:. Host paths go through Put and HostFiles
// with their exact bytes and case, DOS paths through the Dos object. String literals with Japanese
// text stand for Shift JIS bytes, so ToUtf8 is applied wherever a UTF-8 host name or a readable
// result is wanted.
class DosTest : public ::testing::Test {
 protected:
  DosTest() { dos.MapDrive('C', dir.path()); }

  // The path is a host path below the drive root, with forward slashes and the case kept. Tests
  // put "Dxf/Sub/Drawing.Dxf" without making folders first, so they count on WriteFile to create
  // the parents.
  void Put(const std::string& relative, std::string_view bytes) {
    test::WriteFile(dir.path() / relative, bytes);
  }

  // Every entry of a search, described.
  std::vector<std::string> Search(std::string_view pattern, uint8_t mask) {
    std::vector<std::string> out;
    DirSearch s;
    DirEntry e;
    // FindFirst already delivers the first entry, so the body runs before the first FindNext. When
    // nothing matches, the body never runs and the result is empty.
    for (bool ok = dos.FindFirst(pattern, mask, s, e); ok; ok = dos.FindNext(s, e)) {
      out.push_back(Describe(e));
    }
    EXPECT_EQ(e.name, "") << "an exhausted search leaves an empty name";
    return out;
  }
  // Same walk as Search, but keeps just the names, turned into UTF-8; expected Japanese names
  // therefore need ToUtf8 as well.
  std::vector<std::string> Names(std::string_view pattern, uint8_t mask) {
    std::vector<std::string> out;
    DirSearch s;
    DirEntry e;
    for (bool ok = dos.FindFirst(pattern, mask, s, e); ok; ok = dos.FindNext(s, e)) {
      out.push_back(ToUtf8(e.name));
    }
    return out;
  }

  // All lines of a file, then checks that a further read is error 62.
  std::vector<std::string> Lines(std::string_view path) {
    // AtEnd decides when to stop, so a last line without a line end is still collected, and a file
    // that is empty or starts with Ctrl-Z gives no lines.
    std::vector<std::string> lines;
    int h = dos.Open(path, OpenMode::kInput);
    std::string line;
    while (!dos.AtEnd(h)) {
      dos.ReadLine(h, line);
      lines.push_back(line);
    }
    // ErrorOf runs the call and hands back the number of the error it raised, or 0 when it raised
    // none. The extra read proves that the end is reported as an error and not as one more empty
    // line.
    EXPECT_EQ(ErrorOf([&] { dos.ReadLine(h, line); }), err::kInputPastEnd);
    dos.Close(h);
    return lines;
  }

  // Each line is followed by a bar, so "two|" means exactly one line and a second or an empty line
  // would show as an additional bar. The line ends themselves are not visible here; use ReadFile
  // to check those.
  std::string Slurp(std::string_view path) {
    std::string all;
    for (const std::string& l : Lines(path)) all += l + "|";
    return all;
  }

  // Every host entry of a folder below the drive (hidden ones too): name -> bytes.
  std::map<std::string, std::string> HostFiles(const std::string& relative = "") {
    // Reads the host folder directly, past the Dos object, so hidden working files and raw name
    // bytes show up. It does not descend: a subfolder appears under its name with the text
    // "<folder>". The map sorts by name, which makes comparisons independent of the order the host
    // lists entries in.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path() / relative)) {
      files[e.path().filename().native()] =
          e.is_directory() ? "<folder>" : test::ReadFile(e.path());
    }
    return files;
  }

  // Declared before dos, so the folder exists when the constructor maps it and is destroyed after
  // the Dos object that uses it.
  test::TempDir dir;
  Dos dos;
};

// --- names ----------------------------------------------------------------------------------

TEST(DosNames, WildcardMatchingFollowsTheElevenByteForm) {
  // Names and patterns compare as eight base and three extension bytes padded with blanks. Hence
  // "A?.DXF" takes A.DXF, the question mark meeting a blank, but not ABC.DXF, whose C meets a
  // blank of the pattern. "*" and "*." leave the extension blank and so take README but not A.DXF,
  // whereas "*.*" takes both.
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } kCases[] = {
      {"*.*", "A.DXF", true},      {"*.*", "README", true},     {"*.*", ".", true},
      {"*.*", "..", true},         {"*.DXF", "A.DXF", true},    {"*.dxf", "A.DXF", true},
      {"*.DXF", "README", false},  {"*.DXF", "..", false},      {"*.", "README", true},
      {"*.", "A.DXF", false},      {"*", "README", true},       {"*", "A.DXF", false},
      {"A?.DXF", "A.DXF", true},   {"A?.DXF", "AB.DXF", true},  {"A?.DXF", "ABC.DXF", false},
      {"*.D*", "A.DXF", true},     {"B*.*", "A.DXF", false},    {"???.*", "ABCD.X", false},
      {"DRAW*", "DRAWING1", true}, {"A.DXF", "A.DXF", true},    {"A.DXF", "A.DX", false},
      {"*.ORG", "A.ORG", true},    {"図*.*", "図面.DXF", true}, {"*.*", "表.TXT", true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(dosname::MatchPattern(c.pattern, c.name), c.match)
        << ToUtf8(c.pattern) << " vs " << ToUtf8(c.name);
  }
}

// Lengths count bytes, not characters: 図面 is four bytes and fits, 図面図面図 is ten and does not. A
// lone lead byte such as 95 is refused, while lower case is accepted. 表 is the double-byte case to
// watch, because its second byte is 5C, the code of the backslash.
TEST(DosNames, ValidEightDotThree) {
  struct {
    const char* name;
    bool valid;
  } kCases[] = {
      {"A.DXF", true},
      {"ABCDEFGH.DXF", true},
      {"ABCDEFGHI.DXF", false},
      {"A.DXFX", false},
      {"A", true},
      {".A", false},
      {"A.", false},
      {"A.B.C", false},
      {"A B.TXT", false},
      {"A+B.TXT", false},
      {"", false},
      {"図面.DXF", true},
      {"図面図面図.DXF", false},
      {"表.TXT", true},
      {"\x95", false},
      {"a~1.txt", true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(dosname::IsValid83(c.name), c.valid) << ToUtf8(c.name);
  }
}

// ViewNames takes the host names of one directory in byte order and returns the DOS name for each
// at the same index. A name that is valid 8.3 and not yet taken is upper-cased; otherwise the base
// is cut to make room for "~" and a number. LongDrawingName.dxf keeps LONGDR, six bytes, and
// becomes LONGDR~1.DXF.
TEST(DosNames, ViewsAndAliasesOfOneDirectory) {
  struct {
    const char* what;
    // Order decides who keeps the plain name: capitals sort before small letters, so ABC.TXT
    // precedes Abc.txt and abc.txt, which become ABC~1.TXT and ABC~2.TXT. Passing the hosts in
    // another order would change the expected views.
    std::vector<std::string> hosts;  // UTF-8, byte order
    // A cut never splits a character. A図面データ has six bytes to fill: A, 図 and 面 use five, デ would
    // need two more, so the base stops at A図面. 図面データ一覧 fits 図面デ exactly. ハ ends in byte 6E, the
    // code of a small n, so upper-casing has to leave second bytes alone.
    std::vector<std::string> views;  // Shift JIS
  } kCases[] = {
      {"valid names are upper-cased", {"a.txt", "README"}, {"A.TXT", "README"}},
      {"case twins: the first in byte order keeps the name",
       {"ABC.TXT", "Abc.txt", "abc.txt"},
       {"ABC.TXT", "ABC~1.TXT", "ABC~2.TXT"}},
      {"long names share a base",
       {"LongDrawingName.dxf", "LongDrawingOther.dxf"},
       {"LONGDR~1.DXF", "LONGDR~2.DXF"}},
      {"an alias skips a view taken by a real name",
       {"LONGDR~1.DXF", "LongDrawingName.dxf"},
       {"LONGDR~1.DXF", "LONGDR~2.DXF"}},
      {"inner dots and blanks become _",
       {"archive.tar.gz", "my file.text"},
       {"ARCHIV~1.GZ", "MY_FIL~1.TEX"}},
      {"trailing dot", {"x."}, {"X~1"}},
      {"Japanese names that fit are shown in Shift JIS",
       {ToUtf8("図面.dxf"), ToUtf8("表.txt"), ToUtf8("ハ.txt")},
       {"図面.DXF", "表.TXT", "ハ.TXT"}},
      {"Japanese bases are cut between characters",
       {ToUtf8("A図面データ.dxf"), ToUtf8("図面データ一覧.dxf")},
       {"A図面~1.DXF", "図面デ~1.DXF"}},
      {"unconvertible characters become _", {"\xF0\x9F\x98\x80.txt"}, {"_~1.TXT"}},
      {"Shift JIS bytes that are no UTF-8 are shown as themselves",
       {"\x90\x7D\x96\xCA.DXF", "\x90\x7D\x96\xCA\x83\x66\x81\x5B\x83\x5E.dxf"},
       {"図面.DXF", "図面デ~1.DXF"}},
      {"bytes of neither form become _, one each, and keep the extension",
       {"\xFF\xFE.dxf", "a\x80\xFD.dxf"},
       {"__~1.DXF", "A__~1.DXF"}},
      {"a name valid as UTF-8 and as Shift JIS is UTF-8", {"\xC3\xA9.txt"}, {"_~1.TXT"}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> views = dosname::ViewNames(c.hosts);
    std::vector<std::string> shown, expected;
    // Both sides are converted just for the comparison, so that a failure prints readable names;
    // the views themselves are Shift JIS.
    for (const auto& v : views) shown.push_back(ToUtf8(v));
    for (const auto& v : c.views) expected.push_back(ToUtf8(v));
    EXPECT_EQ(shown, expected) << c.what;
  }
}

// The base and the suffix share eight bytes. "~9" leaves six for the base, "~10" leaves five, so
// the tenth name is LONGN~10.TXT and not a nine-byte LONGNA~10.TXT.
TEST(DosNames, TenthAliasShortensTheBase) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 10; ++i) hosts.push_back("LongName0" + std::to_string(i) + ".txt");
  std::vector<std::string> views = dosname::ViewNames(hosts);
  EXPECT_EQ(views[0], "LONGNA~1.TXT");
  EXPECT_EQ(views[8], "LONGNA~9.TXT");
  EXPECT_EQ(views[9], "LONGN~10.TXT");
}

// --- resolution -----------------------------------------------------------------------------

TEST_F(DosTest, ResolvesWithoutRegardToCase) {
  Put("Dxf/Sub/Drawing.Dxf", "x");
  // In Shift JIS 表 is 95 5C, and 5C is also the backslash. "C:\表\A.TXT" resolves only if the path
  // is split by characters; split by bytes, the folder name would break in two.
  Put(ToUtf8("表") + "/a.txt", "x");
  // Components that exist take the host's spelling, so DXF\SUB becomes Dxf/Sub. A last component
  // that does not exist keeps the spelling it was given, as NEW.HED does in the existing folder
  // Dxf. Surplus ".." steps stop at the root, and a trailing backslash names the folder itself.
  struct {
    const char* dosPath;
    std::string host;  // relative to the drive root
  } kCases[] = {
      {"C:\\DXF\\SUB\\DRAWING.DXF", "Dxf/Sub/Drawing.Dxf"},
      {"c:/dxf/sub/drawing.dxf", "Dxf/Sub/Drawing.Dxf"},
      {"C:\\DXF\\NEW.HED", "Dxf/NEW.HED"},
      {"C:\\DXF\\SUB\\", "Dxf/Sub"},
      {"C:\\表\\A.TXT", ToUtf8("表") + "/a.txt"},
      {"C:\\表\\新規.TXT", ToUtf8("表") + "/" + ToUtf8("新規.TXT")},
      {"C:\\DXF\\.\\SUB\\..\\NEW", "Dxf/NEW"},
      {"C:\\..\\..\\DXF", "Dxf"},
      {"C:\\DXF\\..\\..\\..\\X.TXT", "X.TXT"},
      {"C:\\", ""},
  };
  for (const auto& c : kCases) {
    // Joining an empty path would append a separator, so the root case uses the folder path alone.
    // weakly_canonical is used because several expected files do not exist, and it also settles
    // links in the path of the temporary folder.
    fs::path expected = c.host.empty() ? dir.path() : dir.path() / c.host;
    EXPECT_EQ(dos.HostPath(c.dosPath), fs::weakly_canonical(expected)) << ToUtf8(c.dosPath);
  }
}

TEST_F(DosTest, CaseTwinsResolveToTheFirstInByteOrder) {
  // The files are made in the reverse of their byte order, so a result that followed creation
  // order would fail. aBc.txt comes first because B (42) sorts before b (62) at the second byte;
  // it is shown as ABC.TXT and its twin as ABC~1.TXT.
  Put("abC.txt", "second\r\n");
  Put("aBc.txt", "first\r\n");
  EXPECT_EQ(Slurp("C:\\ABC.TXT"), "first|");
  EXPECT_EQ(Slurp("C:\\abc.txt"), "first|");
  EXPECT_EQ(Names("C:\\*.*", 0), (std::vector<std::string>{"ABC.TXT", "ABC~1.TXT"}));
  EXPECT_EQ(Slurp("C:\\ABC~1.TXT"), "second|");
}

TEST_F(DosTest, AliasesAreListedStablyAndResolveBack) {
  Put("LongDrawingName.dxf", "one\r\n");
  Put("LongDrawingOther.dxf", "two\r\n");
  Put(ToUtf8("図面.dxf"), "three\r\n");
  Put("my file.txt", "four\r\n");
  std::vector<std::string> expected = {"LONGDR~1.DXF", "LONGDR~2.DXF", "MY_FIL~1.TXT",
                                       ToUtf8("図面.DXF")};
  EXPECT_EQ(Names("C:\\*.*", 0), expected);
  // Listing twice shows that handing out an alias does not use up a number: the second pass must
  // not move on to ~3 and ~4.
  EXPECT_EQ(Names("C:\\*.*", 0), expected) << "a second listing gives the same aliases";
  EXPECT_EQ(Slurp("C:\\LONGDR~2.DXF"), "two|");
  EXPECT_EQ(Slurp("C:\\my_fil~1.txt"), "four|");
  EXPECT_EQ(Slurp("C:\\図面.DXF"), "three|");
  EXPECT_EQ(Slurp("C:\\LongDrawingName.DXF"), "one|") << "the host name itself also resolves";
  // Searching for the long host name finds the file but reports its DOS name, so a caller that
  // builds a path from the result always gets an 8.3 name. Mask 0x37 has the read-only, hidden,
  // system, directory and archive bits.
  EXPECT_EQ(Names("C:\\LongDrawingName.dxf", 0x37), (std::vector<std::string>{"LONGDR~1.DXF"}));
}

// A host file keeps its 8.3 name for the run, whatever comes and goes beside it; the name of a
// file that is gone creates that host name again, so no name ever reaches another file.
TEST_F(DosTest, NamesStayWithTheirFilesWhileTheFolderChanges) {
  // 8.3 name, and the host file it reads as (each file holds the name it was made with).
  using Listed = std::vector<std::pair<std::string, std::string>>;
  // In the first case LongName1.dxf is renamed on the host while LONGNA~1.DXF is already known.
  // LongName2.dxf must keep ~2, and opening LONGNA~1.DXF for output must bring LongName1.dxf back
  // instead of truncating the neighbour. In the twin cases t.dxf keeps whichever name it was first
  // shown under, although byte order alone would give T.DXF the plain name.
  struct {
    const char* what;
    std::vector<std::string> before;  // host files, each holding its own name
    Listed listedBefore;
    std::function<void(const fs::path&)> change;  // on the host, between the listings
    Listed listedAfter;
    // A DOS name that no file has been shown under, such as T~2.DXF, is created with exactly that
    // spelling; a name whose file has gone creates the earlier host name.
    const char* created;  // then created through this DOS name...
    const char* host;     // ...as this host file
  } kCases[] = {
      {"the first of two long names goes",
       {"LongName1.dxf", "LongName2.dxf"},
       {{"LONGNA~1.DXF", "LongName1.dxf"}, {"LONGNA~2.DXF", "LongName2.dxf"}},
       [](const fs::path& d) { fs::rename(d / "LongName1.dxf", d / "LongName1.ORG"); },
       {{"LONGNA~1.ORG", "LongName1.dxf"}, {"LONGNA~2.DXF", "LongName2.dxf"}},
       "LONGNA~1.DXF",
       "LongName1.dxf"},
      {"a case twin goes",
       {"T.DXF", "t.dxf"},
       {{"T.DXF", "T.DXF"}, {"T~1.DXF", "t.dxf"}},
       [](const fs::path& d) { fs::remove(d / "T.DXF"); },
       {{"T~1.DXF", "t.dxf"}},
       "T.DXF",
       "T.DXF"},
      {"a case twin comes",
       {"t.dxf"},
       {{"T.DXF", "t.dxf"}},
       [](const fs::path& d) { test::WriteFile(d / "T.DXF", "T.DXF"); },
       {{"T.DXF", "t.dxf"}, {"T~1.DXF", "T.DXF"}},
       "T~2.DXF",
       "T~2.DXF"},
      {"a long name comes before the others",
       {"LongName2.dxf"},
       {{"LONGNA~1.DXF", "LongName2.dxf"}},
       [](const fs::path& d) { test::WriteFile(d / "LongName1.dxf", "LongName1.dxf"); },
       {{"LONGNA~1.DXF", "LongName2.dxf"}, {"LONGNA~2.DXF", "LongName1.dxf"}},
       "LONGNA~3.DXF",
       "LONGNA~3.DXF"},
  };
  for (const auto& c : kCases) {
    // A folder and a Dos of its own for each case, since names are remembered for the run and
    // would carry over from one case to the next.
    test::TempDir folder;
    Dos d;
    d.MapDrive('C', folder.path());
    // Each file contains its own host name, so reading it through a DOS name tells which host file
    // was really reached.
    for (const std::string& name : c.before) test::WriteFile(folder.path() / name, name);
    // The listing, each name read back as the host file it means.
    const auto listed = [&] {
      Listed names;
      DirSearch s;
      DirEntry e;
      // Files are opened, read and closed in the middle of the search, so the search must keep its
      // place while other calls resolve names in the same folder.
      for (bool ok = d.FindFirst("C:\\*.*", 0, s, e); ok; ok = d.FindNext(s, e)) {
        int h = d.Open("C:\\" + e.name, OpenMode::kInput);
        std::string line;
        d.ReadLine(h, line);
        d.Close(h);
        names.emplace_back(e.name, line);
      }
      return names;
    };
    // This listing is more than a check: it shows the names that must survive the change. Without
    // it, the names after the change would be chosen with no earlier ones to hold to.
    EXPECT_EQ(listed(), c.listedBefore) << c.what;
    c.change(folder.path());
    EXPECT_EQ(listed(), c.listedAfter) << c.what;
    // A snapshot of the folder after the change and before the DOS name is opened. Adding the one
    // empty host file states the whole rule: exactly that file is new or emptied, and the contents
    // of the others stay as they were.
    std::map<std::string, std::string> expected;
    for (const auto& e : fs::directory_iterator(folder.path())) {
      expected[e.path().filename().native()] = test::ReadFile(e.path());
    }
    expected[c.host] = "";
    // Opening for output and closing at once leaves an empty file. Had the name reached another
    // file, that one would now be empty and the maps would differ.
    d.Close(d.Open(std::string("C:\\") + c.created, OpenMode::kOutput));
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(folder.path())) {
      after[e.path().filename().native()] = test::ReadFile(e.path());
    }
    EXPECT_EQ(after, expected) << c.what;
  }
}

TEST_F(DosTest, ARenameThroughAnAliasKeepsTheHostStem) {
  // When the base stays the same, an alias stands for its host stem and just the extension
  // changes: FLOOR_~1.DXF to FLOOR_~1.ORG turns "Floor Plan.dxf" into "Floor Plan.ORG". With a new
  // base, or when the file had a plain 8.3 name, the target is used as written.
  struct {
    const char* what;
    std::string host;  // the file, listed under `from`
    const char* from;
    const char* to;
    std::string renamed;  // its host name afterwards
  } kCases[] = {
      {"a blank in the name", "Floor Plan.dxf", "FLOOR_~1.DXF", "FLOOR_~1.ORG", "Floor Plan.ORG"},
      {"a lower-case twin", "t.dxf", "T~1.DXF", "T~1.ORG", "t.ORG"},
      {"Shift JIS bytes", "\x90\x7D\x96\xCA\x83\x66\x81\x5B\x83\x5E.dxf", "図面デ~1.DXF",
       "図面デ~1.ORG", "\x90\x7D\x96\xCA\x83\x66\x81\x5B\x83\x5E.ORG"},
      {"bytes of neither form", "\xFF\xFE.dxf", "__~1.DXF", "__~1.ORG", "\xFF\xFE.ORG"},
      {"an 8.3 name is renamed as written", "plan.dxf", "PLAN.DXF", "PLAN.ORG", "PLAN.ORG"},
      {"a new base is taken as written", "Floor Plan.dxf", "FLOOR_~1.DXF", "PLAN.ORG", "PLAN.ORG"},
  };
  for (const auto& c : kCases) {
    test::TempDir folder;
    Dos d;
    d.MapDrive('C', folder.path());
    test::WriteFile(folder.path() / c.host, "drawing");
    // t.dxf is called T~1.DXF only when T.DXF stands beside it and takes the plain name, so this
    // case needs a second file. It holds different text, so renaming the wrong twin would fail the
    // content check.
    if (std::string(c.what) == "a lower-case twin") test::WriteFile(folder.path() / "T.DXF", "T");
    // Nothing has been listed yet in this folder, so Rename has to work out the aliases by itself.
    d.Rename(std::string("C:\\") + c.from, std::string("C:\\") + c.to);
    EXPECT_EQ(test::ReadFile(folder.path() / c.renamed), "drawing") << c.what;
    EXPECT_FALSE(fs::exists(folder.path() / c.host)) << c.what;
    // Listed under the name it was given, and back under the old one to the old host name.
    DirSearch s;
    DirEntry e;
    ASSERT_TRUE(d.FindFirst(std::string("C:\\") + c.to, 0, s, e)) << c.what;
    EXPECT_EQ(e.name, c.to) << c.what;
    // The way back must restore the exact host name, not the spelling passed in: PLAN.ORG renamed
    // to PLAN.DXF becomes plan.dxf again, and the undecodable bytes FF FE return unchanged.
    d.Rename(std::string("C:\\") + c.to, std::string("C:\\") + c.from);
    EXPECT_EQ(test::ReadFile(folder.path() / c.host), "drawing") << c.what;
  }
}

// New names take the byte form of the names beside them.
TEST_F(DosTest, NamesCreatedBesideShiftJisNamesAreShiftJisBytes) {
  // The host name is written as raw Shift JIS bytes, 90 7D 96 CA for 図面, while the other folder
  // holds the same DOS name in UTF-8. Through the Dos object both look alike; they differ just on
  // the host.
  Put("Sjis/\x90\x7D\x96\xCA.DXF", "drawing");
  Put("Utf8/" + ToUtf8("図面.DXF"), "drawing");
  // The same DOS name 新規.HED must become 90 56 8B 4B here and UTF-8 in the other folder, so the
  // form is chosen per folder and not per drive or run.
  dos.Close(dos.Open("C:\\SJIS\\新規.HED", OpenMode::kOutput));
  dos.Close(dos.Open("C:\\UTF8\\新規.HED", OpenMode::kOutput));
  dos.Rename("C:\\SJIS\\図面.DXF", "C:\\SJIS\\図面.ORG");
  EXPECT_EQ(HostFiles("Sjis"), (std::map<std::string, std::string>{
                                   {"\x90\x7D\x96\xCA.ORG", "drawing"},
                                   {"\x90\x56\x8B\x4B.HED", ""},
                               }));
  EXPECT_EQ(HostFiles("Utf8"), (std::map<std::string, std::string>{
                                   {ToUtf8("図面.DXF"), "drawing"},
                                   {ToUtf8("新規.HED"), ""},
                               }));
  EXPECT_EQ(Slurp("C:\\SJIS\\図面.ORG"), "drawing|");
}

// Whatever name reaches the file a job reads (the name itself, its case, an alias, a hard link),
// it is not created, truncated, renamed or removed while open; reading it goes on.
TEST_F(DosTest, AFileOpenForInputIsNeverWrittenRenamedOrRemoved) {
  Put("Dxf/t.hed", "drawing\r\n");
  Put("Dxf/Long Report.hed", "report\r\n");
  // A hard link is a second name for the same file, with no alias or case relation to the first.
  // Recognising it takes the identity of the file; comparing paths would let LINK.HED truncate
  // what the open handle is reading.
  fs::create_hard_link(dir.path() / "Dxf/t.hed", dir.path() / "Dxf/LINK.HED");
  int in = dos.Open("C:\\DXF\\T.HED", OpenMode::kInput);
  int other = dos.Open("C:\\DXF\\LONG_R~1.HED", OpenMode::kInput);
  struct {
    const char* what;
    std::function<void(Dos&)> op;
  } kCases[] = {
      {"output through the name", [](Dos& d) { d.Open("C:\\DXF\\T.HED", OpenMode::kOutput); }},
      {"output through the host name", [](Dos& d) { d.Open("C:\\DXF\\t.hed", OpenMode::kOutput); }},
      {"append", [](Dos& d) { d.Open("C:\\dxf\\t.HED", OpenMode::kAppend); }},
      {"output through an alias",
       [](Dos& d) { d.Open("C:\\DXF\\LONG_R~1.HED", OpenMode::kOutput); }},
      {"output through a hard link",
       [](Dos& d) { d.Open("C:\\DXF\\LINK.HED", OpenMode::kOutput); }},
      {"rename", [](Dos& d) { d.Rename("C:\\DXF\\T.HED", "C:\\DXF\\T.ORG"); }},
      {"remove", [](Dos& d) { d.Remove("C:\\DXF\\LONG_R~1.HED"); }},
  };
  for (const auto& c : kCases) {
    // The refusal must come before anything is touched, since opening for output would otherwise
    // truncate first. The contents are compared afterwards for that reason.
    EXPECT_EQ(ErrorOf([&] { c.op(dos); }), err::kFileAlreadyOpen) << c.what;
  }
  std::string line;
  // Read after all the refused operations, to show that none of them disturbed the open handle or
  // its position.
  dos.ReadLine(in, line);
  EXPECT_EQ(line, "drawing");
  dos.CloseAll();
  EXPECT_EQ(HostFiles("Dxf"), (std::map<std::string, std::string>{{"LINK.HED", "drawing\r\n"},
                                                                  {"Long Report.hed", "report\r\n"},
                                                                  {"t.hed", "drawing\r\n"}}));
  (void)other;
  // Closed, it is written as before.
  dos.Close(dos.Open("C:\\DXF\\T.HED", OpenMode::kOutput));
  // With the handle closed the same open succeeds and empties the file, still under its host name
  // t.hed, so the protection ends with the handle.
  EXPECT_EQ(test::ReadFile(dir.path() / "Dxf/t.hed"), "");
}

// A name that resolves to nothing creates a new file and never opens one that stands there
// unlisted (a pipe, a dangling link).
TEST_F(DosTest, ANewNameNeverOpensAnUnlistedHostFile) {
  // Opening a pipe for writing normally blocks until a reader comes, so a plain open here would
  // hang the test instead of failing it.
  ASSERT_EQ(mkfifo((dir.path() / "PIPE.TXT").c_str(), 0644), 0);
  // An ordinary creating open follows a dangling link and makes its target. The check that
  // nowhere.txt does not exist afterwards catches that.
  fs::create_symlink(dir.path() / "nowhere.txt", dir.path() / "LINK.TXT");
  for (const char* name : {"C:\\PIPE.TXT", "C:\\LINK.TXT"}) {
    for (OpenMode mode : {OpenMode::kOutput, OpenMode::kAppend}) {
      EXPECT_EQ(ErrorOf([&] { dos.Open(name, mode); }), err::kFileExists) << name;
    }
  }
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere.txt"));
  EXPECT_TRUE(fs::is_fifo(dir.path() / "PIPE.TXT"));
}

TEST_F(DosTest, DotDotNeverLeavesTheRoot) {
  // Two files with the same name and different text, so the result shows which folder the path
  // ended in.
  Put("top.txt", "root file\r\n");
  Put("Sub/top.txt", "sub file\r\n");
  EXPECT_EQ(Slurp("C:\\SUB\\..\\..\\..\\TOP.TXT"), "root file|");
  // A drive letter without a backslash makes the path relative to the current directory of that
  // drive; going up from there must stop at the root too.
  EXPECT_EQ(Slurp("C:..\\TOP.TXT"), "root file|");
  EXPECT_EQ(Slurp("C:\\SUB\\.\\TOP.TXT"), "sub file|");
}

TEST_F(DosTest, RelativePathsStayInTheCurrentDirectory) {
  Put("MIZARO.SET", "DXFPATH=C:\\\r\n");
  // The current directory belongs to the whole process, so it is saved here and put back at the
  // end; other tests in the same run would otherwise start inside a folder that gets deleted.
  fs::path saved = fs::current_path();
  fs::current_path(dir.path());
  {
    Dos fresh;  // takes the current directory as it is now, and maps C: to it
    EXPECT_TRUE(fresh.DriveExists(3));
    EXPECT_EQ(fresh.HostPath("mizaro.set"), fs::weakly_canonical(dir.path() / "MIZARO.SET"));
    EXPECT_EQ(fresh.HostPath("..\\..\\MIZARO.SET"),
              fs::weakly_canonical(dir.path() / "MIZARO.SET"));
    // Append leaves the content alone, and nothing is written. It shows that the open works before
    // the fault is set, so the later error can come only from the write protection.
    int h = fresh.Open("MIZARO.SET", OpenMode::kAppend);
    fresh.Close(h);
    fresh.Faults().writeProtected['C'] = true;
    EXPECT_EQ(ErrorOf([&] { fresh.Open("MIZARO.SET", OpenMode::kAppend); }), err::kWriteProtected)
        << "a relative path lies on the drive that holds the current directory";
  }
  fs::current_path(saved);
}

TEST_F(DosTest, SymlinksLeadingOutsideTheRootAreNotFollowed) {
  // Stands beside the mapped folder, not inside it, and has a folder link and a file link pointing
  // to it from the drive.
  test::TempDir outside;
  test::WriteFile(outside.path() / "secret.txt", "secret");
  Put("real.txt", "inside\r\n");
  fs::create_directory_symlink(outside.path(), dir.path() / "Out");
  fs::create_symlink(outside.path() / "secret.txt", dir.path() / "link.txt");
  // The target is relative, so it is looked up from the folder that holds the link and stays below
  // the root.
  fs::create_symlink("real.txt", dir.path() / "in.txt");

  // Mask 0x16 asks for directories as well, so OUT would be listed if the folder link were
  // accepted. The links that leave the root are left out of the listing, not reported as errors.
  EXPECT_EQ(Names("C:\\*.*", 0x16), (std::vector<std::string>{"IN.TXT", "REAL.TXT"}));
  EXPECT_EQ(Slurp("C:\\IN.TXT"), "inside|") << "a link inside the root is followed";
  struct {
    const char* path;
    OpenMode mode;
  } kCases[] = {
      {"C:\\LINK.TXT", OpenMode::kInput},      {"C:\\LINK.TXT", OpenMode::kOutput},
      {"C:\\LINK.TXT", OpenMode::kAppend},     {"C:\\OUT\\SECRET.TXT", OpenMode::kInput},
      {"C:\\OUT\\NEW.TXT", OpenMode::kOutput},
  };
  // Opening through them does raise an error, and for all three modes. OUT\NEW.TXT does not exist,
  // which covers creating a file outside through a linked folder.
  for (const auto& c : kCases) {
    EXPECT_EQ(ErrorOf([&] { dos.Open(c.path, c.mode); }), err::kPathAccess) << c.path;
  }
  EXPECT_FALSE(Names("C:\\OUT\\*.*", 0x3F).size());
  // The output and append cases could have emptied or extended the outside file before failing, so
  // its content is compared as well as the error.
  EXPECT_EQ(test::ReadFile(outside.path() / "secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(outside.path() / "NEW.TXT"));
}

// --- directory search -----------------------------------------------------------------------

TEST_F(DosTest, AttributesMasksAndTheDotEntries) {
  Put("rw.txt", "12345");
  Put("ro.txt", "1");
  // No write permission for anyone is what becomes the DOS read-only bit: the file lists as 33,
  // archive 32 plus read-only 1, against 32 for rw.txt.
  fs::permissions(dir.path() / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
  Put("Sub/f.txt", "abc");
  Put(".hidden", "h");
  Put(".hiddendir/x.txt", "h");
  // The times are set after all the files exist, because creating a file in Sub changes the time
  // of Sub itself.
  for (const char* p : {"rw.txt", "ro.txt", "Sub", "Sub/f.txt"}) {
    test::SetFileTime(dir.path() / p, {1992, 5, 7, 13, 45, 58});
  }
  // The date packs 1992 - 1980 = 12 as 1800, month 5 as A0 and day 7, giving 18A7. The time packs
  // hour 13 as 6800, minute 45 as 5A0 and 58 / 2 = 29 as 1D, giving 6DBD.
  const std::string d = " 18A7 6DBD";  // 1992-05-07, 13:45:58
  // Even with all six attribute bits asked for, the host names that begin with a dot do not
  // appear, and the drive root has no "." or ".." entries.
  EXPECT_EQ(Search("C:\\*.*", 0x3F),
            (std::vector<std::string>{"RO.TXT 33" + d + " 1", "RW.TXT 32" + d + " 5",
                                      "SUB 16" + d + " 0"}));
  EXPECT_EQ(Names("C:\\*.*", 0), (std::vector<std::string>{"RO.TXT", "RW.TXT"}));
  EXPECT_EQ(Names("C:\\*.*", 0x06), (std::vector<std::string>{"RO.TXT", "RW.TXT"}))
      << "no host file is hidden or system";
  // 22 is 0x16, which includes the directory bit. The dot entries are directories, so they come
  // with it and vanish with mask 0; they must also match the pattern, which "*.TXT" denies them.
  EXPECT_EQ(Names("C:\\SUB\\*.*", 22), (std::vector<std::string>{".", "..", "F.TXT"}));
  // The "." entry carries the date and time of the folder it stands for.
  EXPECT_EQ(Search("C:\\SUB\\*.*", 16)[0], ". 16" + d + " 0");
  EXPECT_EQ(Names("C:\\SUB\\*.*", 0), (std::vector<std::string>{"F.TXT"}));
  EXPECT_EQ(Names("C:\\SUB\\*.TXT", 16), (std::vector<std::string>{"F.TXT"}));
  EXPECT_EQ(Names("C:\\*.TXT", 16), (std::vector<std::string>{"RO.TXT", "RW.TXT"}));
  // "*." asks for a blank extension, so among the root entries only SUB fits.
  EXPECT_EQ(Names("C:\\*.", 16), (std::vector<std::string>{"SUB"}));
}

TEST_F(DosTest, ExactNamesMissingFoldersAndSizes) {
  Put("Dxf/Plan.dxf", std::string(1234, 'x'));
  EXPECT_EQ(Search("C:\\DXF\\PLAN.DXF", 0x37).size(), 1u);
  // "PLAN.DXF 32" is eleven characters. The date and time take positions 12 to 20 and are skipped,
  // since the file was made just now; the size starts at 22.
  EXPECT_EQ(Search("C:\\DXF\\PLAN.DXF", 0x37)[0].substr(0, 11), "PLAN.DXF 32");
  EXPECT_EQ(Search("C:\\DXF\\PLAN.DXF", 0x37)[0].substr(22), "1234");
  EXPECT_TRUE(Names("C:\\DXF\\MISSING.DXF", 0x37).empty());
  // A search in a missing folder or on an unmapped drive simply finds nothing, whereas Open
  // reports error 76 for the same places.
  EXPECT_TRUE(Names("C:\\NOPE\\*.*", 0x16).empty());
  EXPECT_TRUE(Names("C:\\DXF\\PLAN.DXF\\*.*", 0x16).empty()) << "a file is no folder";
  EXPECT_TRUE(Names("Q:\\*.*", 0x16).empty()) << "unmapped drive";
  EXPECT_TRUE(Names("C:\\DXF\\", 0x16).empty()) << "no name at all";
  EXPECT_EQ(Names("C:\\DXF\\*.*", 0x16), (std::vector<std::string>{".", "..", "PLAN.DXF"}));
}

TEST_F(DosTest, DatesAreLocalTimeClampedToTheDosRange) {
  // A DOS date counts years from 1980 in seven bits and a time counts seconds in pairs, so second
  // 1 becomes 0 and second 59 becomes 29. 1975 is raised to 1980-01-01 00:00:00 and 2150 lowered
  // to 2107-12-31 23:59:58; date and time are clamped together, not the year alone.
  struct {
    int year, month, day, hour, minute, second;
    uint16_t date, time;
  } kCases[] = {
      {1992, 5, 7, 13, 45, 58, 12 << 9 | 5 << 5 | 7, 13 << 11 | 45 << 5 | 29},
      {2000, 1, 1, 0, 0, 1, 20 << 9 | 1 << 5 | 1, 0},
      {2026, 12, 31, 23, 59, 59, 46 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},
      {1975, 6, 1, 12, 0, 0, 1 << 5 | 1, 0},
      {2150, 6, 1, 12, 0, 0, 127 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},
  };
  for (const auto& c : kCases) {
    // Writing the file sets its time to now, so SetFileTime has to follow Put in each round.
    Put("d.txt", "");
    test::SetFileTime(dir.path() / "d.txt", {c.year, c.month, c.day, c.hour, c.minute, c.second});
    DirSearch s;
    DirEntry e;
    ASSERT_TRUE(dos.FindFirst("C:\\D.TXT", 0, s, e));
    EXPECT_EQ(e.date, c.date) << c.year;
    EXPECT_EQ(e.time, c.time) << c.year;
  }
}

// --- text files -----------------------------------------------------------------------------

TEST_F(DosTest, LineEndsAndTheCtrlZEnd) {
  // Just the CR directly before an LF belongs to the line end, so "E\r\r\n" reads as "E\r". Text
  // before a Ctrl-Z counts as a last line, but a Ctrl-Z right after a line end adds no empty one.
  // The literal after "B\x1A" is split because C is a hex digit and would otherwise join the
  // escape.
  struct {
    const char* what;
    // A std::string and not a char pointer, so that the case with a NUL byte keeps its full length
    // of five.
    std::string bytes;
    std::vector<std::string> lines;
  } kCases[] = {
      {"CR LF and lone LF", "A\r\nB\nC\r\n", {"A", "B", "C"}},
      {"a lone CR is an ordinary byte", "C\rD\r\nE\r\r\n", {"C\rD", "E\r"}},
      {"Ctrl-Z in the middle ends the file",
       std::string("A\r\nB\x1A"
                   "C\r\nD\r\n"),
       {"A", "B"}},
      {"Ctrl-Z after the last line end", "A\r\n\x1A", {"A"}},
      {"last line without line end", "A\r\nlast", {"A", "last"}},
      {"last line ending in a lone CR", "A\r", {"A\r"}},
      {"empty lines", "\r\n\n\r\n", {"", "", ""}},
      {"empty file", "", {}},
      {"only a Ctrl-Z", "\x1A", {}},
      {"NUL bytes are kept", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  for (const auto& c : kCases) {
    Put("t.txt", c.bytes);
    EXPECT_EQ(Lines("C:\\T.TXT"), c.lines) << c.what;
  }
}

TEST_F(DosTest, EmptyFileIsAtEndAtOnce) {
  Put("e.txt", "");
  int h = dos.Open("C:\\E.TXT", OpenMode::kInput);
  // The end must be known before the first read, since callers loop on AtEnd and would otherwise
  // run into error 62 on an empty file.
  EXPECT_TRUE(dos.AtEnd(h));
  std::string line = "old";
  EXPECT_EQ(ErrorOf([&] { dos.ReadLine(h, line); }), err::kInputPastEnd);
  EXPECT_EQ(dos.Length(h), 0);
  dos.Close(h);
}

TEST_F(DosTest, LinesAcrossTheBufferBoundary) {
  // Random lines around a CR LF split by the first read, then a few megabytes more.
  std::mt19937 rng(7);
  std::string bytes;
  std::vector<std::string> expected;
  // Builds the file and the expected lines side by side. The text is appended to bytes before it
  // is moved into expected, as it may be empty afterwards.
  auto add = [&](std::string line, const char* end) {
    bytes += line;
    bytes += end;
    expected.push_back(std::move(line));
  };
  auto randomLine = [&] { return std::string(rng() % 90, static_cast<char>('a' + rng() % 26)); };
  while (bytes.size() + 200 < Dos::kReadBufferBytes) add(randomLine(), rng() % 3 ? "\r\n" : "\n");
  // Fills up to one byte short of the buffer size, so CR is the last byte of the first read and LF
  // the first of the second. The loop before leaves at least 109 bytes: it adds at most 91 to a
  // size that is no more than 201 below the limit, so the subtraction cannot wrap.
  add(std::string(Dos::kReadBufferBytes - 1 - bytes.size(), 'P'), "\r\n");
  ASSERT_EQ(bytes[Dos::kReadBufferBytes - 1], '\r');
  while (bytes.size() < 3 * Dos::kReadBufferBytes) add(randomLine(), rng() % 3 ? "\r\n" : "\n");
  Put("big.txt", bytes);

  std::vector<std::string> lines = Lines("C:\\BIG.TXT");
  // Stops the test if the counts differ, because the loop below indexes both vectors with the same
  // number.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i], expected[i]) << "line " << i;
  }
}

TEST_F(DosTest, CtrlZAsTheFirstByteOfTheSecondRead) {
  // 1022 characters and CR LF make 1024 bytes, so whole lines fill the buffer exactly, provided
  // its size is a multiple of 1024; the assertion below checks that.
  const std::string line(1022, 'x');
  std::string bytes;
  while (bytes.size() < Dos::kReadBufferBytes) bytes += line + "\r\n";
  ASSERT_EQ(bytes.size(), Dos::kReadBufferBytes);
  Put("z.txt", bytes + "\x1Anever\r\n");
  // The buffer runs out right after a line end, so AtEnd has to fetch more data to learn that a
  // Ctrl-Z follows. Judging by the used-up buffer would report either too early an end or an extra
  // line.
  std::vector<std::string> lines = Lines("C:\\Z.TXT");
  EXPECT_EQ(lines.size(), Dos::kReadBufferBytes / 1024);
  EXPECT_EQ(lines.back(), line);
}

// ReadBytes hands out what the buffer holds, then reads from the file straight into the
// caller's bytes: the same bytes as the lines hold, the Ctrl-Z ending them, the position kept;
// a drive gone fails the read from the file with 71.
TEST_F(DosTest, ReadBytesGivesTheBytesAsTheyAreUpToACtrlZ) {
  std::mt19937 rng(8);
  // The first line is twelve bytes with its CR LF, which is where the raw reading starts. The
  // random part is made of small letters and LF, so the one Ctrl-Z inserted later is the only one.
  std::string bytes = "first line\r\n";
  while (bytes.size() < 3 * Dos::kReadBufferBytes) {
    bytes += static_cast<char>(rng() % 11 == 0 ? '\n' : 'a' + rng() % 26);
  }
  const size_t ctrlZ = bytes.size() - 5000;
  Put("b.txt", bytes.substr(0, ctrlZ) + "\x1a" + bytes.substr(ctrlZ));
  const int h = dos.Open("C:\\B.TXT", OpenMode::kInput);
  std::string line;
  dos.ReadLine(h, line);
  EXPECT_EQ(line, "first line");
  std::string got;
  std::vector<char> piece(300000);
  for (;;) {
    // The position counts from the start of the file and includes what ReadLine took, so the two
    // ways of reading can be mixed on one handle.
    EXPECT_EQ(dos.Position(h), static_cast<int64_t>(12 + got.size()));
    // Asks for 1 to 300000 bytes, so the pieces fall inside the buffer, across its end and past
    // it. Fewer may come back than asked for; zero means the end.
    const size_t n = dos.ReadBytes(h, piece.data(), 1 + rng() % piece.size());
    if (n == 0) break;
    got.append(piece.data(), n);
  }
  EXPECT_EQ(got, bytes.substr(12, ctrlZ - 12));
  EXPECT_TRUE(dos.AtEnd(h));
  dos.Close(h);

  // A second handle for the failing case. One full buffer size is taken, so that the ten bytes
  // asked for next have to come from the file and meet the fault.
  const int g = dos.Open("C:\\B.TXT", OpenMode::kInput);
  std::vector<char> whole(Dos::kReadBufferBytes);
  EXPECT_EQ(dos.ReadBytes(g, whole.data(), whole.size()), whole.size());
  dos.Faults().vanished['C'] = true;
  EXPECT_EQ(ErrorOf([&] { dos.ReadBytes(g, piece.data(), 10); }), err::kDiskNotReady);
  // The drive is brought back before the handle is closed.
  dos.Faults().vanished['C'] = false;
  dos.Close(g);
}

TEST_F(DosTest, LineLengthLimit) {
  const size_t max = Dos::kMaxLineBytes;
  // The limit applies to the text without its line end: exactly 1 MiB passes with CR LF, with LF
  // or at the end of the file. A lone CR at the end has no LF after it, so it counts as text and
  // makes the line one byte too long.
  struct {
    const char* what;
    std::string bytes;
    int error;
  } kCases[] = {
      {"1 MiB with CR LF", std::string(max, 'x') + "\r\nnext", 0},
      {"1 MiB with LF", std::string(max, 'x') + "\nnext", 0},
      {"1 MiB as the last line", std::string(max, 'x'), 0},
      {"1 MiB + 1 with CR LF", std::string(max + 1, 'x') + "\r\nnext", err::kOutOfTextStorage},
      {"1 MiB + 1 as the last line", std::string(max + 1, 'x'), err::kOutOfTextStorage},
      {"1 MiB and a lone CR at the end", std::string(max, 'x') + "\r", err::kOutOfTextStorage},
      {"3 MiB without a line end", std::string(3 * max, 'x'), err::kOutOfTextStorage},
  };
  for (const auto& c : kCases) {
    Put("long.txt", c.bytes);
    int h = dos.Open("C:\\LONG.TXT", OpenMode::kInput);
    std::string line;
    EXPECT_EQ(ErrorOf([&] { dos.ReadLine(h, line); }), c.error) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(line.size(), max) << c.what;
    } else {
      // The caller's string must not have grown far past the limit either, so a huge line is
      // refused before its bytes are gathered; 64 bytes of slack allow for rounding in the
      // allocation.
      EXPECT_LE(line.capacity(), max + 64) << c.what << ": the line was not grown";
    }
    dos.Close(h);
  }
}

TEST_F(DosTest, ReadLineReusesTheCallersString) {
  Put("r.txt", "first line, the longest\r\nb\r\nc\r\n");
  int h = dos.Open("C:\\R.TXT", OpenMode::kInput);
  std::string line;
  dos.ReadLine(h, line);
  // Taken after the longest line has been read, so the storage is large enough for the following
  // ones and the pointer has no reason to change. A ReadLine that built a new string each time
  // would move it.
  const char* storage = line.data();
  dos.ReadLine(h, line);
  dos.ReadLine(h, line);
  EXPECT_EQ(line, "c");
  EXPECT_EQ(line.data(), storage);
  dos.Close(h);
}

// The position is the number of bytes consumed divided by 128, rounded down. The lines end at 202,
// 304 and 364, which gives 1, 2 and 2; the Ctrl-Z is not counted as consumed. The length is 364 +
// 1 + 1000 = 1365.
TEST_F(DosTest, PositionInBlocksAndLength) {
  Put("p.txt", std::string(200, 'X') + "\r\n" + std::string(100, 'Y') + "\r\n" +
                   std::string(60, 'Z') + "\x1A" + std::string(1000, '-'));
  int h = dos.Open("C:\\P.TXT", OpenMode::kInput);
  std::string line;
  std::vector<int32_t> positions = {dos.Position128(h)};
  while (!dos.AtEnd(h)) {
    dos.ReadLine(h, line);
    positions.push_back(dos.Position128(h));
  }
  EXPECT_EQ(positions, (std::vector<int32_t>{0, 202 / 128, 304 / 128, 364 / 128}));
  EXPECT_EQ(dos.Length(h), 1365) << "the length counts every byte, also after the Ctrl-Z";
  dos.Close(h);
}

TEST_F(DosTest, TheInputWindowHandsOutWhatReadLineWould) {
  // Lines of every length up to a few kB over three buffers: each one taken through the window
  // when it lies whole in it, otherwise by ReadLine, which refills; positions as ReadLine's.
  std::mt19937 rng(5);
  std::string bytes;
  std::vector<std::string> expected;
  std::vector<int32_t> expectedPositions;
  while (bytes.size() < 3 * Dos::kReadBufferBytes) {
    // Three lines in four are shorter than 20 bytes, empty ones included; the rest go up to 4999,
    // so some are bound to lie across the end of a buffer.
    std::string line(rng() % 4 ? rng() % 20 : rng() % 5000, static_cast<char>('a' + rng() % 26));
    bytes += line + (rng() % 3 ? "\r\n" : "\n");
    expected.push_back(std::move(line));
    expectedPositions.push_back(static_cast<int32_t>(bytes.size() / 128));
  }
  // Without an LF this line cannot be found in the window, so the loop must fall back to ReadLine
  // for it.
  bytes += "last";
  expected.push_back("last");
  expectedPositions.push_back(static_cast<int32_t>(bytes.size() / 128));
  Put("w.txt", bytes);
  int h = dos.Open("C:\\W.TXT", OpenMode::kInput);
  std::vector<std::string> lines;
  std::vector<int32_t> positions;
  std::string line;
  size_t windowed = 0;
  while (!dos.AtEnd(h)) {
    const char* data = nullptr;
    size_t size = 0;
    // Gives a view of the bytes that are buffered and not yet consumed, without moving the
    // position; only Consume or a read does that.
    ASSERT_TRUE(dos.Window(h, data, size));
    if (const void* lf = std::memchr(data, '\n', size)) {
      size_t n = static_cast<size_t>(static_cast<const char*>(lf) - data);
      // The LF is consumed with the text, and the CR is trimmed afterwards, so the position counts
      // both. The data pointer is still used below: Consume moves on but does not refill, and the
      // bytes stay in place until the next read.
      dos.Consume(h, n + 1);
      if (n > 0 && data[n - 1] == '\r') --n;
      lines.emplace_back(data, n);
      ++windowed;
    } else {
      dos.ReadLine(h, line);
      lines.push_back(line);
    }
    positions.push_back(dos.Position128(h));
  }
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(positions, expectedPositions);
  // Fewer than ten lines may have gone through ReadLine: the last one and those cut by the end of
  // a buffer. A window that was mostly empty would pass the comparisons above but fail here.
  EXPECT_GT(windowed + 10, expected.size()) << "most lines lie whole in the window";
  const char* data = nullptr;
  // Starts at 1 so that the 0 found afterwards must have been set by the call.
  size_t size = 1;
  EXPECT_TRUE(dos.Window(h, data, size));
  EXPECT_EQ(size, 0u) << "nothing is left at the end";
  dos.Close(h);

  // No window for a handle that is closed or open for output.
  EXPECT_FALSE(dos.Window(h, data, size));
  int out = dos.Open("C:\\OUT.TXT", OpenMode::kOutput);
  EXPECT_FALSE(dos.Window(out, data, size));
  dos.Close(out);
  // Handles run from 1 to 15, so 0 and 16 are the nearest numbers outside and must be turned down
  // without an error.
  EXPECT_FALSE(dos.Window(0, data, size));
  EXPECT_FALSE(dos.Window(16, data, size));
}

TEST_F(DosTest, OutputAndAppendWriteExactlyTheBytes) {
  Put("old.txt", "previous");
  int h = dos.Open("C:\\OLD.TXT", OpenMode::kOutput);
  dos.WriteLine(h, "A");
  dos.WriteLine(h, "");
  dos.Write(h, "B");
  // Three bytes for "A" with its line end, two for the empty line and one for "B". The length of
  // an open output file includes what has just been written, whether or not it has reached the
  // disk.
  EXPECT_EQ(dos.Length(h), 6);
  EXPECT_EQ(dos.Position128(h), 0);
  dos.Close(h);
  // The old content is gone but the file keeps its host name old.txt, although it was opened as
  // OLD.TXT. Write adds no line end after B.
  EXPECT_EQ(test::Hex(test::ReadFile(dir.path() / "old.txt")), "41 0D 0A 0D 0A 42");

  h = dos.Open("C:\\old.txt", OpenMode::kAppend);
  dos.WriteLine(h, "表");
  dos.Close(h);
  // Append continues directly after the 42 with no line end put in between, and the Shift JIS
  // bytes 95 5C go out unconverted.
  EXPECT_EQ(test::Hex(test::ReadFile(dir.path() / "old.txt")), "41 0D 0A 0D 0A 42 95 5C 0D 0A");

  h = dos.Open("C:\\NEW.HED", OpenMode::kAppend);
  dos.Write(h, std::string(100000, 'n'));
  dos.Close(h);
  EXPECT_EQ(fs::file_size(dir.path() / "NEW.HED"), 100000u) << "created as written";
}

// Writes of every size, lines and raw bytes, across the buffer's end and beyond its size: the
// file holds exactly what was handed over, and the position follows every write.
TEST_F(DosTest, OutputOfEverySizeIsWrittenExactly) {
  std::mt19937 rng(11);
  std::string expected;
  int h = dos.Open("C:\\BIG.TXT", OpenMode::kOutput);
  while (expected.size() < (size_t{3} << 20)) {
    // Seven writes in eight are under 40 bytes and fill the buffer gradually; the eighth may reach
    // 700000 and has to get through in the right order behind the bytes still waiting.
    const size_t size = rng() % 8 ? rng() % 40 : rng() % 700000;
    const std::string text(size, static_cast<char>('a' + rng() % 26));
    if (rng() % 2) {
      dos.WriteLine(h, text);
      expected += text + "\r\n";
    } else {
      dos.Write(h, text);
      expected += text;
    }
    ASSERT_EQ(dos.Position128(h), static_cast<int32_t>(expected.size() / 128));
  }
  EXPECT_EQ(dos.Length(h), static_cast<int64_t>(expected.size()));
  dos.Close(h);
  // A plain true or false, so that a mismatch does not print several megabytes of text.
  EXPECT_TRUE(test::ReadFile(dir.path() / "BIG.TXT") == expected);
}

// A replacement shows nowhere until its commit; then the old file stands under its new name
// and the new one at its path. Without the commit, or when the commit fails, nothing moves.
TEST_F(DosTest, AReplacementAppearsOnlyWhenCommitted) {
  Put("Dxf/a.dxf", "old\r\n");
  int in = dos.Open("C:\\DXF\\A.DXF", OpenMode::kInput);
  // A replacement can be started while the file it will replace is still being read, which is how
  // a file can be rewritten line by line from itself.
  int out = dos.OpenReplacement("C:\\DXF\\A.DXF");
  dos.WriteLine(out, "new");
  EXPECT_EQ(Names("C:\\DXF\\*.*", 0), std::vector<std::string>{"A.DXF"});
  EXPECT_EQ(HostFiles("Dxf").size(), 2u) << "the new file is hidden beside the old";
  // Closed before the commit, because the commit renames A.DXF and a file open for input may not
  // be renamed.
  dos.Close(in);
  // The second path is the file to move aside and the third its new name; the place of the new
  // file was fixed when it was opened. It takes over the host spelling a.dxf, while the backup is
  // spelled as given, A.ORG.
  dos.CommitReplacement(out, "C:\\DXF\\A.DXF", "C:\\DXF\\A.ORG");
  EXPECT_EQ(HostFiles("Dxf"),
            (std::map<std::string, std::string>{{"A.ORG", "old\r\n"}, {"a.dxf", "new\r\n"}}));
  EXPECT_EQ(ErrorOf([&] { dos.Close(out); }), 0) << "the handle is closed";

  // Closed without the commit.
  out = dos.OpenReplacement("C:\\DXF\\A.DXF");
  dos.WriteLine(out, "newer");
  dos.Close(out);
  // The commit fails: the backup exists (58), or the new file cannot be put in place.
  out = dos.OpenReplacement("C:\\DXF\\A.DXF");
  dos.WriteLine(out, "newer");
  // A.ORG is left from the first commit. An existing backup is never overwritten, so the whole
  // commit is refused and A.DXF keeps its content.
  EXPECT_EQ(ErrorOf([&] { dos.CommitReplacement(out, "C:\\DXF\\A.DXF", "C:\\DXF\\A.ORG"); }),
            err::kFileExists);
  Put("Dxf/b.dxf", "b\r\n");
  out = dos.OpenReplacement("C:\\DXF\\C.DXF");
  dos.WriteLine(out, "c");
  // The file appears after the replacement was begun, so putting C.DXF in place fails at a point
  // where B.DXF may already have been moved to B.ORG.
  Put("Dxf/C.DXF", "appeared meanwhile\r\n");
  EXPECT_EQ(ErrorOf([&] { dos.CommitReplacement(out, "C:\\DXF\\B.DXF", "C:\\DXF\\B.ORG"); }),
            err::kFileExists);
  // b.dxf is back under its own spelling with no B.ORG beside it, and no hidden file remains from
  // the closed or the failed replacements.
  EXPECT_EQ(HostFiles("Dxf"),
            (std::map<std::string, std::string>{{"A.ORG", "old\r\n"},
                                                {"C.DXF", "appeared meanwhile\r\n"},
                                                {"a.dxf", "new\r\n"},
                                                {"b.dxf", "b\r\n"}}));

  // A file standing at the path in another folder is replaced.
  Put("Out/A.DXF", "older corrected\r\n");
  out = dos.OpenReplacement("C:\\OUT\\A.DXF");
  dos.WriteLine(out, "corrected");
  // Here the file moved aside and the new file are in different folders: B.DXF becomes B.ORG in
  // Dxf, and the A.DXF already in Out is replaced without a backup.
  dos.CommitReplacement(out, "C:\\DXF\\B.DXF", "C:\\DXF\\B.ORG");
  EXPECT_EQ(HostFiles("Out"), (std::map<std::string, std::string>{{"A.DXF", "corrected\r\n"}}));
  EXPECT_EQ(test::ReadFile(dir.path() / "Dxf/B.ORG"), "b\r\n");
}

// A corrected drawing new in another folder: nothing moved aside, nothing replaced that stands
// there unless asked, and then only the file that stood there when it was begun.
TEST_F(DosTest, ANewFileIsPutInPlaceWithoutReplacingAnother) {
  fs::create_directories(dir.path() / "Out");
  int out = dos.OpenReplacement("C:\\OUT\\A.DXF");
  dos.WriteLine(out, "corrected");
  EXPECT_EQ(HostFiles("Out").size(), 1u) << "hidden until committed";
  EXPECT_EQ(Names("C:\\OUT\\*.*", 0), std::vector<std::string>{});
  dos.CommitNewFile(out, false);
  EXPECT_EQ(HostFiles("Out"), (std::map<std::string, std::string>{{"A.DXF", "corrected\r\n"}}));
  EXPECT_EQ(ErrorOf([&] { dos.Close(out); }), 0) << "the handle is closed";

  // A file appearing meanwhile stays, the new one goes (58).
  out = dos.OpenReplacement("C:\\OUT\\B.DXF");
  dos.WriteLine(out, "corrected");
  Put("Out/B.DXF", "the user's\r\n");
  // Permission to replace covers only the file that was there when the replacement was begun.
  // B.DXF came later, so it stays even though true is passed, and the unfinished file is removed.
  EXPECT_EQ(ErrorOf([&] { dos.CommitNewFile(out, true); }), err::kFileExists);
  EXPECT_EQ(HostFiles("Out"), (std::map<std::string, std::string>{{"A.DXF", "corrected\r\n"},
                                                                  {"B.DXF", "the user's\r\n"}}));
  // Without replace, not even the file that stood there from the start.
  out = dos.OpenReplacement("C:\\OUT\\A.DXF");
  dos.WriteLine(out, "again");
  // Refusing costs nothing that exists: A.DXF still holds its first text, and the handle's own
  // hidden file is gone, as the complete folder comparison below shows.
  EXPECT_EQ(ErrorOf([&] { dos.CommitNewFile(out, false); }), err::kFileExists);
  EXPECT_EQ(test::ReadFile(dir.path() / "Out/A.DXF"), "corrected\r\n");
  // Asked to, the one that stood there is replaced.
  out = dos.OpenReplacement("C:\\OUT\\A.DXF");
  dos.WriteLine(out, "again");
  dos.CommitNewFile(out, true);
  EXPECT_EQ(HostFiles("Out"), (std::map<std::string, std::string>{{"A.DXF", "again\r\n"},
                                                                  {"B.DXF", "the user's\r\n"}}));
}

// A job start of another process clears what killed runs left, never a replacement that is
// still being written.
TEST_F(DosTest, AReplacementBeingWrittenIsLeftToItsWriter) {
  Put("Dxf/A.DXF", "old\r\n");
  int out = dos.OpenReplacement("C:\\DXF\\A.DXF");
  dos.WriteLine(out, std::string(300000, 'x'));
  // A second Dos object plays the other process. It shares no handles with the first, so it has to
  // tell from the disk that the hidden file still has a writer.
  Dos other;
  other.MapDrive('C', dir.path());
  other.CompleteReplacements("C:\\DXF\\");
  // The commit succeeds only if the hidden file survived the clean-up, and the comparison below
  // checks that its 300000 bytes are complete.
  dos.CommitReplacement(out, "C:\\DXF\\A.DXF", "C:\\DXF\\A.ORG");
  EXPECT_EQ(HostFiles("Dxf"),
            (std::map<std::string, std::string>{{"A.DXF", std::string(300000, 'x') + "\r\n"},
                                                {"A.ORG", "old\r\n"}}));
}

// Open hands out the lowest free number from 1 to 15. After 1 is closed it is given again although
// 2 is in use; the sixteenth file fails, and CloseAll makes the count start at 1 once more. One
// file may be open for input on many handles.
TEST_F(DosTest, HandlesAreSmallAndReused) {
  Put("a.txt", "a");
  int first = dos.Open("C:\\A.TXT", OpenMode::kInput);
  int second = dos.Open("C:\\A.TXT", OpenMode::kInput);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  dos.Close(first);
  EXPECT_EQ(dos.Open("C:\\A.TXT", OpenMode::kInput), 1);
  for (int i = 3; i <= 15; ++i) EXPECT_EQ(dos.Open("C:\\A.TXT", OpenMode::kInput), i);
  EXPECT_EQ(ErrorOf([&] { dos.Open("C:\\A.TXT", OpenMode::kInput); }), err::kTooManyFiles);
  dos.CloseAll();
  EXPECT_EQ(dos.Open("C:\\A.TXT", OpenMode::kInput), 1);
}

// --- errors and faults ----------------------------------------------------------------------

TEST_F(DosTest, ErrorNumbers) {
  Put("a.txt", "a\r\n");
  Put("b.txt", "b\r\n");
  Put("Dxf/x.txt", "x");
  test::TempDir other;
  // A second drive, for the rename across drives.
  dos.MapDrive('D', other.path());
  test::WriteFile(other.path() / "d.txt", "d");
  // Expected numbers are literal, as a caller sees them: 53 for a missing file, 76 for a missing
  // folder or unmapped drive, 75 for a folder used as a file, 64 for a malformed name, 58 for a
  // target that exists, 74 for two drives, 52 for a handle not open and 54 for the wrong mode.
  struct {
    const char* what;
    std::function<void(Dos&)> op;
    int error;
  } kCases[] = {
      {"missing file", [](Dos& d) { d.Open("C:\\NONE.TXT", OpenMode::kInput); }, 53},
      {"missing folder", [](Dos& d) { d.Open("C:\\NOPE\\A.TXT", OpenMode::kInput); }, 76},
      {"missing folder, output", [](Dos& d) { d.Open("C:\\NOPE\\A.TXT", OpenMode::kOutput); }, 76},
      {"a file as folder", [](Dos& d) { d.Open("C:\\A.TXT\\B.TXT", OpenMode::kInput); }, 76},
      {"unmapped drive", [](Dos& d) { d.Open("Q:\\A.TXT", OpenMode::kInput); }, 76},
      {"folder opened for input", [](Dos& d) { d.Open("C:\\DXF", OpenMode::kInput); }, 75},
      {"folder opened for output", [](Dos& d) { d.Open("C:\\DXF", OpenMode::kOutput); }, 75},
      {"wildcard in a name", [](Dos& d) { d.Open("C:\\A*.TXT", OpenMode::kOutput); }, 64},
      {"empty name", [](Dos& d) { d.Open("C:\\", OpenMode::kOutput); }, 64},
      {"empty path", [](Dos& d) { d.Open("", OpenMode::kInput); }, 64},
      {"empty component", [](Dos& d) { d.Open("C:\\\\A.TXT", OpenMode::kInput); }, 64},
      {"dot-name", [](Dos& d) { d.Open("C:\\.PROFILE", OpenMode::kOutput); }, 64},
      {"control character", [](Dos& d) { d.Open("C:\\A\tB.TXT", OpenMode::kOutput); }, 64},
      {"incomplete double-byte", [](Dos& d) { d.Open("C:\\A\x95", OpenMode::kOutput); }, 64},
      {"rename onto an existing file", [](Dos& d) { d.Rename("C:\\A.TXT", "C:\\B.TXT"); }, 58},
      {"rename onto the same file in other case",
       [](Dos& d) { d.Rename("C:\\A.TXT", "C:\\a.txt"); }, 58},
      {"rename a missing file", [](Dos& d) { d.Rename("C:\\NONE.TXT", "C:\\C.TXT"); }, 53},
      {"rename across drives", [](Dos& d) { d.Rename("C:\\A.TXT", "D:\\A.TXT"); }, 74},
      {"rename into a missing folder", [](Dos& d) { d.Rename("C:\\A.TXT", "C:\\NOPE\\A.TXT"); },
       76},
      {"remove a missing file", [](Dos& d) { d.Remove("C:\\NONE.TXT"); }, 53},
      {"remove a folder", [](Dos& d) { d.Remove("C:\\DXF"); }, 75},
      {"read a handle never opened",
       [](Dos& d) {
         std::string l;
         d.ReadLine(9, l);
       },
       52},
      {"read a file open for output",
       [](Dos& d) {
         std::string l;
         d.ReadLine(d.Open("C:\\OUT.TXT", OpenMode::kOutput), l);
       },
       54},
      {"end test on output", [](Dos& d) { d.AtEnd(d.Open("C:\\OUT.TXT", OpenMode::kOutput)); }, 54},
      {"write a file open for input",
       [](Dos& d) { d.Write(d.Open("C:\\A.TXT", OpenMode::kInput), "x"); }, 54},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ErrorOf([&] { c.op(dos); }), c.error) << c.what;
    // Several cases open a file and then fail on its handle, which stays open. Closing them here
    // keeps the next case from meeting a file that is already open or running short of handles.
    dos.CloseAll();
  }
  // The refused renames and opens must also have left the files as they were.
  EXPECT_EQ(test::ReadFile(dir.path() / "a.txt"), "a\r\n");
  EXPECT_EQ(test::ReadFile(dir.path() / "b.txt"), "b\r\n");
  EXPECT_EQ(test::ReadFile(other.path() / "d.txt"), "d");
}

TEST_F(DosTest, RenameMovesToTheNameAsWritten) {
  Put("Dxf/plan.dxf", "drawing");
  // The new file is PLAN.ORG in capitals although the old one was plan.dxf: a plain 8.3 source
  // does not pass on its lower case.
  dos.Rename("C:\\DXF\\PLAN.DXF", "C:\\DXF\\PLAN.ORG");
  EXPECT_FALSE(fs::exists(dir.path() / "Dxf/plan.dxf"));
  EXPECT_EQ(test::ReadFile(dir.path() / "Dxf/PLAN.ORG"), "drawing");
  dos.Remove("C:\\dxf\\plan.org");
  EXPECT_FALSE(fs::exists(dir.path() / "Dxf/PLAN.ORG"));
}

TEST_F(DosTest, DiskFullAfterABudgetOfBytes) {
  dos.Faults().diskFullAfter['C'] = 10;
  int h = dos.Open("C:\\OUT.TXT", OpenMode::kOutput);
  dos.Write(h, "123456");
  // Six of the ten bytes are used, so four of these six still fit: 789A is written and BC is not.
  // The error comes from the write itself and is not held back until the close.
  EXPECT_EQ(ErrorOf([&] { dos.Write(h, "789ABC"); }), err::kDiskFull);
  dos.Close(h);
  EXPECT_EQ(test::ReadFile(dir.path() / "OUT.TXT"), "123456789A") << "what fitted was written";
  h = dos.Open("C:\\MORE.TXT", OpenMode::kAppend);
  // The first file used up the budget, so even the two bytes of an empty line fail on another
  // file. Opening it succeeded, as creating a file takes nothing from the budget.
  EXPECT_EQ(ErrorOf([&] { dos.WriteLine(h, ""); }), err::kDiskFull) << "the budget is shared";
  dos.Close(h);
}

TEST_F(DosTest, WriteProtectionAndFailingRenames) {
  Put("a.txt", "a");
  dos.Faults().writeProtected['C'] = true;
  EXPECT_EQ(ErrorOf([&] { dos.Open("C:\\A.TXT", OpenMode::kOutput); }), 70);
  // N.TXT does not exist yet; the refusal must come before it is created, which the last check of
  // the test confirms.
  EXPECT_EQ(ErrorOf([&] { dos.Open("C:\\N.TXT", OpenMode::kAppend); }), 70);
  EXPECT_EQ(ErrorOf([&] { dos.Rename("C:\\A.TXT", "C:\\A.ORG"); }), 70);
  EXPECT_EQ(ErrorOf([&] { dos.Remove("C:\\A.TXT"); }), 70);
  EXPECT_EQ(Slurp("C:\\A.TXT"), "a|") << "reading is allowed";
  dos.Faults().writeProtected['C'] = false;
  // Write protection is lifted first, so the 70 that follows comes from the failing rename alone.
  dos.Faults().renameFails = true;
  EXPECT_EQ(ErrorOf([&] { dos.Rename("C:\\A.TXT", "C:\\A.ORG"); }), 70);
  EXPECT_EQ(test::ReadFile(dir.path() / "a.txt"), "a");
  EXPECT_FALSE(fs::exists(dir.path() / "N.TXT"));
}

TEST_F(DosTest, DrivesAndVanishedDrives) {
  Put("a.txt", "a");
  // Drives are numbered from 1 for A:, so 3 is C:. 0 and 27 lie just outside the alphabet and
  // simply do not exist.
  EXPECT_TRUE(dos.DriveExists(3));
  EXPECT_FALSE(dos.DriveExists(1));
  EXPECT_FALSE(dos.DriveExists(0));
  EXPECT_FALSE(dos.DriveExists(27));
  test::TempDir other;
  // The letter is given in lower case and still answers as drive 1.
  dos.MapDrive('a', other.path());
  EXPECT_TRUE(dos.DriveExists(1));

  dos.Faults().vanished['C'] = true;
  EXPECT_FALSE(dos.DriveExists(3));
  DiskFreeInfo info;
  // The two queries answer false for a vanished drive, while opening, searching and renaming raise
  // an error. An unmapped drive differs: searching it finds nothing and raises no error.
  EXPECT_FALSE(dos.DiskFree(3, info));
  DirSearch s;
  DirEntry e;
  EXPECT_EQ(ErrorOf([&] { dos.Open("C:\\A.TXT", OpenMode::kInput); }), err::kDiskNotReady);
  EXPECT_EQ(ErrorOf([&] { dos.FindFirst("C:\\*.*", 0, s, e); }), err::kDiskNotReady);
  EXPECT_EQ(ErrorOf([&] { dos.Rename("C:\\A.TXT", "C:\\B.TXT"); }), err::kDiskNotReady);
}

TEST_F(DosTest, FreeSpace) {
  // The reported space is capped at 2147483647, the largest signed 32-bit number. Below that the
  // product of the three fields must equal the forced value exactly; 999999 is no multiple of 512,
  // so forced values cannot be expressed in 512-byte sectors.
  struct {
    uint64_t forced;
    uint64_t reported;
  } kCases[] = {
      {0, 0},
      {999999, 999999},
      {1000000, 1000000},
      {2147483647, 2147483647},
      {2147483648, 2147483647},
      {5000000000, 2147483647},
  };
  for (const auto& c : kCases) {
    dos.Faults().freeBytes['C'] = c.forced;
    DiskFreeInfo info;
    ASSERT_TRUE(dos.DiskFree(3, info));
    // The first factor is widened to 64 bits so that the product is computed without overflow
    // before it is compared with the cap.
    EXPECT_EQ(uint64_t{info.freeClusters} * info.sectorsPerCluster * info.bytesPerSector,
              c.reported);
  }
  // Without a forced value the figures come from the real disk, so just the sector size and the
  // cap can be checked.
  dos.Faults().freeBytes.clear();
  DiskFreeInfo info;
  ASSERT_TRUE(dos.DiskFree(3, info));
  EXPECT_EQ(info.bytesPerSector, 512u);
  EXPECT_LE(uint64_t{info.freeClusters} * info.sectorsPerCluster * info.bytesPerSector,
            2147483647u);
  EXPECT_FALSE(dos.DiskFree(17, info)) << "Q: is not mapped";
}

TEST(FindLineFeed, FindsTheFirstLineFeedAsMemchr) {
  std::mt19937 random(7);
  std::string text(200, 'x');
  for (int round = 0; round < 20000; ++round) {
    // About seven bytes in eight are a plain "a"; the others come from the list, so roughly one
    // byte in 32 is an LF. 8A differs from LF only in the top bit and 0B only in the lowest, which
    // a search comparing several bytes at a time could mistake for it.
    for (char& c : text) c = "ab\n\r\x0a\x8a\xff\x0b"[random() % 8 == 0 ? random() % 8 : 0];
    // Start and length vary from 0 to 99, which covers empty ranges, different alignments and
    // short tails. The end is at most 198, inside the 200 bytes.
    const size_t begin = random() % 100;
    const size_t end = begin + random() % 100;
    const char* expected =
        static_cast<const char*>(std::memchr(text.data() + begin, '\n', end - begin));
    // With no LF in the range both must give null. The bytes after the end often hold one, so a
    // search that runs past its range returns a pointer where null is expected.
    EXPECT_EQ(FindLineFeed(text.data() + begin, text.data() + end), expected)
        << test::Hex(text.substr(begin, end - begin));
  }
}

}  // namespace
}  // namespace mz
