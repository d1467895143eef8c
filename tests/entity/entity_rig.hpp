// Test rig of the entity model: drawings written compactly ("0 LINE|8 0|10 1|..."), read
// section by section as the jobs read them, and the shapes of the ENTITIES section recorded as
// lines of text (coordinates to three decimals) by a sink whose output is the world.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "dxf/reader.hpp"
#include "entity/scene.hpp"
#include "entity/sections.hpp"
#include "platform/machine.hpp"
#include "tests/support/machine_rig.hpp"
#include "tests/support/support.hpp"

namespace mz::test {

// "0 LINE|8 0|10 1" as drawing text: each "code value" a group, the code right-aligned in three
// columns, CR LF line ends.
inline std::string Groups(std::string_view compact) {
  std::string out;
  size_t begin = 0;
  while (begin <= compact.size()) {
    size_t end = compact.find('|', begin);
    if (end == std::string_view::npos) end = compact.size();
    const std::string_view group = compact.substr(begin, end - begin);
    const size_t blank = group.find(' ');
    char code[16];
    std::snprintf(code, sizeof code, "%3s", std::string(group.substr(0, blank)).c_str());
    out += code;
    out += "\r\n";
    out += blank == std::string_view::npos ? "" : std::string(group.substr(blank + 1));
    out += "\r\n";
    begin = end + 1;
  }
  return out;
}

// A drawing of a TABLES section with the layer entries, a BLOCKS section and an ENTITIES
// section, each given compactly (empty: the section is left out); an OBJECTS section, when
// given, stands before the entities (the rig reads it before it draws them).
inline std::string Drawing(std::string_view layers, std::string_view blocks,
                           std::string_view entities, std::string_view objects = {}) {
  std::string out;
  if (!layers.empty()) {
    out += Groups("0 SECTION|2 TABLES|0 TABLE|2 LAYER");
    out += Groups(layers);
    out += Groups("0 ENDTAB|0 ENDSEC");
  }
  if (!blocks.empty()) out += Groups("0 SECTION|2 BLOCKS") + Groups(blocks) + Groups("0 ENDSEC");
  if (!objects.empty()) out += Groups("0 SECTION|2 OBJECTS") + Groups(objects) + Groups("0 ENDSEC");
  out += Groups("0 SECTION|2 ENTITIES") + Groups(entities) + Groups("0 ENDSEC|0 EOF");
  return out;
}

inline std::string Number(double v) {
  if (std::fabs(v) < 5e-4) v = 0.0;
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}
inline std::string Point(Vec2 p) { return "(" + Number(p.x) + "," + Number(p.y) + ")"; }

// Records every shape as a line of text.
class RecordingSink : public ShapeSink {
 public:
  RecordingSink() = default;
  const Affine& Output() const override { return output_; }
  double Tolerance() const override { return 0.01; }
  void Line(Vec2 a, Vec2 b, const Pen& pen) override {
    Add("line " + Point(a) + "-" + Point(b), pen);
  }
  void Conic(const ConicArc& arc, const Pen& pen) override {
    if (!IsCircular(arc)) {
      Add("ellipse " + Point(arc.centre) + " u=" + Point(arc.u) + " v=" + Point(arc.v) +
              " t=" + Number(arc.start) + "+" + Number(arc.sweep),
          pen);
      return;
    }
    const double r = Length(arc.u);
    if (arc.Full()) {
      Add("circle " + Point(arc.centre) + " r=" + Number(r), pen);
      return;
    }
    // Counter-clockwise from the start angle, whichever way the map turned the parameter.
    const double phi = std::atan2(arc.u.y, arc.u.x);
    double start = Cross(arc.u, arc.v) > 0 ? phi + arc.start : phi - arc.start - arc.sweep;
    double degrees = std::fmod(start * 180.0 / kPi, 360.0);
    if (degrees < -5e-4) degrees += 360.0;
    if (degrees > 360.0 - 5e-4) degrees -= 360.0;
    Add("arc " + Point(arc.centre) + " r=" + Number(r) + " from=" + Number(degrees) +
            " sweep=" + Number(arc.sweep * 180.0 / kPi),
        pen);
  }
  void Curve(std::span<const Vec2> points, const Pen& pen) override {
    curves.emplace_back(points.begin(), points.end());
    Add("curve " + std::to_string(points.size()) + " points " + Point(points.front()) + ".." +
            Point(points.back()),
        pen);
  }
  // A text by its record: the insertion point through the map, height and rotation, an
  // MTEXT's attachment or a TEXT's alignment, and the map's linear part when it is not the
  // identity.
  void Text(const TextRecord& text, const Affine& toOutput) override {
    std::string line = "text '" + std::string(text.text) + "' " +
                       Point(toOutput.Apply(text.insert)) + " h=" + Number(text.height) +
                       " r=" + Number(text.rotation);
    if (text.kind == TextKind::kMText) {
      line += " a=" + std::to_string(text.attachment);
    } else if (text.horizontal != 0 || text.vertical != 0) {
      line += " align=" + std::to_string(text.horizontal) + "/" + std::to_string(text.vertical);
      if (text.hasAlign) line += " " + Point(toOutput.Apply(text.align));
    }
    if (toOutput.a != 1 || toOutput.b != 0 || toOutput.c != 0 || toOutput.d != 1) {
      line += " map=" + Point({toOutput.a, toOutput.c}) + Point({toOutput.b, toOutput.d});
    }
    Add(line, text.pen);
  }
  void Fill(std::span<const Vec2> points, std::span<const size_t> loopEnds,
            const Pen& pen) override {
    std::string line = "fill";
    size_t begin = 0;
    for (size_t end : loopEnds) {
      line += " [" + std::to_string(end - begin) + " points]";
      begin = end;
    }
    if (points.size() <= 4) {
      for (Vec2 p : points) line += " " + Point(p);
    }
    Add(line, pen);
  }
  // A band by its sections, each "left|right", and its free ends.
  void Band(std::span<const Vec2> left, std::span<const Vec2> right, bool freeStart, bool freeEnd,
            const Pen& pen) override {
    std::string line = "band";
    if (freeStart) line += " free";
    for (size_t k = 0; k < left.size() && k < right.size(); ++k) {
      if (left.size() > 6 && k == 2) {
        line += " .." + std::to_string(left.size() - 4) + "..";
        k = left.size() - 3;
        continue;
      }
      line += " " + Point(left[k]) + "|" + Point(right[k]);
    }
    if (freeEnd) line += " free";
    bands.emplace_back(left.begin(), left.end());
    bands.back().insert(bands.back().end(), right.begin(), right.end());
    Add(line, pen);
  }
  void Dot(Vec2 p, const Pen& pen) override { Add("dot " + Point(p), pen); }
  Bounds EndlessBox() const override { return endlessBox; }
  double PenWidth() const override { return penWidth; }

  std::string text;                      // a line for each shape
  std::vector<std::vector<Vec2>> bands;  // each band's left sections, then its right ones
  double penWidth = 0.0;
  size_t shapes = 0;
  std::vector<std::vector<Vec2>> curves;
  bool record = true;  // false: only count
  Bounds endlessBox;   // where RAY and XLINE are drawn (empty: nowhere)

 private:
  void Add(const std::string& shape, const Pen& pen) {
    ++shapes;
    if (!record) return;
    text += shape + " c" + std::to_string(pen.aci);
    if (!pen.lineType.empty()) text += " " + std::string(pen.lineType);
    text += "\n";
  }
  Affine output_;
};

struct EntityRig {
  TempDir dir;
  Machine machine;
  NoWaitFrontEnd frontEnd;
  Console console{machine};
  DrawingModel model;
  int64_t leftOut = 0;
  int64_t shapesLeftOut = 0;
  int64_t patternsCut = 0;

  EntityRig() {
    machine.frontEnd = &frontEnd;
    machine.dos.MapDrive('C', dir.path());
  }

  // Reads the drawing's layers and blocks, then its ENTITIES section into the sink.
  void Read(const std::string& drawing, ShapeSink& sink, double defaultTextHeight = 0.0,
            int64_t expansionLimit = kMaxExpansion) {
    WriteFile(dir.path() / "E.DXF", drawing);
    DrawingInput input(machine.dos, "C:\\E.DXF");
    GroupPair group;
    while (!input.AtEnd()) {
      ReadGroupPair(input, group);
      if (group.value != "SECTION") continue;
      ReadGroupPair(input, group);
      if (group.value == "TABLES") {
        ReadLayerSection(input, model.layers, nullptr);
      } else if (group.value == "BLOCKS") {
        ReadBlockSection(input, model.blocks, nullptr);
      } else if (group.value == "OBJECTS") {
        ReadObjectSection(input, model.mlineStyles, nullptr);
      } else if (group.value == "ENTITIES") {
        RecordReader reader(input);
        SectionSource source(reader);
        Scene scene(model, sink, defaultTextHeight, expansionLimit);
        while (scene.DrawNext(source)) {
        }
        leftOut = scene.LeftOut();
        shapesLeftOut = scene.ShapesLeftOut();
        patternsCut = scene.PatternsCut();
      }
    }
  }
  // The recorded shapes of a drawing.
  std::string Shapes(const std::string& drawing, double defaultTextHeight = 0.0) {
    RecordingSink sink;
    Read(drawing, sink, defaultTextHeight);
    return sink.text;
  }
};

}  // namespace mz::test
