// Reading back the plotter's PDF documents apart from the code that writes them: objects found
// through the cross-reference table (each offset checked), pages in the order of the page tree
// with their media boxes and inflated content, the title and the outline; and a small reader of
// the content's path operators that gives every point in page points.
#pragma once
#include <libdeflate.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace mz::test {

struct PdfPage {
  // The object number, kept so that an outline destination can be matched to its page.
  int object = 0;
  std::string mediaBox;  // "0 0 W H"
  std::string content;   // its content streams inflated, one after the other
};
struct PdfOutlineEntry {
  std::string title;  // hexadecimal, as written
  // Stays -1 when the destination names none of the document's pages.
  int page = -1;      // 0 the first
};
struct PdfDocument {
  // Set only once the whole document has been read, so an early return leaves it false.
  bool ok = false;
  std::string why;  // when not ok
  std::vector<PdfPage> pages;
  std::string title;  // the information's, hexadecimal; "" none
  std::vector<PdfOutlineEntry> outline;
};

namespace pdf_detail {

// The inflated size isn't known beforehand, so the buffer starts at a guess and doubles until the
// data fits: 100 packed bytes try 464, then 928. Data that does not inflate gives "".
inline std::string Inflate(const std::string& packed) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::string out;
  for (size_t size = packed.size() * 4 + 64;; size *= 2) {
    out.resize(size);
    size_t got = 0;
    const libdeflate_result r =
        libdeflate_zlib_decompress(d, packed.data(), packed.size(), out.data(), size, &got);
    if (r == LIBDEFLATE_INSUFFICIENT_SPACE) continue;
    out.resize(r == LIBDEFLATE_SUCCESS ? got : 0);
    break;
  }
  libdeflate_free_decompressor(d);
  return out;
}

// Every "N 0 R" of the text.
inline std::vector<int> Refs(const std::string& text) {
  std::vector<int> out;
  // Finds each " 0 R" and walks back over the digits before it, so "[3 0 R 12 0 R]" gives 3 and
  // 12. Only generation 0 is recognised.
  for (size_t at = text.find(" 0 R"); at != std::string::npos; at = text.find(" 0 R", at + 1)) {
    size_t from = at;
    while (from > 0 && std::isdigit(static_cast<unsigned char>(text[from - 1]))) --from;
    // Without digits in front there is no number, and std::stoi would throw on the empty text.
    if (from < at) out.push_back(std::stoi(text.substr(from, at - from)));
  }
  return out;
}

// The value of `key` in a dictionary: an array, a dictionary, a string, a reference or a plain
// token (enough for the plain dictionaries the plotter writes).
inline std::string Value(const std::string& dict, const std::string& key) {
  const std::string name = "/" + key;
  size_t at = dict.find(name);
  // A letter or digit right after the name means a longer key, so looking for "Page" passes over
  // "/Pages".
  while (at != std::string::npos && at + name.size() < dict.size() &&
         std::isalnum(static_cast<unsigned char>(dict[at + name.size()]))) {
    at = dict.find(name, at + 1);
  }
  if (at == std::string::npos) return "";
  at += name.size();
  while (at < dict.size() && std::isspace(static_cast<unsigned char>(dict[at]))) ++at;
  // The value up to and including the first `end`, or "" when it is not closed.
  auto upTo = [&](const std::string& end) {
    const size_t e = dict.find(end, at);
    return e == std::string::npos ? "" : dict.substr(at, e + end.size() - at);
  };
  if (dict.compare(at, 1, "[") == 0) return upTo("]");
  // Has to be tried before the single "<", which would take a dictionary for a hexadecimal string.
  if (dict.compare(at, 2, "<<") == 0) return upTo(">>");
  if (dict.compare(at, 1, "<") == 0) return upTo(">");
  size_t e = at;
  while (e < dict.size() && !std::isspace(static_cast<unsigned char>(dict[e])) && dict[e] != '/' &&
         dict[e] != '>') {
    ++e;
  }
  // The token stopped at the first space; for "7 0 R" that is after the 7, so the rest of the
  // reference is added.
  if (dict.compare(e, 4, " 0 R") == 0) e += 4;
  return dict.substr(at, e - at);
}

}  // namespace pdf_detail

// Follows the path a viewer takes: startxref, cross-reference table, trailer, catalog, then page
// tree and outline. The first broken link ends the reading with its reason in `why`.
inline PdfDocument ReadPdf(const std::string& pdf) {
  using namespace pdf_detail;
  PdfDocument doc;
  // Drops the pages gathered so far, so a failed document never shows part of its pages.
  auto fail = [&](const std::string& why) {
    doc.ok = false;
    doc.why = why;
    doc.pages.clear();
    return doc;
  };
  if (pdf.rfind("%PDF-", 0) != 0) return fail("no header");
  const size_t sx = pdf.rfind("startxref\n");
  if (sx == std::string::npos) return fail("no startxref");
  const size_t xref = std::strtoull(pdf.c_str() + sx + 10, nullptr, 10);
  // The table has to be one section that starts at object 0, since the loop below numbers the
  // entries from there.
  if (pdf.compare(xref, 7, "xref\n0 ") != 0) return fail("startxref does not point at xref");
  char* end = nullptr;
  const long count = std::strtol(pdf.c_str() + xref + 7, &end, 10);
  // `end` stands on the line end after the count; the first entry begins one further.
  size_t at = static_cast<size_t>(end - pdf.c_str()) + 1;
  std::map<int, std::string> objects;  // number -> text from "obj" to "endobj"
  // Entries are 20 bytes each, starting with the offset, so `at` ends just past the table, where
  // the trailer is looked for.
  for (long i = 0; i < count; ++i, at += 20) {
    if (at + 20 > pdf.size()) return fail("cut xref");
    // Entry 0 heads the list of free objects and has no object to check.
    if (i == 0) continue;
    const size_t offset = std::strtoull(pdf.c_str() + at, nullptr, 10);
    const std::string head = std::to_string(i) + " 0 obj\n";
    if (pdf.compare(offset, head.size(), head) != 0) {
      return fail("object " + std::to_string(i) + " is not at its offset");
    }
    const size_t stop = pdf.find("endobj", offset);
    if (stop == std::string::npos) return fail("object without endobj");
    objects[static_cast<int>(i)] = pdf.substr(offset + head.size(), stop - offset - head.size());
  }
  const size_t trailer = pdf.find("trailer", at);
  if (trailer == std::string::npos) return fail("no trailer");
  const std::string trailerDict = pdf.substr(trailer);
  // The object a reference names, or an empty text when there is none. Value finds nothing in an
  // empty text, so lookups can be chained without a check at each step.
  auto object = [&](const std::string& ref) -> const std::string& {
    static const std::string none;
    const std::vector<int> r = Refs(ref);
    const auto it = r.empty() ? objects.end() : objects.find(r[0]);
    return it == objects.end() ? none : it->second;
  };
  auto streamOf = [&](const std::string& obj) {
    const size_t s = obj.find("stream\n");
    const std::string dict = obj.substr(0, s);
    // The data is cut by /Length, not by looking for its end, since packed bytes can hold any
    // sequence. Callers make sure first that "stream\n" is there.
    const size_t length = std::strtoull(Value(dict, "Length").c_str(), nullptr, 10);
    std::string data = obj.substr(s + 7, length);
    return dict.find("/FlateDecode") != std::string::npos ? Inflate(data) : data;
  };
  const std::string& catalog = object(Value(trailerDict, "Root"));
  const std::string& pages = object(Value(catalog, "Pages"));
  if (pages.find("/Type /Pages") == std::string::npos) return fail("no page tree");
  const std::vector<int> kids = Refs(Value(pages, "Kids"));
  // The kids are counted directly, so this accepts a flat page tree only.
  if (Value(pages, "Count") != std::to_string(kids.size())) return fail("wrong /Count");
  for (int kid : kids) {
    const std::string& page = objects[kid];
    // The line end keeps "/Type /Pages" from matching. A kid missing from the table reads as empty
    // and fails here too.
    if (page.find("/Type /Page\n") == std::string::npos) return fail("a kid is no page");
    PdfPage p;
    p.object = kid;
    std::string box = Value(page, "MediaBox");
    // Strips the brackets and outer spaces: "[0 0 595 842]" becomes "0 0 595 842".
    const size_t first = box.find_first_not_of("[ "), last = box.find_last_not_of("] ");
    p.mediaBox = first == std::string::npos ? "" : box.substr(first, last - first + 1);
    // Refs reads a single reference and an array of them alike, in order.
    for (int c : Refs(Value(page, "Contents"))) {
      const std::string& stream = objects[c];
      if (stream.find("stream\n") == std::string::npos) return fail("contents without stream");
      p.content += streamOf(stream);
    }
    doc.pages.push_back(p);
  }
  doc.title = Value(object(Value(trailerDict, "Info")), "Title");
  const std::string& outlines = object(Value(catalog, "Outlines"));
  // Follows /Next from entry to entry; the last one has none, which gives an empty text and ends
  // the loop.
  for (std::string entry = object(Value(outlines, "First")); !entry.empty();
       entry = object(Value(entry, "Next"))) {
    PdfOutlineEntry e{Value(entry, "Title"), -1};
    const std::vector<int> dest = Refs(Value(entry, "Dest"));
    for (size_t i = 0; i < doc.pages.size(); ++i) {
      if (!dest.empty() && doc.pages[i].object == dest[0]) e.page = static_cast<int>(i);
    }
    doc.outline.push_back(e);
    // Ends a chain of /Next that leads back into itself.
    if (doc.outline.size() > 10000) return fail("outline loops");
  }
  doc.ok = true;
  return doc;
}

// What a page's content draws, in page points: the pen's width, and each stroked subpath as its
// points (a curve gives its two control points and its end).
struct PdfStroke {
  double width = 0;  // points
  bool roundCaps = false, roundJoins = false;
  struct Point {
    double x, y;
    // True for a curve's two control points, false for points the pen passes through.
    bool control;
  };
  std::vector<Point> points;
  // After a move, one curve adds points 1 to 3, so its end is index 3.
  std::vector<size_t> curveEnds;  // indices into points of each curve's end
};
// Operands gather in `numbers` until an operator uses them. Points are transformed as they are
// read, so a later change of matrix does not move them.
inline std::vector<PdfStroke> StrokesOf(const std::string& content) {
  std::vector<PdfStroke> strokes, path;
  // The current matrix a b c d e f: x' = ax + cy + e, y' = bx + dy + f.
  double m[6] = {1, 0, 0, 1, 0, 0};
  std::vector<double> savedStack;
  std::vector<double> numbers;
  double width = 1;
  bool caps = false, joins = false;
  auto point = [&](double x, double y) {
    return PdfStroke::Point{m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5], false};
  };
  size_t i = 0;
  while (i < content.size()) {
    while (i < content.size() && std::isspace(static_cast<unsigned char>(content[i]))) ++i;
    size_t j = i;
    while (j < content.size() && !std::isspace(static_cast<unsigned char>(content[j]))) ++j;
    const std::string token = content.substr(i, j - i);
    i = j;
    if (token.empty()) break;
    if (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' || token[0] == '.') {
      numbers.push_back(std::strtod(token.c_str(), nullptr));
      continue;
    }
    // The length a unit along x has after the matrix; a rotation alone leaves it at 1.
    const double scale = std::hypot(m[0], m[1]);
    if (token == "cm" && numbers.size() == 6) {
      const double* n = numbers.data();
      // The new matrix applies before the current one: under a scale of 2, a shift by 10 moves by
      // 20 points. The result is built aside because each term still needs the old values.
      const double r[6] = {n[0] * m[0] + n[1] * m[2],        n[0] * m[1] + n[1] * m[3],
                           n[2] * m[0] + n[3] * m[2],        n[2] * m[1] + n[3] * m[3],
                           n[4] * m[0] + n[5] * m[2] + m[4], n[4] * m[1] + n[5] * m[3] + m[5]};
      std::copy(r, r + 6, m);
    } else if (token == "w" && numbers.size() == 1) {
      width = numbers[0] * scale;
    } else if (token == "J" && numbers.size() == 1) {
      caps = numbers[0] == 1;
    } else if (token == "j" && numbers.size() == 1) {
      joins = numbers[0] == 1;
    } else if (token == "m" && numbers.size() == 2) {
      path.push_back(PdfStroke{width, caps, joins, {point(numbers[0], numbers[1])}, {}});
    } else if (token == "l" && numbers.size() == 2 && !path.empty()) {
      path.back().points.push_back(point(numbers[0], numbers[1]));
    } else if (token == "c" && numbers.size() == 6 && !path.empty()) {
      for (int k = 0; k < 3; ++k) {
        PdfStroke::Point p = point(numbers[2 * k], numbers[2 * k + 1]);
        p.control = k < 2;
        path.back().points.push_back(p);
      }
      path.back().curveEnds.push_back(path.back().points.size() - 1);
    } else if (token == "S") {
      for (PdfStroke& s : path) {
        // The pen in force at S counts, not the one noted when the subpath began.
        s.width = width;
        s.roundCaps = caps;
        s.roundJoins = joins;
        strokes.push_back(s);
      }
      path.clear();
    } else if (token == "q") {
      // Each level takes six numbers on the stack; Q takes the last six back and is ignored when
      // none are left.
      savedStack.insert(savedStack.end(), m, m + 6);
    } else if (token == "Q" && savedStack.size() >= 6) {
      std::copy(savedStack.end() - 6, savedStack.end(), m);
      savedStack.resize(savedStack.size() - 6);
    }
    // Every operator uses up its operands, also one not handled here, so none leak into the next.
    numbers.clear();
  }
  return strokes;
}

}  // namespace mz::test
