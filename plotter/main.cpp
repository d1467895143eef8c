// mizaro-plot: draws the jobs of a printer stream as the hard copy wrote it onto a PDF (one page
// per job), SVG or PNG (one file per job: OUT.svg, OUT-2.svg, ...), up to --max-pages of them.
//
//   mizaro-plot JOB -o OUT.pdf|OUT.svg|OUT.png [--dpi N] [--max-pages N]   (JOB "-": stdin)
//   mizaro-plot --help | --version
//
// Exit status: 0 drawn; 1 drawn, but with messages (problems of the stream with their byte
// offsets, a PNG page drawn at a lower resolution, jobs beyond the page limit), written to
// standard error; 2 nothing drawn (bad arguments, unreadable stream, no job, unwritable).
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.hpp"
#include "platform/version.hpp"
#include "plotter/plot_render.hpp"
#include "plotter/plot_stream.hpp"

namespace {

constexpr const char* kUsage =
    "usage: mizaro-plot JOB -o OUT.pdf|OUT.svg|OUT.png [--dpi N] [--max-pages N]\n";

constexpr const char* kHelp =
    "Draws the jobs of a printer stream, the bytes a hard copy of MIZARO sends to its LIPS or\n"
    "NEC printer (mizaro --printer=FILE, mizaro-batch print --to=FILE.prn), as pages.\n"
    "JOB is the stream's file, or - for standard input; a DXF drawing is printed with\n"
    "mizaro-batch print --to=OUT.pdf DRAWING.\n"
    "\n"
    "  -o OUT            the output; its extension chooses the format: a PDF of one page per\n"
    "                    job, or one SVG or PNG file per job (OUT.svg, OUT-2.svg, ...)\n"
    "  --dpi N           the resolution of PNG pages, 10 to 2400 (default 150)\n"
    "  --max-pages N     pages or files drawn at most, 1 to 1000000 (default 100)\n"
    "  --help            show this help\n"
    "  --version         show the version\n"
    "\n"
    "Exit status: 0 drawn; 1 drawn, with messages on standard error (problems of the stream\n"
    "with their byte offsets, a PNG page drawn at a lower resolution, jobs beyond the page\n"
    "limit); 2 nothing drawn.\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "mizaro-plot: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// A DXF drawing (in text form) given in place of a printer stream: its first group "0" and
// "SECTION", or a comment (999).
bool LooksLikeDrawing(std::string_view head) {
  auto line = [&head]() {
    const size_t lf = head.find('\n');
    std::string_view l = head.substr(0, lf);
    head.remove_prefix(lf == std::string_view::npos ? head.size() : lf + 1);
    const size_t begin = l.find_first_not_of(" \t");
    const size_t end = l.find_last_not_of(" \t\r");
    return begin == std::string_view::npos ? std::string_view() : l.substr(begin, end - begin + 1);
  };
  const std::string_view code = line();
  return code == "999" || (code == "0" && line() == "SECTION");
}

// A whole number from min to max.
bool ParseCount(const std::string& text, int min, int max, int& value) {
  const std::optional<int> n = mz::DecimalIn(text, min, max);
  if (n) value = *n;
  return n.has_value();
}

// Thrown by --help and --version: shown however the arguments after them read.
struct HelpAsked {};
struct VersionAsked {};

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
      {{"--version"}, kFlag, [](const std::string&) { throw VersionAsked{}; }},
  };
  try {
    mz::ReadCommandLine(line, std::vector<std::string>(argv + 1, argv + argc));
  } catch (const mz::OptionError& e) {
    return Usage(e.what());
  } catch (const HelpAsked&) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  } catch (const VersionAsked&) {
    std::printf("mizaro-plot %s\n", mz::kVersion);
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

  const std::string name = input == "-" ? "(standard input)" : input;
  auto drawingGiven = [&name]() {
    std::fprintf(stderr,
                 "mizaro-plot: %s is a DXF drawing, not a printer stream: mizaro-plot draws the "
                 "bytes a hard copy sends to the printer; mizaro-batch print --to=OUT.pdf "
                 "DRAWING prints a drawing\n",
                 name.c_str());
    return 2;
  };
  if (input != "-") {
    std::ifstream in(input, std::ios::binary);
    std::string head(256, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (LooksLikeDrawing(head)) return drawingGiven();
  }

  mz::PlotWriter writer(out);
  std::string error;
  bool read = true;
  if (input == "-") {
    mz::PlotParser parser(writer);
    std::string chunk(64 * 1024, '\0');
    size_t n = 0;
    bool first = true;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), stdin)) > 0) {
      if (first && LooksLikeDrawing(std::string_view(chunk.data(), n))) return drawingGiven();
      first = false;
      parser.Feed(std::string_view(chunk.data(), n));
    }
    parser.Finish();
  } else {
    read = mz::RenderPlotFile(input, 0, 0, writer, error);
  }
  const bool wrote = writer.Finish();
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
