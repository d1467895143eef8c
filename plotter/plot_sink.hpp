// The printer sink that is also a plotter: "plot:FILE.pdf" (or .svg, .png) appends the raw
// printer bytes to FILE.pdf.prn, as the file sink does (it is one), and draws each job once as
// it comes: at every job end the PDF is saved with one page per job so far, an SVG or PNG gets
// one file per job (FILE.svg, FILE-2.svg, ...), up to maxPages pages or files a run. Problems of
// the stream or of the output are written to standard error when the sink is closed.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/printer_port.hpp"
#include "plotter/plot_stream.hpp"

namespace mz {

// Where the sink's messages go when it is closed: by default to standard error, each behind
// "plot: " and naming the files; with `to`, there, naming both the raw file and the drawing
// `shown`.
struct PlotSinkReport {
  std::string shown;
  std::function<void(const std::string&)> to;
};

// What each page gets besides its job's strokes (PlotWriter::AddToEachPage): mizaro-batch's
// label.
using PlotPageAddition = std::function<void(const PlotJobInfo& job, PlotListener& page)>;

// nullptr unless setting is "plot:" and a path ending in .pdf, .svg or .png. maxPages 0: the
// plotter's default (kDefaultMaxPages).
std::unique_ptr<PrinterSink> MakePlotSink(const std::string& setting, int maxPages = 0,
                                          PlotSinkReport report = {},
                                          PlotPageAddition addToPage = {});

}  // namespace mz
