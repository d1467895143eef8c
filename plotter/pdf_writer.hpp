// A PDF document written as it is drawn, for the plotter's pages. A page's content (path
// operators in whole numbers of the page's unit, line widths, colours, strokes and fills) goes
// to the file in compressed pieces as it is made, so a page holds the same small memory however
// long it is. Pages of another document of this writer are joined in by copying their bytes; the
// pages so far can be saved as a whole document at any time; a title and an outline of named
// pages complete it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct libdeflate_compressor;

namespace mz {

class PdfWriter {
 public:
  PdfWriter();
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // A new file at `path` (replacing one that is there). False with the reason in error().
  bool Open(const std::string& path);
  // A file nobody sees (gone when the writer is): for a document saved with SaveAs only.
  bool OpenHidden(const std::string& folder);

  // A page of widthPt x heightPt points whose content is in units of `unitPt` points with
  // (0, 0) at (originXPt, originYPt) from the lower left corner, y up.
  void BeginPage(double widthPt, double heightPt, double unitPt, double originXPt,
                 double originYPt);
  void MoveTo(int64_t x, int64_t y);
  void LineTo(int64_t x, int64_t y);
  void CurveTo(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3);
  void ClosePath();
  void Stroke();
  void Fill();  // the nonzero rule
  void SetLineWidth(int64_t width);
  void SetRoundCapsAndJoins();
  void SetStrokeColour(uint8_t red, uint8_t green, uint8_t blue);
  void SetFillColour(uint8_t red, uint8_t green, uint8_t blue);
  void EndPage();

  // Appends the pages of `path`, a document this writer made, without drawing them again.
  bool AppendPages(const std::string& path);
  // The document's title, and an entry of its outline that opens page `page` (0 the first);
  // both UTF-8.
  void SetTitle(const std::string& title);
  void AddOutlineEntry(const std::string& title, int page);

  // Writes a whole document of the pages ended so far to `path`; the writer goes on whether or
  // not that file could be written (false with the reason).
  bool SaveAs(const std::string& path, std::string& why);
  // Ends the document in its own file.
  bool Finish();

  int pages() const { return static_cast<int>(pageObjects_.size()); }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  class Output;
  struct Outline {
    std::string title;
    int page;
  };
  bool Started(bool opened);  // the header, once the file is open
  int NewObject();
  void Begin(int object);
  void Op(const char* text);
  void Number(int64_t v);
  void Colour(uint8_t red, uint8_t green, uint8_t blue, const char* op);
  void EndOp();
  void FlushContent();
  void WritePage(const std::string& mediaBox, const std::vector<int>& contents);
  // Page tree, catalog, information, outline, cross-reference table and trailer, after the
  // objects written so far.
  bool WriteEnd(Output& out);
  void Fail(const std::string& message);

  std::unique_ptr<Output> out_;
  std::string error_;
  std::vector<uint64_t> offsets_;  // by object number; 0 for 0
  std::vector<int> pageObjects_;
  bool inPage_ = false;
  std::string mediaBox_;
  std::vector<int> contents_;  // of the page being drawn
  std::string content_;        // not yet compressed
  std::vector<uint8_t> packed_;
  libdeflate_compressor* compressor_ = nullptr;
  std::string title_;
  std::vector<Outline> outline_;
};

}  // namespace mz
