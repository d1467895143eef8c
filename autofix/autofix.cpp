#include "autofix/autofix.hpp"

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "autofix/autofix_internal.hpp"
#include "console/console.hpp"
#include "console/file_selector.hpp"
#include "console/helpers.hpp"
#include "console/no_header_warning.hpp"
#include "dxf/reader.hpp"
#include "dxf/scan.hpp"
#include "dxf/text.hpp"
#include "measure/scan_all.hpp"
#include "platform/errors.hpp"

namespace mz {
namespace autofix {
namespace {

constexpr std::string_view kBlankLine =
    "                                                            ";  // 60 blanks

// True when text upper-cased (ASCII letters) equals the upper-case keyword.
bool EqualsUpper(std::string_view text, std::string_view keyword) {
  if (text.size() != keyword.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool IsInteger(std::string_view text) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The files of one correction: the drawing moved to its ".ORG" name and read from there, and
// the corrected drawing written anew. Until Finish, Restore puts everything back as it was.
class CorrectionFiles {
 public:
  CorrectionFiles(Dos& dos, const Settings& settings, const std::string& name)
      : dos_(dos),
        drawingPath_(DrawingPath(settings.drawingDirectory, name, settings.drawingExtension)),
        backupPath_(settings.drawingDirectory + name + ".ORG"),
        correctedPath_(settings.outputDirectory + name + "." + settings.drawingExtension) {}

  // MakeBackup: the rename, then the input from the backup and the corrected file.
  void MakeBackup() {
    dos_.Rename(drawingPath_, backupPath_);
    moved_ = true;
    input_.emplace(dos_, backupPath_);
    output_ = dos_.Open(correctedPath_, OpenMode::kOutput);
  }

  DrawingInput& input() { return *input_; }
  // Lines are gathered into large pieces for the DOS layer: one call per line would cost as much
  // as the rest of the correction.
  void Write(std::string_view line) {
    if (line.size() + 2 > kPendingCapacity - pendingSize_) {
      // Longer than any line read: handed on at once after what is pending.
      WritePending();
      dos_.Write(output_, line);
      dos_.Write(output_, "\r\n");
      return;
    }
    char* const at = pending_.get() + pendingSize_;
    CopyLine(at, line);
    at[line.size()] = '\r';
    at[line.size() + 1] = '\n';
    pendingSize_ += line.size() + 2;
    if (pendingSize_ >= kPendingBytes) WritePending();
  }
  void Write(const GroupView& group) {
    Write(group.code);
    Write(group.value);
  }

  void Finish() {
    input_->Close();
    input_.reset();
    WritePending();
    dos_.Close(output_);
    output_ = 0;
    moved_ = false;
  }

  // After a failure: the incomplete corrected file removed and the drawing back under its own
  // name (in this order, since the corrected file may stand at the drawing's own path).
  void Restore() noexcept {
    try {
      input_.reset();
    } catch (...) {
    }
    if (output_ != 0) {
      try {
        dos_.Close(output_);
      } catch (...) {
      }
      try {
        dos_.Remove(correctedPath_);
      } catch (...) {
      }
      output_ = 0;
    }
    if (moved_) {
      try {
        dos_.Rename(backupPath_, drawingPath_);
      } catch (...) {
      }
      moved_ = false;
    }
  }

 private:
  void WritePending() {
    dos_.Write(output_, std::string_view(pending_.get(), pendingSize_));
    pendingSize_ = 0;
  }

  // memcpy of a line; the short lines of a drawing by fixed-size moves of the bytes, which
  // cost less than the call.
  static void CopyLine(char* to, std::string_view line) {
    const char* from = line.data();
    const size_t n = line.size();
    if (n >= 8 && n <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
      for (size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
      std::memcpy(to, from, n);
    }
  }

  static constexpr size_t kPendingBytes = size_t{64} << 10;
  // Room for the pieces and one more line of the longest kind the input hands out.
  static constexpr size_t kPendingCapacity = kPendingBytes + Dos::kMaxLineBytes + 2;

  Dos& dos_;
  std::string drawingPath_;
  std::string backupPath_;
  std::string correctedPath_;
  std::optional<DrawingInput> input_;
  int output_ = 0;
  bool moved_ = false;
  // Written lines not yet handed to the DOS layer: pending_[0, pendingSize_).
  std::unique_ptr<char[]> pending_{new char[kPendingCapacity]};
  size_t pendingSize_ = 0;
};

// Runs a correction between MakeBackup and the closing of both files; whatever fails on the way
// leaves the drawing exactly as it was, and the failure goes on to the error handler.
template <typename Body>
void CorrectWithBackup(Program& program, Body body) {
  CorrectionFiles files(program.console.dos(), program.settings, program.currentDrawingName);
  try {
    files.MakeBackup();
    body(files);
    files.Finish();
  } catch (...) {
    files.Restore();
    throw;
  }
}

void WriteAreaVariables(CorrectionFiles& out, const Extents& e) {
  struct Line {
    std::string_view name;
    double x, y;
  };
  const Line lines[] = {{"$EXTMIN", e.minX, e.minY},
                        {"$EXTMAX", e.maxX, e.maxY},
                        {"$LIMMIN", e.minX, e.minY},
                        {"$LIMMAX", e.maxX, e.maxY}};
  for (const Line& l : lines) {
    out.Write("  9");
    out.Write(l.name);
    out.Write(" 10");
    out.Write(NumberText(l.x, 16));
    out.Write(" 20");
    out.Write(NumberText(l.y, 16));
  }
}

bool IsAreaVariable(std::string_view value) {
  return value == "$EXTMIN" || value == "$LIMMIN" || value == "$EXTMAX" || value == "$LIMMAX";
}

void CorrectArea(CorrectionFiles& files, const Extents& extents) {
  DrawingInput& in = files.input();
  GroupView group;
  std::string dropped;

  ReadGroupView(in, group);
  while (group.value != "SECTION") {
    files.Write(group);
    ReadGroupView(in, group);
  }
  files.Write(group);

  ReadGroupView(in, group);
  if (group.value == "HEADER") {
    files.Write(group);
    WriteAreaVariables(files, extents);
    ReadGroupView(in, group);
    while (group.value != "ENDSEC" && !AtEndOfInput(in)) {
      if (IsAreaVariable(group.value)) {
        // The variable's 10 and 20 groups go with it, and a 30 group after them.
        for (int i = 0; i < 4; ++i) in.ReadLine(dropped);
        ReadGroupView(in, group);
        if (DxfNumber(group.code) == 30) ReadGroupView(in, group);
        continue;
      }
      files.Write(group);
      ReadGroupView(in, group);
    }
    files.Write(group);
  } else {
    // A new HEADER section in front of the first section.
    files.Write("  2");
    files.Write("HEADER");
    WriteAreaVariables(files, extents);
    static constexpr std::string_view kHeaderEnd[] = {"  0", "ENDSEC", "  0", "SECTION"};
    for (std::string_view line : kHeaderEnd) files.Write(line);
    files.Write(group);
  }

  while (group.value != "EOF" && !AtEndOfInput(in)) {
    ReadGroupView(in, group);
    files.Write(group);
  }
  if (group.value != "EOF") {
    files.Write("  0");
    files.Write("EOF");
  }
}

// The entity correction over the lines of the drawing, with the area as inclusive bounds.
class EntityCorrection {
 public:
  EntityCorrection(CorrectionFiles& files, const Extents& area, const Settings& settings)
      : files_(files), in_(files.input()), area_(area), settings_(settings) {}

  void Run() {
    GroupView group;
    ReadGroupView(in_, group);
    files_.Write(group);
    current_ = group.value;
    for (;;) {
      if (IsMeasured(current_)) {
        CopyEntity();
      } else if (EqualsUpper(current_, "CIRCLE")) {
        RewriteCircle();
      } else if (EqualsUpper(current_, "EOF")) {
        break;
      } else {
        code_ = in_.ReadLineView(codeHeld_);
        files_.Write(code_);
      }
      // The value line of the group whose code was just written.
      current_ = TrimmedView(in_.ReadLineView(currentHeld_));
      files_.Write(current_);
      if (in_.AtEnd()) break;
    }
  }

 private:
  static bool IsMeasured(std::string_view value) {
    static constexpr std::string_view kMeasuredEntityNames[] = {"LINE", "POINT", "POLY",  "SOLID",
                                                                "TEXT", "TRACE", "VERTEX"};
    for (std::string_view name : kMeasuredEntityNames) {
      if (EqualsUpper(value, name)) return true;
    }
    return false;
  }

  // Reads lines into code_ until one that is a group code (its number into codeNumber_); the
  // others are dropped.
  CodeLine ReadCodeLine() {
    for (;;) {
      code_ = in_.ReadLineView(codeHeld_);
      CodeLine kind = ClassifyCodeLine(code_, codeNumber_);
      if (kind != CodeLine::kNotACode) return kind;
    }
  }

  bool EndsEntity(CodeLine kind) const {
    // A plausible code line numbered 0 is "0" (ClassifyCodeLine).
    return kind == CodeLine::kPlausible && codeNumber_ == 0.0;
  }

  // The groups of a measured entity, up to and including the code line of the next 0 group.
  void CopyEntity() {
    for (;;) {
      CodeLine kind = ReadCodeLine();
      files_.Write(code_);
      if (kind == CodeLine::kWholeGroup) {
        value_ = in_.ReadLineView(valueHeld_);
        files_.Write(value_);
        continue;
      }
      if (EndsEntity(kind)) return;
      value_ = in_.ReadLineView(valueHeld_);
      const double n = codeNumber_;
      if (n == 1) {
        CutText();
        files_.Write(value_);
      } else if (n >= 10 && n <= 19) {
        WriteCoordinate(area_.minX, area_.maxX);
      } else if (n >= 20 && n <= 29) {
        WriteCoordinate(area_.minY, area_.maxY);
      } else if (n == 50) {
        files_.Write(NumberText(AngleIntoTurn(DxfNumber(value_)), 7));
      } else {
        files_.Write(value_);
      }
    }
  }

  void CutText() {
    if (settings_.textCut != 1) return;
    if (static_cast<int64_t>(value_.size()) <= settings_.textLength) return;
    if (settings_.textLength <= 0) throw ProgramError{err::kInvalidArgument};
    value_ = value_.substr(0, TextCutLength(value_, settings_.textLength));
  }

  void WriteCoordinate(double min, double max) {
    double v = DxfNumber(value_);
    if (v > max || v < min) {
      files_.Write(" 0");
    } else {
      files_.Write(value_);
    }
  }

  // A CIRCLE becomes its 10, 20 and 40 groups only; the working values carry over from the
  // circle before when a group is missing.
  void RewriteCircle() {
    for (;;) {
      CodeLine kind = ReadCodeLine();
      if (EndsEntity(kind)) break;
      value_ = in_.ReadLineView(valueHeld_);
      const double n = codeNumber_;
      if (n == 10) {
        centreX_ = DxfNumber(value_);
      } else if (n == 20) {
        centreY_ = DxfNumber(value_);
      } else if (n == 40) {
        radius_ = DxfNumber(value_);
      }
    }
    double left = Finite(centreX_ - radius_);
    double bottom = Finite(centreY_ - radius_);
    double right = Finite(centreX_ + radius_);
    double top = Finite(centreY_ + radius_);
    bool outside =
        left < area_.minX || bottom < area_.minY || right > area_.maxX || top > area_.maxY;
    if (outside) {
      static constexpr std::string_view kSmallCircle[] = {" 10", " 1", " 20", " 1", " 40", " 0.1"};
      for (std::string_view line : kSmallCircle) files_.Write(line);
    } else {
      files_.Write(" 10");
      files_.Write(NumberText(centreX_, 16));
      files_.Write(" 20");
      files_.Write(NumberText(centreY_, 16));
      files_.Write(" 40");
      files_.Write(NumberText(radius_, 16));
    }
    files_.Write(code_);
  }

  static double Finite(double v) {
    if (!std::isfinite(v)) throw ProgramError{err::kOverflow};
    return v;
  }

  CorrectionFiles& files_;
  DrawingInput& in_;
  Extents area_;
  const Settings& settings_;
  // The lines are views into the input's buffer (or into the held strings), each used only
  // before the next read.
  std::string_view current_;  // the value of the group being looked at
  std::string_view code_;     // K: the code line as read
  std::string_view value_;    // W: the value line as read
  std::string currentHeld_, codeHeld_, valueHeld_;
  double codeNumber_ = 0.0;  // DxfNumber of code_
  double centreX_ = 0.0, centreY_ = 0.0, radius_ = 0.0;
};

}  // namespace

CodeLine ClassifyCodeLine(std::string_view line, double& number) {
  // The common form first: ASCII blanks around one to four digits; most often a blank and two
  // digits or two blanks and one.
  size_t i = 0;
  size_t digits = 0;
  int value = 0;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (line.size() == 3 && line[0] == ' ' && isDigit(line[2]) &&
      (line[1] == ' ' || isDigit(line[1]))) {
    digits = line[1] == ' ' ? 1 : 2;
    value = (digits == 2 ? (line[1] - '0') * 10 : 0) + (line[2] - '0');
    i = 3;
  } else {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t first = i;
    while (i < line.size() && i - first < 5 && isDigit(line[i])) {
      value = value * 10 + (line[i] - '0');
      ++i;
    }
    digits = i - first;
    while (i < line.size() && line[i] == ' ') ++i;
  }
  if (digits >= 1 && digits <= 4 && i == line.size()) {
    number = value;
    if (value == 0) return digits == 1 ? CodeLine::kPlausible : CodeLine::kNotACode;
    return value < 100 ? CodeLine::kPlausible : CodeLine::kWholeGroup;
  }

  std::string_view trimmed = TrimmedView(line);
  if (trimmed == "0") {
    number = 0.0;
    return CodeLine::kPlausible;
  }
  number = DxfNumber(line);
  if (number > 0 && number < 100) return CodeLine::kPlausible;
  if (IsInteger(trimmed) && (number >= 100 || number < 0)) return CodeLine::kWholeGroup;
  return CodeLine::kNotACode;
}

CodeLine ClassifyCodeLine(std::string_view line) {
  double number = 0.0;
  return ClassifyCodeLine(line, number);
}

size_t TextCutLength(std::string_view text, int textLength) {
  size_t keep = static_cast<size_t>(textLength);
  size_t i = 0;
  while (i < keep && i < text.size()) {
    if (IsLeadByte(static_cast<unsigned char>(text[i]))) {
      if (i + 1 == keep) return keep - 1;
      i += 2;
    } else {
      ++i;
    }
  }
  return keep;
}

float AngleIntoTurn(double angle) {
  double turned = angle + 360.0;
  double whole = std::floor(turned);
  double result = std::fmod(whole, 360.0) + (turned - whole);
  if (!std::isfinite(result) || std::fabs(result) > 3.4028234663852886e38) {
    throw ProgramError{err::kOverflow};
  }
  return static_cast<float>(result);
}

int16_t CheckOutputSpace(Program& program) {
  Console& console = program.console;
  Dos& dos = console.dos();
  const Settings& settings = program.settings;

  DirSearch search;
  DirEntry entry;
  std::string path =
      DrawingPath(settings.drawingDirectory, program.currentDrawingName, settings.drawingExtension);
  if (!dos.FindFirst(path, 0x37, search, entry)) throw ProgramError{err::kFileNotFound};
  int64_t size = entry.size;

  int64_t free = 0;
  if (!settings.outputDirectory.empty()) {
    int letter = std::toupper(static_cast<unsigned char>(settings.outputDirectory[0]));
    DiskFreeInfo info;
    if (letter >= 'A' && letter <= 'Z' && dos.DiskFree(letter - 'A' + 1, info)) {
      free = static_cast<int64_t>(info.freeClusters) * info.sectorsPerCluster * info.bytesPerSector;
    }
  }

  if (size <= free) return 0;
  console.SetTextColour(7);
  console.WriteLine(kBlankLine);
  console.WriteLine("ファイルの容量：" + FormatNumberField(size, 11, true) + "         ");
  console.WriteLine("ディスク空容量：" + FormatNumberField(free, 11, true) + "         ");
  console.WriteLine(kBlankLine);
  return -1;
}

void FixAreaByEntities(Program& program) {
  const Settings& settings = program.settings;
  std::string lastKey;
  const std::string path =
      DrawingPath(settings.drawingDirectory, program.currentDrawingName, settings.drawingExtension);
  if (settings.entitiesAll) {
    ScanDrawingExtentsAll(program.console, path, program.measures, lastKey);
  } else {
    ScanDrawingExtents(program.console, path, program.measures, lastKey);
  }
  if (lastKey == "\x1b") return;
  const Extents extents = program.measures.drawingExtents;
  CorrectWithBackup(program, [&](CorrectionFiles& files) {
    ShowMessageLine(program.console, 18, "データの修正中・・・");
    CorrectArea(files, extents);
  });
}

void FixEntitiesByArea(Program& program) {
  Console& console = program.console;
  const Settings& settings = program.settings;
  ShowMessageLine(console, 18, "データのチェック中・・・");
  {
    DrawingInput input(console.dos(),
                       DrawingPath(settings.drawingDirectory, program.currentDrawingName,
                                   settings.drawingExtension));
    GroupPair group;
    ReadGroupPair(input, group);
    while (!AtEndOfInput(input)) {
      if (EqualsUpper(group.value, "HEADER")) {
        ScanHeader(input, group, program.measures);
        break;
      }
      ReadGroupPair(input, group);
    }
    bool noHeader = AtEndOfInput(input);
    input.Close();
    if (noHeader) {
      ShowNoHeaderWarning(console);
      return;
    }
  }
  const Extents area = program.measures.headerExtents;
  CorrectWithBackup(program, [&](CorrectionFiles& files) {
    ShowMessageLine(console, 18, "データの修正中・・・");
    EntityCorrection(files, area, settings).Run();
  });
}

}  // namespace autofix

void AutoFix(Program& program, int16_t fixMode) {
  Console& console = program.console;
  Settings& settings = program.settings;

  PrepareJobScreen(console);
  program.LoadSettings(1);
  ShowMessageLine(console, 2, "自動修正するＤＸＦファイルを指定して下さい。");
  program.currentDrawingName =
      SelectFile(console, program.pointer, settings.drawingDirectory, settings.drawingExtension);
  if (program.currentDrawingName.empty()) return;

  if (autofix::CheckOutputSpace(program) == -1) {
    console.SetTextColour(4);
    console.WriteLine("出力先ディスクの空き容量が足りません。          ");
    console.SetTextColour(7);
    console.WriteLine(autofix::kBlankLine);
    console.WriteLine("何かキーを押して下さい。                       ");
    console.WriteLine(autofix::kBlankLine);
    console.WaitKey();
    return;
  }

  if (fixMode == 1) {
    autofix::FixEntitiesByArea(program);
  } else if (fixMode == 2) {
    autofix::FixAreaByEntities(program);
  }
}

}  // namespace mz
