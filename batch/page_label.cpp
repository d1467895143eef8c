/*
 * Builds the label from a drawing's name and its file's time, then turns it into strokes for the
 * pages. The text is laid out once, and the returned function shares that shape between its calls,
 * only shifting and drawing it.
 */
#include "batch/page_label.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "glyphs/text_layout.hpp"

namespace mz::batch {

std::string PageLabel(const std::string& shownName, const std::filesystem::path& host) {
  std::string label = shownName;
  struct stat st {};
  tm local{};
  // If the file's status or local time cannot be had, the label is the name alone.
  if (::stat(host.c_str(), &st) == 0 && ::localtime_r(&st.st_mtime, &local) != nullptr) {
    char date[64];
    std::snprintf(date, sizeof date, "  %04d-%02d-%02d %02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    label += date;
  }
  return label;
}

PlotWriter::PageAddition LabelOnEachPage(const std::string& label) {
  // A percent sign is a code of the text layout: "%%%" is the sign itself.
  std::string text;
  for (char c : label) text += c == '%' ? std::string("%%%") : std::string(1, c);
  // Laid out once, ending at (0, 0); each page moves it.
  glyphs::TextEntity entity;
  entity.text = text;
  entity.encoding = glyphs::TextEncoding::kUtf8;
  entity.alignment = glyphs::Point{0, 0};
  entity.height = kLabelHeight;
  entity.horizontal = 2;  // right
  auto shape =
      std::make_shared<glyphs::TextShape>(glyphs::LayoutText(entity, glyphs::kPaperTolerance));
  return [shape](const PlotJobInfo& job, PlotListener& page) {
    // With x0 = 0, width = 20000 and y0 = 1000, the text ends at x = 20000 on the baseline y =
    // 600.
    const double dx = job.x0 + job.width, dy = job.y0 - kLabelBaseline;
    for (size_t i = 0; i < shape->strokes.size(); ++i) {
      const auto points = shape->strokes[i];
      // A stroke of n points gives n - 1 segments, so one of fewer than two points draws nothing.
      for (size_t k = 1; k < points.size(); ++k) {
        PlotPrimitive p;
        p.x1 = points[k - 1].x + dx;
        p.y1 = points[k - 1].y + dy;
        p.x2 = points[k].x + dx;
        p.y2 = points[k].y + dy;
        page.Draw(p);
      }
    }
  };
}

}  // namespace mz::batch
