// mizaro-plot: draws the jobs of a printer stream as the hard copy wrote it onto a PDF (one page
// per job), SVG or PNG (one file per job: OUT.svg, OUT-2.svg, ...), up to --max-pages of them.
//
//   mizaro-plot JOB -o OUT.pdf|OUT.svg|OUT.png [--dpi N] [--max-pages N]   (JOB "-": stdin)
//
// Exit status: 0 drawn; 1 drawn, but with messages (problems of the stream with their byte
// offsets, a PNG page drawn at a lower resolution, jobs beyond the page limit), written to
// standard error; 2 nothing drawn (bad arguments, unreadable stream, no job, unwritable).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.hpp"
#include "plotter/plot_render.hpp"
#include "plotter/plot_stream.hpp"

namespace {

int Usage(const std::string& why) {
  std::fprintf(stderr,
               "mizaro-plot: %s\n"
               "usage: mizaro-plot JOB -o OUT.pdf|OUT.svg|OUT.png [--dpi N] [--max-pages N]\n",
               why.c_str());
  return 2;
}

// A whole number from min to max.
bool ParseCount(const std::string& text, int min, int max, int& value) {
  const std::optional<int> n = mz::DecimalIn(text, min, max);
  if (n) value = *n;
  return n.has_value();
}

// Thrown by --help: the usage is shown however the arguments after it read.
struct HelpAsked {};

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, dpiText, pagesText;
  using enum mz::OptionForm;
  mz::CommandLine line;
  line.unknown = "unexpected argument";
  line.flagValueUnknown = true;
  line.operand = [&](const std::string& arg) {
    if (!input.empty()) throw mz::OptionError("unexpected argument '" + arg + "'");
    input = arg;
  };
  line.options = {
      {{"-o"}, kNext, mz::KeepText(output)},
      {{"--dpi"}, kEqualsOrNext, mz::KeepText(dpiText)},
      {{"--max-pages"}, kEqualsOrNext, mz::KeepText(pagesText)},
      {{"--help", "-h"}, kFlag, [](const std::string&) { throw HelpAsked{}; }},
  };
  try {
    mz::ReadCommandLine(line, std::vector<std::string>(argv + 1, argv + argc));
  } catch (const mz::OptionError& e) {
    return Usage(e.what());
  } catch (const HelpAsked&) {
    Usage("draws printer jobs");
    return 0;
  }
  if (input.empty()) return Usage("no JOB file");
  if (output.empty()) return Usage("no -o OUT");
  mz::PlotOutput out;
  out.path = output;
  if (!mz::PlotFormatOfPath(output, out.format)) {
    return Usage("OUT must end in .pdf, .svg or .png");
  }
  if (!dpiText.empty() && !ParseCount(dpiText, mz::kMinDpi, mz::kMaxDpi, out.dpi)) {
    return Usage("--dpi must be a whole number from " + std::to_string(mz::kMinDpi) + " to " +
                 std::to_string(mz::kMaxDpi));
  }
  if (!pagesText.empty() && !ParseCount(pagesText, 1, mz::kMaxMaxPages, out.maxPages)) {
    return Usage("--max-pages must be a whole number from 1 to " +
                 std::to_string(mz::kMaxMaxPages));
  }

  mz::PlotWriter writer(out);
  std::string error;
  bool read = true;
  if (input == "-") {
    mz::PlotParser parser(writer);
    std::string chunk(64 * 1024, '\0');
    size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), stdin)) > 0) {
      parser.Feed(std::string_view(chunk.data(), n));
    }
    parser.Finish();
  } else {
    read = mz::RenderPlotFile(input, 0, 0, writer, error);
  }
  const bool wrote = writer.Finish();
  const std::string name = input == "-" ? "(standard input)" : input;
  for (const std::string& p : writer.problems()) {
    std::fprintf(stderr, "mizaro-plot: %s: %s\n", name.c_str(), p.c_str());
  }
  if (writer.jobsNotDrawn() > 0) {
    std::fprintf(stderr,
                 "mizaro-plot: %s: %d job%s after the first %d not drawn (--max-pages N draws "
                 "more)\n",
                 name.c_str(), writer.jobsNotDrawn(), writer.jobsNotDrawn() > 1 ? "s" : "",
                 out.maxPages);
  }
  if (!read) {
    std::fprintf(stderr, "mizaro-plot: %s\n", error.c_str());
    return 2;
  }
  if (writer.jobs() == 0) {
    std::fprintf(stderr, "mizaro-plot: %s: no job in the stream; nothing drawn\n", name.c_str());
    return 2;
  }
  if (!wrote) return 2;
  return writer.problems().empty() && writer.jobsNotDrawn() == 0 ? 0 : 1;
}
