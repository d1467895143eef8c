#include "autofix/entities_by_area.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "autofix/autofix_internal.hpp"
#include "console/helpers.hpp"
#include "console/no_header_warning.hpp"
#include "console/text_colours.hpp"
#include "dxf/checked_math.hpp"
#include "dxf/reader.hpp"
#include "dxf/scan.hpp"
#include "dxf/text.hpp"
#include "platform/errors.hpp"
#include "platform/sjis.hpp"

namespace mz::autofix {
namespace {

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

bool IsInteger(std::string_view text) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The entity correction over the lines of the drawing, with the area as inclusive bounds.
class EntityCorrection {
 public:
  EntityCorrection(CorrectionFiles& files, const Extents& area, const Settings& settings,
                   CorrectionTally& tally)
      : files_(files), in_(files.input()), area_(area), settings_(settings), tally_(tally) {}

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

  // Reads lines into code_ until one that is a group code (its code into codeNumber_); the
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
    return kind == CodeLine::kPlausible && codeNumber_ == 0;
  }

  // The groups of a measured entity, up to and including the code line of the next 0 group.
  void CopyEntity() {
    outside_ = false;
    for (;;) {
      CodeLine kind = ReadCodeLine();
      files_.Write(code_);
      if (kind == CodeLine::kWholeGroup) {
        value_ = in_.ReadLineView(valueHeld_);
        files_.Write(value_);
        continue;
      }
      if (EndsEntity(kind)) {
        if (outside_) ++tally_.entitiesOutside;
        return;
      }
      value_ = in_.ReadLineView(valueHeld_);
      const GroupCode n = codeNumber_;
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
    ++tally_.textsCut;
  }

  void WriteCoordinate(double min, double max) {
    double v = DxfNumber(value_);
    if (v > max || v < min) {
      outside_ = true;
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
      const GroupCode n = codeNumber_;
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
      ++tally_.circlesOutside;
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

  CorrectionFiles& files_;
  DrawingInput& in_;
  Extents area_;
  const Settings& settings_;
  CorrectionTally& tally_;
  bool outside_ = false;  // the entity being copied had a coordinate outside the area
  // The lines are views into the input's buffer (or into the held strings), each used only
  // before the next read.
  std::string_view current_;  // the value of the group being looked at
  std::string_view code_;     // K: the code line as read
  std::string_view value_;    // W: the value line as read
  std::string currentHeld_, codeHeld_, valueHeld_;
  GroupCode codeNumber_;  // the code of code_
  double centreX_ = 0.0, centreY_ = 0.0, radius_ = 0.0;
};

}  // namespace

CodeLine ClassifyCodeLine(std::string_view line, GroupCode& code) {
  code = CodeOfLine(line);
  if (code > 0 && code < 100) return CodeLine::kPlausible;
  const std::string_view trimmed = TrimmedView(line);
  if (trimmed == "0") return CodeLine::kPlausible;  // its code is 0
  if (IsInteger(trimmed) && (code >= 100 || code < 0)) return CodeLine::kWholeGroup;
  return CodeLine::kNotACode;
}

CodeLine ClassifyCodeLine(std::string_view line) {
  GroupCode code;
  return ClassifyCodeLine(line, code);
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
  return ToSingle(std::fmod(whole, 360.0) + (turned - whole));
}

void FixEntitiesByArea(Program& program) {
  Console& console = program.console;
  const Settings& settings = program.settings;
  ShowMessageLine(console, colour::kWorking, "データのチェック中・・・");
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
      ShowNoHeaderWarning(console, program.jobEnd);
      return;
    }
  }
  const Extents area = program.measures.headerExtents;
  CorrectWithBackup(program, [&](CorrectionFiles& files) {
    ShowMessageLine(console, colour::kWorking, "データの修正中・・・");
    EntityCorrection(files, area, settings, program.correctionTally).Run();
  });
}

}  // namespace mz::autofix
