#include "tests/hardening/fuzz_targets.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <stdexcept>

#include "autofix/autofix.hpp"
#include "console/console.hpp"
#include "dxf/reader.hpp"
#include "dxf/scan.hpp"
#include "dxf/text.hpp"
#include "hardcopy/hardcopy.hpp"
#include "platform/errors.hpp"
#include "platform/input.hpp"
#include "platform/machine.hpp"
#include "platform/printer_port.hpp"
#include "program/program.hpp"
#include "program/settings.hpp"
#include "report/header_report.hpp"
#include "tests/support/support.hpp"

namespace mz::fuzz {

namespace fs = std::filesystem;

namespace {

// Delivers one key each time the program waits, as the headless front end does (keys pushed
// ahead would be discarded by the screens that clear the keyboard first); waiting with no key
// left ends the program, as a used-up key script does.
class ScriptFrontEnd : public FrontEnd {
 public:
  explicit ScriptFrontEnd(Keyboard& keyboard) : keyboard_(keyboard) {}
  void Add(const std::string& key) { keys_.push_back(key); }
  void Idle() override {
    if (keys_.empty()) throw ProgramEnd{3};
    keyboard_.Push(keys_.front());
    keys_.pop_front();
  }

 private:
  Keyboard& keyboard_;
  std::deque<std::string> keys_;
};

class CountingSink : public PrinterSink {
 public:
  explicit CountingSink(size_t* count) : count_(count) {}
  bool Open() override { return true; }
  bool Write(uint8_t) override {
    ++*count_;
    return true;
  }

 private:
  size_t* count_;
};

// A headless machine on the workspace's drive C: with the jobs' program record.
struct JobRig {
  Machine machine;
  ScriptFrontEnd frontEnd{machine.keyboard};
  Console console{machine};
  Program program{console};
  size_t printed = 0;

  // MIZARO_FUZZ_DEBUG shows the screen each run ends on (for checking a target's keys).
  ~JobRig() {
    if (std::getenv("MIZARO_FUZZ_DEBUG") == nullptr) return;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      std::fprintf(stderr, "%s\n", test::ToUtf8(machine.text.RowBytes(row)).c_str());
    }
  }
  explicit JobRig(const Workspace& w) {
    machine.dos.MapDrive('C', w.drive());
    machine.frontEnd = &frontEnd;
    machine.pointer.SetPresent(false);
    machine.printer.SetSink(std::make_unique<CountingSink>(&printed));
  }
  // Keys for the selector (drive line, parent line, the drawing) and the prompts after it.
  void ChooseTheDrawing() {
    for (const std::string& k : {key::kDown, key::kDown, key::kEnter, key::kEnter, key::kEnter}) {
      frontEnd.Add(k);
    }
  }
  // Runs a job as the main loop would: the program's errors and ends are sound outcomes.
  template <typename Job>
  void Run(Job job) {
    try {
      job();
    } catch (const ProgramError&) {
    } catch (const ProgramEnd&) {
    } catch (const std::bad_alloc&) {
      throw Finding{"memory", "an allocation failed (std::bad_alloc)"};
    }
    try {
      machine.dos.CloseAll();
    } catch (const ProgramError&) {
    }
  }
};

std::string Settings(std::initializer_list<std::string> extra) {
  std::string s =
      "DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\OUT\\\r\nPRINTER=NUL\r\n";
  for (const std::string& line : extra) s += line + "\r\n";
  return s;
}

void Put(const fs::path& path, std::string_view bytes) { test::WriteFile(path, bytes); }

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

std::vector<std::string> DrawingSeeds() {
  return LoadSeeds({test::CorpusPath(""), test::TestDataPath("dxf"), test::TestDataPath("hardcopy"),
                    test::TestDataPath("hardening")},
                   {".dxf"}, 256 << 10);
}

// Reader: groups to the end, every value through the number reader and back.
void ReaderTarget(const Workspace& w, std::string_view input) {
  w.Reset();
  Put(w.drive() / "E.DXF", input);
  Dos dos;
  dos.MapDrive('C', w.drive());
  try {
    DrawingInput in(dos, "C:\\E.DXF");
    GroupView group;
    std::string code, value;
    while (!in.AtEnd()) {
      ReadGroupView(in, group);
      code = group.codeLine;
      value = group.value;
      if (!(group.code == CodeOfLine(code))) {
        throw Finding{"code", "a group's code is not that of its code line"};
      }
      NormaliseCode(code);
      for (const std::string* text : {&code, &value}) {
        double v = 0;
        try {
          v = DxfNumber(*text);
        } catch (const ProgramError& e) {
          if (e.number != err::kOverflow) throw;
          continue;
        }
        if (!std::isfinite(v)) {
          throw Finding{"number", "DxfNumber gave a value that is not finite"};
        }
        const std::string back = NumberText(v, 16);
        double again = DxfNumber(back);
        if (std::fabs(again - v) > 1e-14 * std::fabs(v)) {
          throw Finding{"number-text", "NumberText(" + back + ") reads back as another value"};
        }
        if (std::fabs(v) < 3.0e38) NumberText(static_cast<float>(v), 7);
        DecimalText(v);
      }
    }
    in.Close();
  } catch (const ProgramError&) {
  }
  w.CheckNothingOutside();
}

// Data check and header scan.
void ScanTarget(const Workspace& w, std::string_view input) {
  w.Reset();
  Put(w.drive() / "DXF" / "A.DXF", input);
  JobRig rig(w);
  rig.Run([&] {
    DrawingMeasures measures;
    std::string lastKey;
    ScanDrawingExtents(rig.console, "C:\\DXF\\A.DXF", measures, lastKey);
    DrawingInput in(rig.machine.dos, "C:\\DXF\\A.DXF");
    GroupPair group;
    SkipToValue(in, group, "HEADER");
    if (!in.AtEnd()) ScanHeader(in, group, measures);
  });
  w.CheckNothingOutside();
}

bool IsReport(const std::string& path) { return path.ends_with(".HED"); }

// The settings reader and loader, then the header report with those settings.
void SettingsTarget(const Workspace& w, std::string_view input) {
  w.Reset();
  Put(w.drive() / "DXF" / "A.DXF",
      "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$EXTMIN\r\n 10\r\n"
      "0\r\n 20\r\n0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
  Put(w.drive() / "MIZARO.SET", input);
  JobRig rig(w);
  rig.Run([&] {
    std::vector<std::string> keys = {"DXFPATH", "DXFFILE", "PRINTER", "PAPER",
                                     "OUTPATH", "TEXTCUT", "TEXTLEN", ""};
    ReadSettingsFile(rig.machine.dos, keys);
  });
  const Workspace::Files before = w.Snapshot();
  rig.ChooseTheDrawing();
  rig.Run([&] { HeaderReport(rig.program); });
  // Whatever the settings say, the job writes reports only.
  w.CheckOthersUntouched(before, IsReport);
  w.CheckNothingOutside();
}

// The report into another folder, beside the drawing, or (by the input's length) with the
// drawing itself named like its report: that one is never written.
void ReportTarget(const Workspace& w, std::string_view input) {
  w.Reset();
  const bool clash = input.size() % 3 == 2;
  const std::string drawing = clash ? "DXF/A.HED" : "DXF/A.DXF";
  Put(w.drive() / drawing, input);
  Put(w.drive() / "MIZARO.SET", input.size() % 3 == 0
                                    ? Settings({})
                                    : std::string("DXFPATH=C:\\DXF\\\r\nDXFFILE=") +
                                          (clash ? "*.HED" : "*.DXF") +
                                          "\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\nPRINTER=NUL\r\n");
  const Workspace::Files before = w.Snapshot();
  JobRig rig(w);
  rig.ChooseTheDrawing();
  rig.Run([&] { HeaderReport(rig.program); });
  w.CheckOthersUntouched(before, [&](const std::string& p) { return IsReport(p) && p != drawing; });
  w.CheckNothingOutside();
}

// Either mode, the output in another folder or (by the input's length) beside the drawing:
// afterwards the drawing stands as it was, or it was corrected and its old text is the ".ORG";
// no other file of the drive changed.
void AutoFixTarget(const Workspace& w, std::string_view input, int16_t mode) {
  w.Reset();
  const bool beside = (input.size() / 3) % 2 == 1;
  const fs::path drawing = w.drive() / "DXF" / "A.DXF";
  const fs::path backup = w.drive() / "DXF" / "A.ORG";
  const fs::path corrected = w.drive() / (beside ? "DXF" : "OUT") / "A.DXF";
  Put(drawing, input);
  std::vector<std::string> extra;
  if (input.size() % 3 == 1) extra = {"TEXTCUT=1", "TEXTLEN=5"};
  if (input.size() % 3 == 2) extra = {"TEXTCUT=1", "TEXTLEN=1"};
  std::string settings = beside ? "DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\n"
                                  "OUTPATH=C:\\DXF\\\r\nPRINTER=NUL\r\n"
                                : Settings({});
  for (const std::string& line : extra) settings += line + "\r\n";
  Put(w.drive() / "MIZARO.SET", settings);
  const Workspace::Files before = w.Snapshot();
  JobRig rig(w);
  rig.ChooseTheDrawing();
  rig.Run([&] { AutoFix(rig.program, static_cast<FixMode>(mode)); });
  const std::string m = " (mode " + std::to_string(mode) + (beside ? ", beside" : "") + ")";
  if (Exists(backup)) {
    if (test::ReadFile(backup) != input) {
      throw Finding{"lost-drawing", "the .ORG differs from the drawing" + m};
    }
    if (!Exists(corrected)) throw Finding{"no-corrected", "a .ORG but no corrected file" + m};
    if (!beside && Exists(drawing)) {
      throw Finding{"both", "the drawing and its .ORG both stand" + m};
    }
  } else {
    if (!Exists(drawing) || test::ReadFile(drawing) != input) {
      throw Finding{"lost-drawing", "no .ORG and the drawing is not as it was" + m};
    }
    if (!beside && Exists(corrected)) {
      throw Finding{"left-corrected", "a corrected file without .ORG" + m};
    }
  }
  w.CheckOthersUntouched(before, [&](const std::string& p) {
    return p == "DXF/A.DXF" || p == "DXF/A.ORG" || p == "OUT/A.DXF";
  });
  w.CheckNothingOutside();
}

// The hard copy on NEC or LIPS (chosen by the input's length) to a printer that takes all.
void HardCopyTarget(const Workspace& w, std::string_view input) {
  w.Reset();
  Put(w.drive() / "DXF" / "A.DXF", input);
  const char* printer = input.size() % 2 ? "PRINTER=LIPS" : "PRINTER=NEC";
  static const char* const kPapers[] = {"PAPER=A3", "PAPER=A4", "PAPER=B4", "PAPER=B5"};
  const char* paper = kPapers[(input.size() / 2) % 4];
  Put(w.drive() / "MIZARO.SET",
      std::string("DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nOUTPATH=C:\\OUT\\\r\n") + printer +
          "\r\n" + paper + "\r\n");
  const Workspace::Files before = w.Snapshot();
  JobRig rig(w);
  rig.ChooseTheDrawing();
  rig.Run([&] { HardCopyJob(rig.program); });
  w.CheckOthersUntouched(before, [](const std::string&) { return false; });
  w.CheckNothingOutside();
}

const std::vector<std::string> kSettingsDictionary = {
    "DXFPATH=",
    "DXFFILE=",
    "PRINTER=",
    "PAPER=",
    "OUTPATH=",
    "TEXTCUT=",
    "TEXTLEN=",
    "C:\\DXF\\",
    "C:\\OUT\\",
    "*.DXF",
    "*.*",
    "A0",
    "A1",
    "A2",
    "A3",
    "A4",
    "LIPS",
    "NEC",
    "NUL",
    "C:\\..\\..\\",
    "..\\",
    "D:\\",
    "Z:\\",
    "\\",
    "C:",
    "\x81\x40",
    "ｄｘｆｐａｔｈ＝",
    "ＤＸＦＰＡＴＨ",
    "=",
    "==",
    "32767",
    "32768",
    "-32769",
    "1e9",
    "0.5",
    "2.5",
    "-0.5",
    "/etc/",
    "C:\\DXF",
    "C:\\DXF\\*.DXF",
    "表\\",
    "ﾃｽﾄ",
};

const std::vector<std::string> kSettingsSeeds = {
    "DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPRINTER=NUL\r\nPAPER=A3\r\nOUTPATH=C:\\OUT\\\r\n"
    "TEXTCUT=1\r\nTEXTLEN=20\r\n",
    "dxfpath = c:\\dxf\\\nDXFFILE=*.dxf\npaper=a4\noutpath=C:\\OUT\\\nPRINTER=LIPS\n",
    "ＤＸＦＰＡＴＨ＝Ｃ：￥\r\nDXFPATH=C:\\DXF\\\r\nDXFFILE=DXF\r\nPAPER=A0\r\nOUTPATH=C:\\\r\n",
    "DXFPATH=\r\nDXFFILE=*.DXF\r\nPAPER=A9\r\nOUTPATH=C:\\OUT\\\r\n",
    "DXFPATH=C:\\..\\..\\\r\nDXFFILE=*.*\r\nPAPER=A1\r\nOUTPATH=C:\\OUT\\..\\..\\\r\n"
    "TEXTCUT=1.5\r\nTEXTLEN=-2.5\r\n",
    "",
};

}  // namespace

Workspace::Workspace() : previousDirectory_(fs::current_path()) {
  char pattern[] = "/tmp/mizaro-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  fs::create_directories(drive());
  fs::current_path(drive());
}

Workspace::~Workspace() {
  std::error_code ec;
  fs::current_path(previousDirectory_, ec);
  fs::remove_all(root_, ec);
}

void Workspace::Reset() const {
  for (const auto& e : fs::directory_iterator(drive())) fs::remove_all(e.path());
  fs::create_directories(drive() / "DXF");
  fs::create_directories(drive() / "OUT");
  for (const char* name : {"DXF/a.dxf", "DXF/LongName1.dxf", "DXF/LongName2.dxf",
                           "DXF/\x90\x7D\x96\xCA.DXF", "DXF/\xFF\xFE.dxf", "OUT/B.HED"}) {
    Put(drive() / name, std::string("another user's file ") + name + "\r\n");
  }
}

Workspace::Files Workspace::Snapshot() const {
  Files files;
  for (const auto& e : fs::recursive_directory_iterator(drive())) {
    if (e.is_regular_file()) {
      files[fs::relative(e.path(), drive()).native()] = test::ReadFile(e.path());
    }
  }
  return files;
}

void Workspace::CheckOthersUntouched(
    const Files& before, const std::function<bool(const std::string&)>& isOutput) const {
  const Files after = Snapshot();
  for (const auto& [path, bytes] : before) {
    if (isOutput(path)) continue;
    auto it = after.find(path);
    if (it == after.end()) throw Finding{"lost-file", "a file of the drive went: " + path};
    if (it->second != bytes) throw Finding{"changed-file", "a file of the drive changed: " + path};
  }
  for (const auto& [path, bytes] : after) {
    if (!before.count(path) && !isOutput(path)) {
      throw Finding{"left-file", "a file that is no output appeared: " + path};
    }
  }
}

void Workspace::CheckNothingOutside() const {
  for (const auto& e : fs::directory_iterator(root_)) {
    if (e.path().filename() != "c") {
      std::string name = e.path().filename().string();
      fs::remove_all(e.path());
      throw Finding{"outside", "a file was written outside the drive: " + name};
    }
  }
}

std::vector<std::string> TargetNames() {
  return {"reader", "settings", "scan", "report", "autofix1", "autofix2", "hardcopy"};
}

TargetInfo MakeTarget(const std::string& name, const Workspace& workspace) {
  const Workspace* w = &workspace;
  TargetInfo t;
  t.name = name;
  if (name == "settings") {
    t.run = [w](std::string_view in) { SettingsTarget(*w, in); };
    t.seeds = kSettingsSeeds;
    for (const std::string& s : LoadSeeds({test::TestDataPath("hardening")}, {".set"}, 1 << 20)) {
      t.seeds.push_back(s);
    }
    t.dictionary = kSettingsDictionary;
    return t;
  }
  t.seeds = DrawingSeeds();
  if (name == "reader") {
    t.run = [w](std::string_view in) { ReaderTarget(*w, in); };
  } else if (name == "scan") {
    t.run = [w](std::string_view in) { ScanTarget(*w, in); };
  } else if (name == "report") {
    t.run = [w](std::string_view in) { ReportTarget(*w, in); };
  } else if (name == "autofix1") {
    t.run = [w](std::string_view in) { AutoFixTarget(*w, in, 1); };
  } else if (name == "autofix2") {
    t.run = [w](std::string_view in) { AutoFixTarget(*w, in, 2); };
  } else if (name == "hardcopy") {
    t.run = [w](std::string_view in) { HardCopyTarget(*w, in); };
  } else {
    throw std::invalid_argument("no fuzz target " + name);
  }
  return t;
}

}  // namespace mz::fuzz
