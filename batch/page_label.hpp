// The label of mizaro-batch's --label: the drawing's name and the date of its file, small,
// below the plot area of each page the plotter draws, its characters laid out by the glyph
// engine and drawn as the page's own strokes.
#pragma once
#include <filesystem>
#include <string>

#include "plotter/plot_render.hpp"

namespace mz::batch {

inline constexpr double kLabelHeight = 250;    // paper units: 2.5 mm
inline constexpr double kLabelBaseline = 400;  // paper units below the plot area: 4 mm

// "plans/a.dxf  2026-12-21 12:00": the name as shown, and the file's time of last change in
// local time.
std::string PageLabel(const std::string& shownName, const std::filesystem::path& host);

// What a PlotWriter adds to each page for the label: the text (UTF-8) ending at the right edge
// of the plot area, its baseline kLabelBaseline below it.
PlotWriter::PageAddition LabelOnEachPage(const std::string& label);

}  // namespace mz::batch
