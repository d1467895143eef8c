/*
 * Writes PDF documents straight to disk while pages are drawn. Drawing calls append operators as
 * text to content_, which FlushContent compresses into a stream object of its own whenever a piece
 * is full, and EndPage then writes a page object listing those streams. Begin notes in offsets_
 * where an object starts, and WriteEnd turns these offsets into the cross-reference table behind
 * the page tree, catalog and outline. Open or OpenHidden must come before any page is ended, and
 * Finish closes the file. AppendPages reads back documents in this same line layout, so the text
 * written here and its parser must change together. The first error is kept and ends further
 * output.
 */
#include "plotter/pdf_writer.hpp"

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

namespace mz {
namespace {

// Content is compressed and written in pieces of this size: the page's whole memory.
constexpr size_t kContentChunk = 512 * 1024;
// The fastest level: about fifteen times zlib's default for 6% more bytes on plotter pages.
constexpr int kDeflateLevel = 1;
// Size of both Output's write buffer and Input's read buffer.
constexpr size_t kOutputBuffer = 64 * 1024;
// The longest line read back from a document of this writer (a page's list of its contents).
constexpr size_t kMaxLine = 1 << 20;

std::string Reason(int error) { return std::strerror(error); }

// A number of points as a page box gives it: six decimals at most, no trailing zeros.
std::string Points(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", v);
  std::string s = text;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative value such as -0.0000001 prints as "-0.000000" and is stripped to "-0", which
  // is given as plain "0".
  return s == "-0" ? "0" : s;
}

std::string Ref(int object) { return std::to_string(object) + " 0 R"; }

// "[ a 0 R b 0 R ... ]", eight to a line.
std::string RefList(const std::vector<int>& objects) {
  std::string text = "[";
  for (size_t i = 0; i < objects.size(); ++i) {
    // The break falls before items 0, 8, 16 and so on, between references, so a reference is never
    // split across lines. AppendPages, which parses line by line, relies on that.
    text += i % 8 == 0 ? '\n' : ' ';
    text += Ref(objects[i]);
  }
  return text + " ]";
}

// UTF-8 as a PDF text string: UTF-16BE behind its byte order mark, in hexadecimal. A byte that
// begins no character becomes U+FFFD.
std::string TextString(const std::string& utf8) {
  std::string out = "<FEFF";
  char hex[8];
  auto unit = [&](uint32_t u) {
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(u));
    out += hex;
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    // The lead byte's high bits give the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4. A
    // stray continuation byte gets 0 and is refused below.
    int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 7);
    bool ok = length > 0 && i + static_cast<size_t>(length) <= utf8.size();
    for (int k = 1; ok && k < length; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]);
      ok = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // The least code point each length may carry, indexed by length. It refuses overlong forms: C0
    // 80 decodes to 0, below 80h, so it is no character. Surrogates and values past 10FFFFh are
    // refused as well.
    constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && c >= kLeast[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    if (!ok) {
      unit(0xFFFD);
      // Stepping one byte, not the claimed length, lets a valid character right after a broken
      // lead byte still be read.
      ++i;
      continue;
    }
    i += static_cast<size_t>(length);
    if (c >= 0x10000) {
      // Beyond the 16-bit range a surrogate pair is needed: 1F600h less 10000h is F600h, whose
      // upper bits 3Dh give D83D and whose lower ten bits 200h give DE00.
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out + ">";
}

// A file read a line at a time, or from any offset.
class Input {
 public:
  explicit Input(int fd) : fd_(fd), buffer_(kOutputBuffer) {}
  // File offset of the next unread byte, not of the descriptor, since reads run ahead by up to a
  // buffer. AppendPages uses it to find where stream data begins.
  uint64_t position() const { return start_ + head_; }
  // Drops the buffered bytes, so the next Line reads afresh from `at`. With size_ at 0, Fill adds
  // nothing to start_.
  void Seek(uint64_t at) {
    start_ = at;
    head_ = size_ = 0;
  }
  // Up to '\n' (not included); false at the end or on a line longer than kMaxLine.
  bool Line(std::string& line) {
    line.clear();
    for (;;) {
      if (head_ == size_ && !Fill()) return false;
      const char* from = buffer_.data() + head_;
      const void* nl = std::memchr(from, '\n', size_ - head_);
      const size_t n =
          nl ? static_cast<size_t>(static_cast<const char*>(nl) - from) : size_ - head_;
      line.append(from, n);
      head_ += n;
      // Bounds the memory used when a file of another kind has no line feeds. A last line without
      // '\n' also gives false, as Fill finds no more bytes.
      if (line.size() > kMaxLine) return false;
      if (nl) {
        ++head_;
        return true;
      }
    }
  }

 private:
  bool Fill() {
    // Moves past the buffer just consumed. pread takes its own offset, so the descriptor's file
    // position plays no part and is left alone.
    start_ += size_;
    head_ = size_ = 0;
    for (;;) {
      const ssize_t n = ::pread(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(start_));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      size_ = static_cast<size_t>(n);
      return true;
    }
  }

  int fd_;
  std::vector<char> buffer_;
  uint64_t start_ = 0;  // file offset of buffer_[0]
  size_t head_ = 0, size_ = 0;
};

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// "N 0 obj" gives N; -1 for anything else.
int ObjectNumber(std::string_view line) {
  int n = -1;
  const auto r = std::from_chars(line.data(), line.data() + line.size(), n);
  // Zero and negative numbers are refused, and the rest must match exactly: "12 0 obj" gives 12,
  // while "12 1 obj" and "xref" give -1.
  if (r.ec != std::errc{} || n <= 0 || std::string_view(r.ptr, line.end() - r.ptr) != " 0 obj") {
    return -1;
  }
  return n;
}

}  // namespace

// The file being written, through a buffer, with the offset reached.
class PdfWriter::Output {
 public:
  Output() : buffer_(kOutputBuffer) {}
  ~Output() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) Fail(errno);
    return fd_ >= 0;
  }
  // Makes a file without a name in `folder`, which vanishes once its descriptor is closed. It is
  // opened for reading too, because SaveAs copies the pages back out of it; a file from Open is
  // write-only and cannot serve as that source.
  bool OpenHidden(const std::string& folder) {
    fd_ = ::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      // A file system without unnamed files: a named one, unlinked at once.
      std::string name = folder + "/.mizaro-pages-XXXXXX";
      // mkostemp replaces the X's in `name` itself, so the unlink after it removes the file really
      // made.
      fd_ = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd_ >= 0) ::unlink(name.c_str());
    }
    if (fd_ < 0)
      error_ = "no file for the pages can be made in " + folder + " (" + Reason(errno) + ")";
    return fd_ >= 0;
  }
  int fd() const { return fd_; }
  // Counts bytes still in the buffer, so an object's offset is right before its bytes reach the
  // disk.
  uint64_t position() const { return written_ + used_; }
  const std::string& error() const { return error_; }

  void Put(std::string_view bytes) { Put(bytes.data(), bytes.size()); }
  void Put(const char* data, size_t size) {
    // Bytes that do not fit behind the buffered ones force those out first, which keeps the order.
    // A piece larger than the whole buffer, such as a compressed stream of 100,000 bytes, is then
    // written directly.
    if (used_ + size > buffer_.size()) {
      Drain();
      if (size > buffer_.size()) {
        WriteOut(data, size);
        return;
      }
    }
    std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
  }
  bool Drain() {
    const size_t n = used_;
    used_ = 0;
    WriteOut(buffer_.data(), n);
    return error_.empty();
  }
  // `size` bytes of the file `in` from `offset`.
  void Copy(int in, uint64_t offset, uint64_t size) {
    // The copy goes to the descriptor's current position, so buffered bytes must be written before
    // it. This also frees the buffer for the fallback below.
    if (!Drain()) return;
    auto from = static_cast<off_t>(offset);
    while (size > 0 && error_.empty()) {
      // The call advances `from` by the bytes copied, so after a partial copy both the next round
      // and the fallback go on where it stopped.
      const ssize_t n = ::copy_file_range(in, &from, fd_, nullptr, size, 0);
      if (n > 0) {
        size -= static_cast<uint64_t>(n);
        written_ += static_cast<uint64_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // The source ended before `size` bytes were copied. That is an error, since the /Length or
      // offsets already settled count on them.
      if (n == 0) return Fail(EIO);
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
          errno != EBADF) {
        return Fail(errno);
      }
      // Between file systems that cannot copy for us: through the buffer.
      while (size > 0 && error_.empty()) {
        const ssize_t r =
            ::pread(in, buffer_.data(), std::min<uint64_t>(size, buffer_.size()), from);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return Fail(r < 0 ? errno : EIO);
        WriteOut(buffer_.data(), static_cast<size_t>(r));
        from += r;
        size -= static_cast<uint64_t>(r);
      }
    }
  }
  bool Close() {
    Drain();
    // Some file systems report a failed write only at close, so its result counts. Setting fd_ to
    // -1 afterwards keeps the destructor from closing the descriptor again.
    if (fd_ >= 0 && ::close(fd_) != 0 && error_.empty()) Fail(errno);
    fd_ = -1;
    return error_.empty();
  }

 private:
  // Keeps the first cause. WriteOut does nothing once error_ is set, so callers may go on putting
  // bytes and check at the end.
  void Fail(int error) {
    if (error_.empty()) error_ = "cannot be written (" + Reason(error) + ")";
  }
  void WriteOut(const char* data, size_t size) {
    while (size > 0 && error_.empty()) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Fail(n < 0 ? errno : EIO);
      data += n;
      size -= static_cast<size_t>(n);
      written_ += static_cast<uint64_t>(n);
    }
  }

  int fd_ = -1;
  std::vector<char> buffer_;
  size_t used_ = 0;
  uint64_t written_ = 0;
  std::string error_;
};

// Objects 1 and 2 are the page tree and the catalog, written at the end.
PdfWriter::PdfWriter() : offsets_(3, 0) {}

PdfWriter::~PdfWriter() {
  // The compressor exists only once content has been flushed.
  if (compressor_) libdeflate_free_compressor(compressor_);
}

bool PdfWriter::Open(const std::string& path) {
  out_ = std::make_unique<Output>();
  return Started(out_->Open(path));
}

bool PdfWriter::OpenHidden(const std::string& folder) {
  out_ = std::make_unique<Output>();
  return Started(out_->OpenHidden(folder));
}

bool PdfWriter::Started(bool opened) {
  if (!opened) {
    Fail(out_->error());
    return false;
  }
  out_->Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");  // the second line: the file holds binary data
  return true;
}

void PdfWriter::Fail(const std::string& message) {
  if (error_.empty()) error_ = message;
}

// Reserves the next object number with offset 0. Begin fills in the offset when the object is
// written, which must happen before the cross-reference table is made.
int PdfWriter::NewObject() {
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size() - 1);
}

// The offset has to be taken before the header is put, as the table must point at the object's
// number.
void PdfWriter::Begin(int object) {
  offsets_[static_cast<size_t>(object)] = out_->position();
  out_->Put(std::to_string(object) + " 0 obj\n");
}

void PdfWriter::BeginPage(double widthPt, double heightPt, double unitPt, double originXPt,
                          double originYPt) {
  // Starting a page closes one still open, so its last content is not lost when content_ is
  // replaced below.
  if (inPage_) EndPage();
  inPage_ = true;
  mediaBox_ = "[ 0 0 " + Points(widthPt) + " " + Points(heightPt) + " ]";
  contents_.clear();
  char text[160];
  // Saves the graphics state and maps the integer drawing coordinates to points: with unitPt 0.1
  // and an x origin of 20, x = 100 lands at 30 pt. EndPage writes the matching Q.
  std::snprintf(text, sizeof text, "q\n%.10g 0 0 %.10g %s %s cm\n", unitPt, unitPt,
                Points(originXPt).c_str(), Points(originYPt).c_str());
  content_ = text;
}

void PdfWriter::Number(int64_t v) {
  char text[24];
  // One byte is held back for the blank that separates operands. The longest 64-bit value takes 20
  // characters with its sign, so the conversion always fits.
  const auto r = std::to_chars(text, text + sizeof text - 1, v);
  *r.ptr = ' ';
  content_.append(text, static_cast<size_t>(r.ptr + 1 - text));
}

void PdfWriter::Op(const char* text) {
  content_ += text;
  EndOp();
}

// The place where a full piece is flushed while drawing. As it runs after a complete operator, a
// stream never ends between operands and their operator, and the viewer can read the page's
// streams as one.
void PdfWriter::EndOp() {
  content_ += '\n';
  if (content_.size() >= kContentChunk) FlushContent();
}

void PdfWriter::MoveTo(int64_t x, int64_t y) {
  Number(x);
  Number(y);
  Op("m");
}

void PdfWriter::LineTo(int64_t x, int64_t y) {
  Number(x);
  Number(y);
  Op("l");
}

void PdfWriter::CurveTo(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3) {
  for (const int64_t v : {x1, y1, x2, y2, x3, y3}) Number(v);
  Op("c");
}

void PdfWriter::ClosePath() { Op("h"); }
void PdfWriter::Stroke() { Op("S"); }
void PdfWriter::Fill() { Op("f"); }

void PdfWriter::SetLineWidth(int64_t width) {
  Number(width);
  Op("w");
}

void PdfWriter::SetRoundCapsAndJoins() { Op("1 J 1 j"); }

void PdfWriter::Colour(uint8_t red, uint8_t green, uint8_t blue, const char* op) {
  char text[48];
  // PDF colour components run from 0 to 1: 255 gives 1 and 128 gives 0.502. The operator chooses
  // the target, RG for strokes and rg for fills.
  std::snprintf(text, sizeof text, "%.4g %.4g %.4g %s", red / 255.0, green / 255.0, blue / 255.0,
                op);
  Op(text);
}

void PdfWriter::SetStrokeColour(uint8_t red, uint8_t green, uint8_t blue) {
  Colour(red, green, blue, "RG");
}

void PdfWriter::SetFillColour(uint8_t red, uint8_t green, uint8_t blue) {
  Colour(red, green, blue, "rg");
}

void PdfWriter::FlushContent() {
  if (content_.empty() || !out_) return;
  // Allocated at the first flush and reused for later pieces and pages.
  if (!compressor_) compressor_ = libdeflate_alloc_compressor(kDeflateLevel);
  if (!compressor_) {
    Fail("out of memory");
    content_.clear();
    return;
  }
  // With room for the worst case, the compression below cannot fail for lack of space.
  packed_.resize(libdeflate_zlib_compress_bound(compressor_, content_.size()));
  const size_t n = libdeflate_zlib_compress(compressor_, content_.data(), content_.size(),
                                            packed_.data(), packed_.size());
  const int object = NewObject();
  Begin(object);
  // The size is known before the header is written, so /Length can be a direct number. AppendPages
  // recognises streams by this exact line, and the line feed put before "endstream" is not counted
  // in the length.
  out_->Put("<< /Length " + std::to_string(n) + " /Filter /FlateDecode >>\nstream\n");
  out_->Put(reinterpret_cast<const char*>(packed_.data()), n);
  out_->Put("\nendstream\nendobj\n");
  // The order of this list is the drawing order of the page's pieces.
  contents_.push_back(object);
  content_.clear();
}

void PdfWriter::EndPage() {
  if (!inPage_) return;
  inPage_ = false;
  // Closes the q of BeginPage. It also means there is content to flush here even if the last
  // operator had just emptied content_.
  content_ += "Q\n";
  FlushContent();
  WritePage(mediaBox_, contents_);
  contents_.clear();
}

// The page names object 1 as its parent before that object exists, which works because its number
// is reserved. "/MediaBox" and "/Contents [" must each begin a line for AppendPages to find them.
void PdfWriter::WritePage(const std::string& mediaBox, const std::vector<int>& contents) {
  const int object = NewObject();
  Begin(object);
  std::string text = "<< /Type /Page\n/Parent 1 0 R\n/MediaBox " + mediaBox +
                     "\n/Resources << >>\n/Contents " + RefList(contents) + "\n>>\nendobj\n";
  out_->Put(text);
  // The position in this list is the page index that outline entries refer to.
  pageObjects_.push_back(object);
  if (!out_->error().empty()) Fail(out_->error());
}

// Copies the pages of another document from this writer behind those already here, giving streams
// and pages new numbers. Its page tree, catalog, title and outline are read past. On failure the
// pages copied so far stay in the file, but the error marks the whole document as failed.
bool PdfWriter::AppendPages(const std::string& path) {
  if (!out_ || failed()) return false;
  if (inPage_) EndPage();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail(path + ": cannot be read (" + Reason(errno) + ")");
    return false;
  }
  Input in(fd);
  // Old stream numbers to new ones. A page is written after its streams, so its references are
  // known by the time it is read; an unknown one makes the document refused.
  std::map<int, int> renumbered;
  std::string line;
  bool ok = in.Line(line) && StartsWith(line, "%PDF-") && in.Line(line);
  while (ok && in.Line(line) && line != "xref") {
    const int number = ObjectNumber(line);
    ok = number > 0 && in.Line(line);
    if (!ok) break;
    constexpr std::string_view kLength = "<< /Length ";
    constexpr std::string_view kFlate = " /Filter /FlateDecode >>";
    if (StartsWith(line, kLength) && line.ends_with(kFlate)) {
      uint64_t size = 0;
      const char* from = line.data() + kLength.size();
      const char* to = line.data() + line.size() - kFlate.size();
      const auto r = std::from_chars(from, to, size);
      ok = r.ec == std::errc{} && r.ptr == to && in.Line(line) && line == "stream";
      if (!ok) break;
      const uint64_t at = in.position();
      const int object = NewObject();
      renumbered[number] = object;
      Begin(object);
      out_->Put(std::string(kLength) + std::to_string(size) + std::string(kFlate) + "\nstream\n");
      // The compressed bytes are copied as they are, without unpacking. The reader is then moved
      // past them, since they may contain line feeds and must not be read as lines.
      out_->Copy(fd, at, size);
      out_->Put("\nendstream\nendobj\n");
      in.Seek(at + size);
      // The empty line is the line feed between the data and "endstream". If /Length were wrong,
      // this check would fail.
      ok = in.Line(line) && line.empty() && in.Line(line) && line == "endstream" && in.Line(line) &&
           line == "endobj";
      continue;
    }
    const bool page = line == "<< /Type /Page";
    std::string mediaBox;
    std::vector<int> contents;
    bool inContents = false;
    // Objects that are not pages are skipped line by line up to their "endobj".
    while ((ok = in.Line(line)) && line != "endobj") {
      if (!page) continue;
      if (StartsWith(line, "/MediaBox ")) mediaBox = line.substr(10);
      if (StartsWith(line, "/Contents [")) {
        inContents = true;
        line.erase(0, 11);
      }
      if (!inContents) continue;
      // "a 0 R b 0 R ..." up to " ]".
      std::string_view rest = line;
      while (!rest.empty() && ok) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        if (rest.empty()) break;
        if (rest.front() == ']') {
          inContents = false;
          break;
        }
        int ref = 0;
        const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), ref);
        const auto found = renumbered.find(ref);
        ok = r.ec == std::errc{} && found != renumbered.end() &&
             std::string_view(r.ptr, rest.end() - r.ptr).substr(0, 4) == " 0 R";
        if (!ok) break;
        contents.push_back(found->second);
        // Steps over the number and the four characters " 0 R".
        rest.remove_prefix(static_cast<size_t>(r.ptr - rest.data()) + 4);
      }
    }
    if (ok && page) {
      // A page needs its box, and a list of contents that was opened must have been closed by "]".
      ok = !mediaBox.empty() && !inContents;
      if (ok) WritePage(mediaBox, contents);
    }
  }
  ::close(fd);
  if (!ok || line != "xref") {
    Fail(path + ": not a document of the plotter's");
    return false;
  }
  if (!out_->error().empty()) Fail(out_->error());
  return !failed();
}

void PdfWriter::SetTitle(const std::string& title) { title_ = title; }

void PdfWriter::AddOutlineEntry(const std::string& title, int page) {
  outline_.push_back(Outline{title, page});
}

// Works on a copy of offsets_ and changes no member, so SaveAs can write an ending to another file
// while this document goes on growing.
bool PdfWriter::WriteEnd(Output& out) {
  std::vector<uint64_t> offsets = offsets_;
  auto begin = [&](int object) {
    if (static_cast<size_t>(object) >= offsets.size()) offsets.resize(object + 1, 0);
    offsets[static_cast<size_t>(object)] = out.position();
    out.Put(std::to_string(object) + " 0 obj\n");
  };
  int next = static_cast<int>(offsets.size());
  // Numbers continue after the last object: with 8 slots in use and two outline entries, info is
  // 8, the outline 9 and its entries 10 and 11.
  const int info = next++;
  std::vector<Outline> entries;
  for (const Outline& o : outline_) {
    // Checked here because an entry may be added before its page is drawn. Filtering before
    // numbering keeps /First, /Last and /Count in step with the entries written.
    if (o.page >= 0 && o.page < pages()) entries.push_back(o);
  }
  const int outlines = entries.empty() ? 0 : next++;
  const int first = next;

  begin(1);
  std::string text = "<< /Type /Pages\n/Kids " + RefList(pageObjects_);
  text += "\n/Count " + std::to_string(pageObjects_.size()) + "\n>>\nendobj\n";
  out.Put(text);
  begin(2);
  text = "<< /Type /Catalog\n/Pages 1 0 R\n";
  if (outlines) text += "/Outlines " + Ref(outlines) + "\n/PageMode /UseOutlines\n";
  out.Put(text + ">>\nendobj\n");
  begin(info);
  text = "<< /Producer (MIZARO)\n";
  if (!title_.empty()) text += "/Title " + TextString(title_) + "\n";
  out.Put(text + ">>\nendobj\n");
  if (outlines) {
    const int count = static_cast<int>(entries.size());
    begin(outlines);
    out.Put("<< /Type /Outlines\n/First " + Ref(first) + "\n/Last " + Ref(first + count - 1) +
            "\n/Count " + std::to_string(count) + "\n>>\nendobj\n");
    for (int i = 0; i < count; ++i) {
      begin(first + i);
      text = "<< /Title " + TextString(entries[static_cast<size_t>(i)].title) + "\n/Parent " +
             Ref(outlines) + "\n";
      if (i > 0) text += "/Prev " + Ref(first + i - 1) + "\n";
      if (i + 1 < count) text += "/Next " + Ref(first + i + 1) + "\n";
      text += "/Dest [ " +
              Ref(pageObjects_[static_cast<size_t>(entries[static_cast<size_t>(i)].page)]) +
              " /Fit ]\n>>\nendobj\n";
      out.Put(text);
    }
  }
  const uint64_t xref = out.position();
  text = "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
  out.Put(text);
  char entry[24];
  for (size_t i = 1; i < offsets.size(); ++i) {
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                  static_cast<unsigned long long>(offsets[i]));
    // A table entry is exactly 20 bytes, with a blank before the line feed, because readers find
    // an object's entry by multiplying its number by 20.
    out.Put(entry, 20);
  }
  out.Put("trailer\n<< /Size " + std::to_string(offsets.size()) + "\n/Root 2 0 R\n/Info " +
          Ref(info) + "\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  return out.Drain();
}

// Writes a complete document of the pages ended so far to `path`, leaving this one open for more.
// A page still being drawn is not in it. Failure to write the copy is reported in `why` alone and
// does not fail this document.
bool PdfWriter::SaveAs(const std::string& path, std::string& why) {
  // The copy reads through the descriptor, which does not see bytes still in the buffer.
  if (out_ && !out_->Drain()) Fail(out_->error());
  if (!out_ || failed()) {
    why = out_ ? error_ : "no document";
    return false;
  }
  Output copy;
  if (copy.Open(path)) {
    // Copied from offset 0 into an empty file, the objects keep their offsets, so offsets_ holds
    // for the copy as well.
    copy.Copy(out_->fd(), 0, out_->position());
    WriteEnd(copy);
  }
  if (!copy.Close()) {
    why = copy.error();
    return false;
  }
  return true;
}

// Closes the file even after an error, but then without writing an ending. A second call returns
// false, as out_ is gone.
bool PdfWriter::Finish() {
  if (!out_) return false;
  if (inPage_) EndPage();
  if (!failed()) WriteEnd(*out_);
  if (!out_->Close()) Fail(out_->error());
  out_.reset();
  return !failed();
}

}  // namespace mz
