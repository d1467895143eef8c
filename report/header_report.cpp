/*
 * Reports the HEADER section of a chosen drawing on the screen and in a .HED file, with a
 * reference scale for the paper sizes A0 to A4. HeaderReport opens the job, the input and the
 * output, then passes groups over up to "HEADER" before it hands the input to ReportVariables.
 * That walk writes through ReportWriter, records what it reports in program.reportedHeader and
 * returns the corner coordinates. ScaleDenominators works from those, so it has to come after the
 * walk.
 */
#include "report/header_report.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/helpers.hpp"
#include "console/no_header_warning.hpp"
#include "console/text_colours.hpp"
#include "dxf/checked_math.hpp"
#include "dxf/reader.hpp"
#include "dxf/text.hpp"
#include "program/job_opening.hpp"
#include "report/header_report_internal.hpp"

namespace mz {
namespace report {

// Each size is made from the one before it, so the loop must run upwards: 1192 x 840 gives 840 x
// 596, then 596 x 420, 420 x 298 and 298 x 210.
std::array<PaperSize, kPaperSizeCount> ReferencePaperSizes() {
  std::array<PaperSize, kPaperSizeCount> sizes{};
  sizes[0] = {1192, 840};
  for (int i = 1; i < kPaperSizeCount; ++i) {
    sizes[i].longSide = sizes[i - 1].shortSide;
    sizes[i].shortSide = static_cast<int16_t>(std::nearbyint(sizes[i - 1].longSide / 2.0));
  }
  return sizes;
}

// Takes the box around both the limits and the extents, and for each paper the larger of the two
// floored ratios. A drawing of 42000 x 29700 gives 100 and 99 on 420 x 298, so 1/100; on 298 x 210
// it gives 140 and 141, so 1/141.
std::array<int16_t, kPaperSizeCount> ScaleDenominators(const HeaderArea& area) {
  double maxX = std::max(area.limMaxX, area.extMaxX);
  double maxY = std::max(area.limMaxY, area.extMaxY);
  double minX = std::min(area.limMinX, area.extMinX);
  double minY = std::min(area.limMinY, area.extMinY);
  double width = maxX - minX;
  double height = maxY - minY;
  std::array<int16_t, kPaperSizeCount> s{};
  auto sizes = ReferencePaperSizes();
  for (int i = 0; i < kPaperSizeCount; ++i) {
    int16_t sx = FloorToInt16(width / sizes[i].longSide);
    int16_t sy = FloorToInt16(height / sizes[i].shortSide);
    s[i] = std::max(sx, sy);
    // An empty area, or a drawing smaller than the paper both ways, floors to 0; the smallest
    // denominator reported is 1.
    if (s[i] <= 0) s[i] = 1;
  }
  return s;
}

}  // namespace report

namespace {

using report::HeaderArea;

// A point variable of the header: its labels and where its coordinates are kept.
struct PointVariable {
  std::string_view name;
  std::string_view xLabel;
  std::string_view yLabel;
  // Pointers to members, so that one loop can fill whichever corner of the area the table row
  // names.
  double HeaderArea::*x;
  double HeaderArea::*y;
};

constexpr PointVariable kPointVariables[] = {
    {"$EXTMIN", "図形範囲の左下Ｘ座標 : ", "図形範囲の左下Ｙ座標 : ", &HeaderArea::extMinX,
     &HeaderArea::extMinY},
    {"$LIMMIN", "図面範囲の左下Ｘ座標 : ", "図面範囲の左下Ｙ座標 : ", &HeaderArea::limMinX,
     &HeaderArea::limMinY},
    {"$EXTMAX", "図形範囲の右上Ｘ座標 : ", "図形範囲の右上Ｙ座標 : ", &HeaderArea::extMaxX,
     &HeaderArea::extMaxY},
    {"$LIMMAX", "図面範囲の右上Ｘ座標 : ", "図面範囲の右上Ｙ座標 : ", &HeaderArea::limMaxX,
     &HeaderArea::limMaxY},
};

// A variable of one group whose value is reported as read.
struct ValueVariable {
  std::string_view name;
  // The group right after the name must have this code for its value to be reported.
  int code;
  std::string_view label;
};

constexpr ValueVariable kValueVariables[] = {
    {"$ANGBASE", 50, "角度の測定始点（０度は３時の方向）: "},
    {"$DIMTXT", 40, "デフォルトの寸法文字高さ : "},
    {"$TEXTSIZE", 40, "デフォルトの文字高さ : "},
};

// Every report line goes to the screen first, then, identical, to the report file.
class ReportWriter {
 public:
  ReportWriter(Console& console, int file) : console_(console), file_(file) {}
  void Line(std::string_view text) {
    console_.WriteLine(text);
    console_.dos().WriteLine(file_, text);
  }
  // Joins both parts in line_, which is kept between calls to reuse its storage, and passes
  // through the other Line so that screen and file get the same text.
  void Line(std::string_view label, std::string_view value) {
    line_.assign(label);
    line_.append(value);
    Line(line_);
  }

 private:
  Console& console_;
  // Opened and closed by HeaderReport; the writer only writes to it.
  int file_ = 0;
  std::string line_;
};

// The variables of the HEADER section, from just after "HEADER" to "ENDSEC"; there is no test
// for the end of the input, so a section without "ENDSEC" reads past the end (error 62). Each
// variable reported goes to `reported` as well.
HeaderArea ReportVariables(DrawingInput& input, ReportWriter& out, ReportedHeader& reported) {
  HeaderArea area;
  GroupPair group, item;
  ReadGroupPair(input, group);
  while (group.value != "ENDSEC") {
    // Refers into group. The reads below go into item, so the name holds until the next group is
    // read at the end of the loop.
    const std::string& name = group.value;
    bool done = false;
    for (const PointVariable& v : kPointVariables) {
      if (name != v.name) continue;
      reported.variables.push_back({std::string(v.name), {"", ""}});
      // Takes exactly two groups, x and y in either order; one with another code is used up
      // unreported. A z coordinate after them is left to the outer loop, which passes it over.
      for (int k = 0; k < 2; ++k) {
        ReadGroupPair(input, item);
        const GroupCode code = item.code;
        if (code == 10) {
          out.Line(v.xLabel, item.value);
          reported.variables.back().values[0] = item.value;
          area.*v.x = DxfNumber(item.value);
        } else if (code == 20) {
          out.Line(v.yLabel, item.value);
          reported.variables.back().values[1] = item.value;
          area.*v.y = DxfNumber(item.value);
        }
      }
      done = true;
      break;
    }
    for (const ValueVariable& v : kValueVariables) {
      if (done || name != v.name) continue;
      ReadGroupPair(input, item);
      if (item.code == v.code) {
        out.Line(v.label, item.value);
        reported.variables.push_back({std::string(v.name), {item.value}});
      }
      // Set even when the code did not match, since the group has been consumed either way.
      done = true;
    }
    if (!done && name == "$ANGDIR") {
      ReadGroupPair(input, item);
      if (item.code == 70) {
        out.Line("角度の測定方向は、", DxfNumber(item.value) == 0 ? "左回り" : "右回り");
        reported.variables.push_back({"$ANGDIR", {item.value}});
      }
    }
    ReadGroupPair(input, group);
  }
  return area;
}

}  // namespace

void HeaderReport(Program& program) {
  Console& console = program.console;
  Dos& dos = console.dos();
  Settings& settings = program.settings;

  // The output directory is tested because the .HED file is written there.
  program.currentDrawingName = OpenJob(program, OutputDirectory::kTested,
                                       "ヘッダー表示のするＤＸＦファイルを指定して下さい。");
  if (program.currentDrawingName.empty()) return;
  const std::string& name = program.currentDrawingName;

  console.ClearScreen();
  ShowMessageLine(console, colour::kWorking, "ヘッダーデータの出力中・・・");
  DrawingInput input(dos, DrawingPath(settings.drawingDirectory, name, settings.drawingExtension));
  int file = dos.Open(settings.outputDirectory + name + ".HED", OpenMode::kOutput);

  GroupPair group;
  for (;;) {
    ReadGroupPair(input, group);
    // Tested before the value, so a "HEADER" that is the very last group counts as no header. The
    // output is already open by then and is closed with nothing written to it.
    if (AtEndOfInput(input)) {
      input.Close();
      dos.Close(file);
      ShowNoHeaderWarning(console, program.jobEnd);
      return;
    }
    if (group.value == "HEADER") break;
  }

  console.SetTextWindow(1, 22);
  console.SetTextColour(colour::kWhite);
  console.MoveCursor(1, 1);
  // The title goes to the screen alone; the lines written through out below go to the file too.
  console.WriteLine(settings.drawingDirectory + name + ".DXF " + "のヘッダー部分の出力");
  console.WriteLine("");

  ReportWriter out(console, file);
  HeaderArea area = ReportVariables(input, out, program.reportedHeader);
  input.Close();

  auto s = report::ScaleDenominators(area);
  out.Line("");
  out.Line("参考の用紙サイズと縮尺");
  out.Line("サイズ :     A0      A1      A2      A3      A4");
  std::string scales = "縮  尺 :";
  // Three blanks, "1/" and a field of three make eight columns, the distance between the size
  // headings above.
  for (int16_t denominator : s) scales += "   1/" + FormatNumberField(denominator, 3, false);
  out.Line(scales);
  program.reportedHeader.scaleDenominators = s;
  // Set only once the variables and scales are all in place; an error during the walk leaves the
  // variables read so far without it.
  program.reportedHeader.complete = true;
  dos.Close(file);

  console.ResetTextWindow();
  program.jobEnd = JobEnd::kDone;
  ShowMessageLine(console, colour::kRequest, "何かキーを押して下さい。");
  console.WaitKey();
}

}  // namespace mz
