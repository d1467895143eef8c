// Test rig of the drawing code: a machine whose drive C: is a temporary folder, a printer whose
// bytes are collected, the plane mapped pixel for pixel (paper x = pixel column, paper y = 399 -
// pixel row), and drawings written from lists of groups.
#pragma once
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "console/pointer_flags.hpp"
#include "dxf/reader.hpp"
#include "platform/machine.hpp"
#include "printer/printer.hpp"
#include "render/line_types.hpp"
#include "render/plot_transform.hpp"
#include "render/render.hpp"
#include "tests/support/machine_rig.hpp"
#include "tests/support/support.hpp"

namespace mz::test {

struct Group {
  int code = 0;
  std::string value;
};

// Groups as drawing text: the code right-aligned in three columns, CR LF line ends.
inline std::string Dxf(const std::vector<Group>& groups) {
  std::string out;
  char code[16];
  for (const Group& g : groups) {
    std::snprintf(code, sizeof code, "%3d", g.code);
    out += code;
    out += "\r\n";
    out += g.value;
    out += "\r\n";
  }
  return out;
}

struct Rig {
  TempDir dir;
  Machine machine;
  NoWaitFrontEnd frontEnd;
  Console console{machine};
  PointerFlags pointer;
  JobEnd end = JobEnd::kNone;
  std::string bytes;  // what the printer received
  Printer printer{console, pointer, end, PrinterKind::kNec, 35000, 27500};
  PlotTransform transform{1.0, 0.0, 0.0};
  LineTypeTable lineTypes;
  double defaultTextHeight = 0.0;

  explicit Rig(PrinterKind kind = PrinterKind::kNec) {
    machine.frontEnd = &frontEnd;
    machine.pointer.SetPresent(false);
    machine.dos.MapDrive('C', dir.path());
    machine.printer.SetSink(std::make_unique<CaptureSink>(&bytes));
    printer.kind = kind;
    console.PlaneWindow(0, 0, 639, 399, false);
  }

  void AddLineType(std::string name, int16_t pattern) {
    ++lineTypes.count;
    lineTypes.entry[lineTypes.count] = LineType{std::move(name), pattern};
  }

  // Writes the drawing text to C:\E.DXF, reads its first group (the entity name) and runs the
  // renderer on it. Returns the value the renderer left.
  std::string Render(EntityRenderer render, const std::string& text) {
    WriteFile(dir.path() / "E.DXF", text);
    DrawingInput input(machine.dos, "C:\\E.DXF");
    GroupPair group;
    ReadGroupPair(input, group);
    RenderContext context{input,   group,   transform,         lineTypes,
                          console, printer, defaultTextHeight, LastLayerColour{}};
    render(context, group.value);
    atEnd = input.AtEnd();
    return group.value;
  }
  std::string Render(EntityRenderer render, const std::vector<Group>& groups) {
    return Render(render, Dxf(groups));
  }
  bool atEnd = false;  // the input was at its end when the renderer returned

  // The pixel at paper point (x, y).
  int At(int x, int y) const { return machine.plane.Pixel(x, 399 - y); }
  int SetPixels() const {
    int n = 0;
    for (uint8_t p : machine.plane.Pixels()) n += p != 0;
    return n;
  }
};

}  // namespace mz::test
