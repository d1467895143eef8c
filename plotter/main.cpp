// mizaro-plot: draws the jobs of a printer stream as the hard copy wrote it onto a PDF (one page
// per job), SVG or PNG (one file per job: OUT.svg, OUT-2.svg, ...).
//
//   mizaro-plot JOB -o OUT.pdf|OUT.svg|OUT.png [--dpi N]     (JOB "-": standard input)
//
// Exit status: 0 drawn; 1 drawn, but the stream had problems (written to standard error with
// their byte offsets); 2 nothing drawn (bad arguments, unreadable stream, no job, unwritable).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plotter/plot_render.hpp"
#include "plotter/plot_stream.hpp"

namespace {

int Usage(const std::string& why) {
  std::fprintf(stderr,
               "mizaro-plot: %s\n"
               "usage: mizaro-plot JOB -o OUT.pdf|OUT.svg|OUT.png [--dpi N]\n",
               why.c_str());
  return 2;
}

bool ParseDpi(const std::string& text, int& dpi) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  dpi = std::atoi(text.c_str());
  return dpi >= mz::kMinDpi && dpi <= mz::kMaxDpi;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, dpiText;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o" || a == "--dpi") {
      if (i + 1 >= argc) return Usage(a + " needs a value");
      (a == "-o" ? output : dpiText) = argv[++i];
    } else if (a.rfind("--dpi=", 0) == 0) {
      dpiText = a.substr(6);
    } else if (a == "-h" || a == "--help") {
      Usage("draws printer jobs");
      return 0;
    } else if (input.empty() && (a == "-" || a[0] != '-')) {
      input = a;
    } else {
      return Usage("unexpected argument '" + a + "'");
    }
  }
  if (input.empty()) return Usage("no JOB file");
  if (output.empty()) return Usage("no -o OUT");
  mz::PlotOutput out;
  out.path = output;
  if (!mz::PlotFormatOfPath(output, out.format)) {
    return Usage("OUT must end in .pdf, .svg or .png");
  }
  if (!dpiText.empty() && !ParseDpi(dpiText, out.dpi)) {
    return Usage("--dpi must be a whole number from " + std::to_string(mz::kMinDpi) + " to " +
                 std::to_string(mz::kMaxDpi));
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
  if (!read) {
    std::fprintf(stderr, "mizaro-plot: %s\n", error.c_str());
    return 2;
  }
  if (writer.jobs() == 0) {
    std::fprintf(stderr, "mizaro-plot: %s: no job in the stream; nothing drawn\n", name.c_str());
    return 2;
  }
  if (!wrote) return 2;
  return writer.problems().empty() ? 0 : 1;
}
