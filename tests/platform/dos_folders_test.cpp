// The kept folder listings (platform/dos_folders) against their reference, the plain listing of
// every folder wherever it is used: the same operations on two copies of a tree, one through a
// Dos with the plain listing and one through the kept listings, with changes made on the host
// between them; every answer, and the trees at the end, agree. Then the change-time check
// within one clock tick, and the listings a forked child inherits.
#include "platform/dos_folders.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "platform/dos.hpp"
#include "platform/errors.hpp"
#include "tests/support/support.hpp"

namespace mz {
namespace {
namespace fs = std::filesystem;

// Host names that meet in the 8.3 names: case twins, long names sharing an alias, a name that
// looks like an alias, Shift JIS bytes and UTF-8, a name without Shift JIS, a dot-file.
const char* const kHostNames[] = {
    "A.DXF",
    "a.dxf",
    "B.DXF",
    "Floor Plan.dxf",
    "Floor Plan 2.dxf",
    "Floor Pla.dxf",
    "T.DXF",
    "t.dxf",
    "T~1.DXF",
    "LongName1.dxf",
    "LongName2.dxf",
    "x.hed",
    "A.HED",
    "B.ORG",
    "README",
    "\xE5\x9B\xB3\xE9\x9D\xA2.DXF",
    "\x90\x7D\x96\xCA.DXF",
    "caf\xC3\xA9.dxf",
    ".hidden",
    "Sub Folder",
    "SUB",
    "abcdefgh.dxf",
    "ABCDEFGH.DXF",
};

// DOS names the operations use (Shift JIS): the listed forms, aliases that may or may not be
// taken, names of the folders below the root.
const char* const kDosNames[] = {
    "A.DXF",          "B.DXF",        "C.DXF",        "A.HED",           "A.ORG",
    "B.ORG",          "T.DXF",        "T~1.DXF",      "T~2.DXF",         "FLOOR_~1.DXF",
    "FLOOR_~2.DXF",   "FLOOR_~3.DXF", "FLOOR_~1.ORG", "LONGNA~1.DXF",    "LONGNA~2.DXF",
    "x.hed",          "README",       "図面.DXF",     "CAF_~1.DXF",      "Floor Plan.dxf",
    "Floor Plan.ORG", "SUB\\A.DXF",   "SUB\\B.DXF",   "SUB_FO~1\\A.DXF", "Sub Folder\\T.DXF",
    "ABCDEFGH.DXF",   "ABCDEF~1.DXF", "NEW.DXF",      "SUB\\NEW.DXF",    "..\\A.DXF",
};

const char* const kPatterns[] = {"*.*",      "*.DXF",        "T*.*",   "FLOOR_~?.*",
                                 "SUB\\*.*", "?.DXF",        "*.",     "SUB_FO~1\\*.*",
                                 "A.DXF",    "FLOOR_~1.DXF", "SUB\\.", "SUB\\*.DXF"};

// One side: a tree and two runs (Dos objects) reaching it as drive C: at the same time, as the
// runner of a batch and its worker do.
struct Side {
  explicit Side(bool plain) : plain(plain) {
    NewRun(0);
    NewRun(1);
  }
  void NewRun(int which) {
    runs[which] = std::make_unique<Dos>();
    runs[which]->MapDrive('C', dir.path());
    if (plain) runs[which]->UsePlainListing();
  }
  bool plain;
  test::TempDir dir;
  std::unique_ptr<Dos> runs[2];
};

std::string ErrorText(int number) { return "error " + std::to_string(number); }

// What a search finds (names, attributes and sizes; the dates are the host's).
std::string Found(Dos& dos, std::string_view pattern, uint8_t mask) {
  std::string out;
  try {
    DirSearch s;
    DirEntry e;
    for (bool ok = dos.FindFirst(pattern, mask, s, e); ok; ok = dos.FindNext(s, e)) {
      out += test::ToUtf8(e.name) + "/" + std::to_string(e.attribute) + "/" +
             std::to_string(e.size) + " ";
    }
  } catch (const ProgramError& e) {
    out += ErrorText(e.number);
  }
  return out;
}

std::string FirstFound(Dos& dos, std::string_view pattern, uint8_t mask) {
  try {
    DirEntry e;
    if (!dos.FirstEntry(pattern, mask, e)) return "none";
    return test::ToUtf8(e.name) + "/" + std::to_string(e.attribute) + "/" + std::to_string(e.size);
  } catch (const ProgramError& e) {
    return ErrorText(e.number);
  }
}

// Every host entry below `dir`, with what it holds.
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().lexically_relative(dir).native();
    if (e.is_symlink()) {
      out[name] = "-> " + fs::read_symlink(e.path()).native();
    } else if (e.is_directory()) {
      out[name] = "<folder>";
    } else if (e.is_regular_file()) {
      out[name] = test::ReadFile(e.path());
    } else {
      out[name] = "<other>";
    }
  }
  return out;
}

// One step of the sequence, on one side; returns what it answered.
std::string Step(Side& side, std::mt19937& random, const fs::path& outside) {
  auto pick = [&](const auto& table) {
    return table[std::uniform_int_distribution<size_t>(0, std::size(table) - 1)(random)];
  };
  const int what = std::uniform_int_distribution<int>(0, 19)(random);
  // Mostly the first run; now and then the other.
  const int which = std::uniform_int_distribution<int>(0, 4)(random) == 0 ? 1 : 0;
  Dos& dos = *side.runs[which];
  const fs::path root = side.dir.path();
  const std::string dosName = std::string("C:\\") + pick(kDosNames);
  const std::string other = std::string("C:\\") + pick(kDosNames);
  const std::string host = pick(kHostNames);
  std::error_code ec;
  // Host changes in the root or in SUB (when it is a folder of its own, not a symlink).
  const bool below = std::uniform_int_distribution<int>(0, 3)(random) == 0 &&
                     !fs::is_symlink(root / "SUB", ec) && fs::is_directory(root / "SUB", ec);
  const fs::path in = below ? root / "SUB" : root;
  try {
    switch (what) {
      case 0:
      case 1:  // a file made on the host
        if (!fs::exists(in, ec)) return "no folder";
        if (fs::is_symlink(in / host, ec) ||
            (fs::exists(in / host, ec) && !fs::is_regular_file(in / host, ec))) {
          return "not a file";
        }
        test::WriteFile(in / host, host);
        return "made";
      case 2:  // removed on the host
        return std::to_string(fs::remove_all(in / host, ec));
      case 3: {  // renamed on the host
        const std::string to = pick(kHostNames);
        if (!fs::exists(in / host, ec) || fs::exists(in / to, ec)) return "no rename";
        fs::rename(in / host, in / to, ec);
        return ec ? "failed" : "renamed";
      }
      case 4:  // a folder, a FIFO or a symlink made on the host
        if (fs::exists(in / host, ec) || fs::is_symlink(in / host, ec)) return "there";
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
          case 0:
            fs::create_directory(in / host, ec);
            return "folder";
          case 1:
            return ::mkfifo((in / host).c_str(), 0666) == 0 ? "fifo" : "no fifo";
          case 2:
            fs::create_symlink(outside, in / host, ec);
            return "link out";
          default:
            fs::create_symlink("A.DXF", in / host, ec);
            return "link in";
        }
      case 5:
      case 6: {  // written through a DOS name
        const int h = dos.Open(dosName, OpenMode::kOutput);
        dos.WriteLine(h, dosName);
        dos.Close(h);
        return "written";
      }
      case 7: {  // read through a DOS name
        const int h = dos.Open(dosName, OpenMode::kInput);
        std::string line;
        if (!dos.AtEnd(h)) dos.ReadLine(h, line);
        dos.Close(h);
        return "read " + test::ToUtf8(line);
      }
      case 8:
        dos.Rename(dosName, other);
        return "renamed";
      case 9:
        dos.Remove(dosName);
        return "removed";
      case 10:
      case 11:
        return Found(dos, std::string("C:\\") + pick(kPatterns),
                     std::uniform_int_distribution<int>(0, 1)(random) == 0 ? 0 : 0x16);
      case 12:
        return FirstFound(dos, std::string("C:\\") + pick(kPatterns),
                          std::uniform_int_distribution<int>(0, 1)(random) == 0 ? 0 : 0x16);
      case 13:
        return fs::relative(dos.HostPath(dosName), root).native();
      case 14: {  // a replacement put in place, the file moved aside
        const int h = dos.OpenReplacement(dosName);
        dos.WriteLine(h, "replaced");
        dos.CommitReplacement(h, dosName, other);
        return "replaced";
      }
      case 15:  // what a killed replacement left, completed by the next start
        test::WriteFile(in / ".mizaro-0000abcd.tmp", "left");
        dos.CompleteReplacements("C:\\");
        return std::to_string(fs::exists(in / ".mizaro-0000abcd.tmp", ec));
      case 16:  // a new run of the program on the same folders
        side.NewRun(which);
        return "new run";
      case 17: {  // a write through the DOS name, then the same name read back at once
        const int h = dos.Open(dosName, OpenMode::kOutput);
        dos.Close(h);
        return Found(dos, dosName, 0x16);
      }
      default:  // made on the host and looked for at once
        if (!fs::exists(in, ec) || fs::is_symlink(in / host, ec) ||
            (fs::exists(in / host, ec) && !fs::is_regular_file(in / host, ec))) {
          return "no";
        }
        test::WriteFile(in / host, "again");
        return Found(dos, std::string("C:\\*.*"), 0x16);
    }
  } catch (const ProgramError& e) {
    return ErrorText(e.number);
  }
}

void CompareOverSeeds(bool notices) {
  dosfolders::UseNotices(notices);
  test::TempDir outside;
  test::WriteFile(outside.path() / "OUT.DXF", "outside");
  for (unsigned seed = 1; seed <= 30; ++seed) {
    Side plain(true), kept(false);
    for (Side* side : {&plain, &kept}) {
      // The same start: a few of the host names, and the folders below the root.
      std::mt19937 random(seed);
      fs::create_directory(side->dir.path() / "SUB");
      fs::create_directory(side->dir.path() / "Sub Folder");
      for (const char* name : kHostNames) {
        if (random() % 3 == 0 && !fs::exists(side->dir.path() / name)) {
          test::WriteFile(side->dir.path() / name, name);
        }
      }
    }
    std::mt19937 left(seed * 7919), right(seed * 7919);
    for (int step = 0; step < 150; ++step) {
      const std::string a = Step(plain, left, outside.path());
      const std::string b = Step(kept, right, outside.path());
      ASSERT_EQ(a, b) << "seed " << seed << ", step " << step << (notices ? "" : ", no notices");
      if (step % 10 == 9) {
        ASSERT_EQ(Tree(plain.dir.path()), Tree(kept.dir.path()))
            << "seed " << seed << ", step " << step << ": " << a;
      }
    }
  }
  dosfolders::UseNotices(true);
}

TEST(DosFolders, AgreeWithThePlainListingOverRandomTreesAndEdits) { CompareOverSeeds(true); }

TEST(DosFolders, AgreeWithThePlainListingByChangeTimeAlone) { CompareOverSeeds(false); }

// A folder changed in the same clock tick as it was listed: the change-time check cannot see the
// change in the folder's stamp, so such a listing is not trusted; neither with notices.
TEST(DosFolders, AChangeInTheTickOfTheListingIsSeen) {
  for (bool notices : {false, true}) {
    dosfolders::UseNotices(notices);
    test::TempDir dir;
    test::WriteFile(dir.path() / "KEEP.DXF", "x");
    Dos dos;
    dos.MapDrive('C', dir.path());
    for (int i = 0; i < 300; ++i) {
      const std::string name = "F" + std::to_string(i) + ".DXF";
      DirEntry e;
      ASSERT_TRUE(dos.FirstEntry("C:\\*.*", 0, e));
      test::WriteFile(dir.path() / name, "x");  // at once, from outside the Dos
      EXPECT_EQ(test::ErrorOf([&] { dos.Close(dos.Open("C:\\" + name, OpenMode::kInput)); }), 0)
          << name << (notices ? "" : ", no notices");
      fs::remove(dir.path() / name);
      EXPECT_EQ(test::ErrorOf([&] { dos.Open("C:\\" + name, OpenMode::kInput); }),
                err::kFileNotFound)
          << name << (notices ? "" : ", no notices");
    }
  }
  dosfolders::UseNotices(true);
}

// The rule behind it, on stamps made up: within a tick of the clock (or, on a file system of
// whole seconds, within 2 s) of the folder's last change a listing is not kept.
TEST(DosFolders, AListingIsKeptOnlyWhenItsFolderChangedATickBefore) {
  timespec tick{};
  ASSERT_EQ(::clock_getres(CLOCK_REALTIME_COARSE, &tick), 0);
  const int64_t tickNs = tick.tv_sec * 1000000000LL + tick.tv_nsec;
  const auto at = [](int64_t ns) {
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  };
  const int64_t before = 1800000000LL * 1000000000 + 500000000;  // half past a second
  struct {
    int64_t changed;  // the folder's change (and modification) time
    bool kept;
  } kCases[] = {
      {before - 1000000000, true},        // a second before
      {before - tickNs - 1000000, true},  // a tick and a millisecond before
      {before - tickNs / 2, false},       // within the tick
      {before, false},                    // the same moment
      {before + 1000000, false},          // stamped after the listing began
      {before - 500000000, false},        // the whole second: granularity 2 s
      {before - 1500000000, false},       // a whole second before: still within 2 s
      {before - 3500000000LL, true},      // whole seconds, 3 s before
  };
  for (const auto& c : kCases) {
    struct stat st {};
    st.st_ctim = at(c.changed);
    st.st_mtim = at(c.changed);
    EXPECT_EQ(dosfolders::TrustedListing(st, at(before)), c.kept) << c.changed - before << " ns";
  }
}

// The listings a child inherits: it sees what changed after the fork (made by its parent, as by
// any other process), and its fresh run names every file as a fresh run with the plain listing
// does; with the fork calls, and without them.
TEST(DosFolders, AForkedChildInheritsTheListingsAndSeesLaterChanges) {
  for (bool prepared : {true, false}) {
    test::TempDir dir;
    for (const char* name : {"LongName1.dxf", "B.DXF", "t.dxf"}) {
      test::WriteFile(dir.path() / name, name);
    }
    Dos::KeepFolder(dir.path());
    // Before the fork, after the listing: known to the parent's notices only.
    test::WriteFile(dir.path() / "LongName3.dxf", "LongName3.dxf");
    test::WriteFile(dir.path() / "C.DXF", "C.DXF");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    if (prepared) Dos::BeforeFork({dir.path()});
    const pid_t pid = ::fork();
    if (prepared) Dos::AfterFork(pid == 0);
    if (pid == 0) {
      char byte = 0;
      if (::read(go[0], &byte, 1) != 1) ::_exit(2);
      Dos kept, plain;
      kept.MapDrive('C', dir.path());
      plain.MapDrive('C', dir.path());
      plain.UsePlainListing();
      const bool same =
          Found(kept, "C:\\*.*", 0) == Found(plain, "C:\\*.*", 0) &&
          test::ErrorOf([&] { kept.Close(kept.Open("C:\\T.DXF", OpenMode::kInput)); }) == 0 &&
          test::ErrorOf([&] { kept.Close(kept.Open("C:\\C.DXF", OpenMode::kInput)); }) == 0 &&
          test::ErrorOf([&] { kept.Open("C:\\B.DXF", OpenMode::kInput); }) == err::kFileNotFound;
      ::_exit(same ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    // After the fork: a long name that takes the first alias, a case twin, one file gone.
    test::WriteFile(dir.path() / "LongName0.dxf", "LongName0.dxf");
    test::WriteFile(dir.path() / "T.DXF", "T.DXF");
    fs::remove(dir.path() / "B.DXF");
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (prepared ? "with" : "without") << " the fork calls";
    ::close(go[0]);
    ::close(go[1]);
  }
}

}  // namespace
}  // namespace mz
