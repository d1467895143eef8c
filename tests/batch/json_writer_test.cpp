/*
 * Checks, to the byte, what the batch writes for one drawing, as a line of JSON and as a line of
 * text. JsonText is tried alone first, then the JsonObject builder whose calls chain members into
 * one object, then JsonLine and TextLine, which each turn a DrawingReport into its line. The
 * expected strings are whole lines, so a change in member order, wording or punctuation fails
 * here. A report sets just the fields its case needs, and the lines therefore also fix how unset
 * fields come out.
 */
#include "batch/json_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "batch/result_lines.hpp"

namespace mz::batch {
namespace {

TEST(JsonWriter, TextsEscapeOnlyWhatJsonRequires) {
  struct {
    // A std::string, so that a text can hold a NUL: the last case gives its length, 3, because a
    // plain literal would end after "a".
    std::string text;
    std::string json;
  } kCases[] = {
      {"", R"("")"},
      {"plans/a.dxf", R"("plans/a.dxf")"},
      {"q\"uo\\te", R"("q\"uo\\te")"},
      // Control characters by number, never as \n or \t; DEL and '/' as they are.
      {"a\tb\nc\r\x01\x1f", R"("a\u0009b\u000ac\u000d\u0001\u001f")"},
      {"\x7f/", "\"\x7f/\""},
      // UTF-8 as it is; a byte that is no UTF-8 (a Shift JIS name, a cut sequence) by its value.
      {"\xe6\x97\xa5\xe6\x9c\xac.dxf", "\"\xe6\x97\xa5\xe6\x9c\xac.dxf\""},
      {"\x93\xfa\x96\x7b", R"("\u0093\u00fa\u0096{")"},
      {"\xe6\x97", R"("\u00e6\u0097")"},
      {std::string("a\0b", 3), R"("a\u0000b")"},
  };
  for (const auto& c : kCases) {
    // Named by the expected JSON, which stays readable where the input holds control bytes.
    SCOPED_TRACE(c.json);
    EXPECT_EQ(JsonText(c.text), c.json);
  }
}

TEST(JsonWriter, MembersInTheOrderAdded) {
  JsonObject inner;
  // Used twice below: Object nests it under "at" with its braces, while Members splices the bare
  // "x" and "y" in at the end.
  inner.Number("x", 1).Number("y", -2);
  EXPECT_EQ(JsonObject().Line(), "{}");
  // Empty values differ by call: Text keeps "", TextOrNull and an absent Number give null, and
  // Texts gives []. The infinity from 1.0 / 0.0 becomes null, as JSON has no such number.
  // Members("{}") adds nothing, not even a comma.
  EXPECT_EQ(JsonObject()
                .Text("z", "")
                .TextOrNull("a", "")
                .Number("n", std::nullopt)
                .Texts("none", {})
                .Texts("two", {"a", "b"})
                .Object("at", inner)
                .Real("r", 0.1)
                .Reals("rs", {-2.5, 1e20, 1.0 / 0.0})
                .Members(inner.Line())
                .Members("{}")
                .Line(),
            R"({"z":"","a":null,"n":null,"none":[],"two":["a","b"],"at":{"x":1,"y":-2},)"
            R"("r":0.1,"rs":[-2.5,1e+20,null],"x":1,"y":-2})");

  // mizaro-batch --json's line of a drawing, as scripts read it.
  DrawingReport failed;
  failed.drawing = "d/a\tb.dxf";
  failed.outcome = Outcome::kError;
  failed.error = 62;
  // One character of three UTF-8 bytes, expected unescaped; its expected literal stands outside
  // the raw strings, where \x would not be read as an escape.
  failed.message = "\xe3\x83\x95";
  failed.gloss = "read past the end";
  failed.line = 120;
  failed.hint = "prints with --entities=all";
  EXPECT_EQ(JsonLine(failed),
            R"({"drawing":"d/a\u0009b.dxf","status":"error","error":62,"message":")"
            "\xe3\x83\x95"
            R"(","gloss":"read past the end","line":120,"cause":null,"file":null,)"
            R"("hint":"prints with --entities=all","written":[],"empty":[],"page":null})");
  // No outcome is set, so this also holds a fresh report to the status "ok".
  DrawingReport printed;
  printed.drawing = "d/b.dxf";
  printed.written = {"all.pdf"};
  printed.page = 3;
  EXPECT_EQ(JsonLine(printed),
            R"({"drawing":"d/b.dxf","status":"ok","error":null,"message":null,"gloss":null,)"
            R"("line":null,"cause":null,"file":null,"hint":null,"written":["all.pdf"],)"
            R"("empty":[],"page":3})");
  // The job's own members follow (the report's header, the check's findings).
  DrawingReport reported;
  reported.drawing = "a.dxf";
  reported.outcome = Outcome::kNotADrawing;
  reported.gloss = "the file is empty";
  // A whole object as text; JsonLine drops its braces and puts its members after "page".
  reported.jobJson = R"({"scales":{"A0":1}})";
  EXPECT_EQ(JsonLine(reported),
            R"({"drawing":"a.dxf","status":"not-a-drawing","error":null,"message":null,)"
            R"("gloss":"the file is empty","line":null,"cause":null,"file":null,"hint":null,)"
            R"("written":[],"empty":[],"page":null,"scales":{"A0":1}})");
}

// A failure with the message "M".
DrawingReport& Failed(DrawingReport& r, int error, const char* gloss) {
  r.outcome = Outcome::kError;
  r.error = error;
  r.message = "M";
  r.gloss = gloss;
  // Returns the same report, so that a case can set one more field in the same expression, as in
  // Failed(r, 62, ...).line = 7.
  return r;
}

// The text line of each outcome, with what stands behind a failure.
TEST(ResultLines, EachOutcomeInWords) {
  const struct {
    // Fills in a report that already has its drawing.
    std::function<void(DrawingReport&)> set;
    const char* text;
  } kCases[] = {
      {[](DrawingReport& r) { r.written = r.empty = {"d/a.HED"}; },
       "d/a.dxf: ok: wrote d/a.HED (empty)"},
      {[](DrawingReport& r) { r.summary = "fix-area: the area becomes 0,0 to 1,1"; },
       "d/a.dxf: ok: fix-area: the area becomes 0,0 to 1,1"},
      {[](DrawingReport& r) { Failed(r, 62, "read past the end").line = 7; },
       "d/a.dxf: error 62 at line 7: M (read past the end)"},
      {[](DrawingReport& r) {
         Failed(r, 75, "path or file access error").cause = "Permission denied";
       },
       "d/a.dxf: error 75: M (path or file access error: Permission denied)"},
      {[](DrawingReport& r) { Failed(r, 58, "the file exists already").file = "out/a.dxf"; },
       "d/a.dxf: error 58: M (the file exists already: out/a.dxf)"},
      {[](DrawingReport& r) {
         Failed(r, 5, "invalid argument").hint = "prints with --entities=all";
       },
       "d/a.dxf: error 5: M (invalid argument); prints with --entities=all"},
      // A check whose one correction failed: what the other would do follows.
      {[](DrawingReport& r) {
         // Error 0 stands for no number, so the line reads "error: M" and not "error 0: M".
         Failed(r, 0, "fix-entities: no header").summary = "fix-area: the area becomes 0,0 to 1,1";
       },
       "d/a.dxf: error: M (fix-entities: no header); fix-area: the area becomes 0,0 to 1,1"},
      {[](DrawingReport& r) {
         r.outcome = Outcome::kNotADrawing;
         r.gloss = "the file is empty";
       },
       "d/a.dxf: not a DXF drawing: the file is empty"},
      {[](DrawingReport& r) {
         r.outcome = Outcome::kNothingToDraw;
         r.gloss = "nothing of the drawing reached the paper";
         r.hint = "prints with --entities=all";
       },
       "d/a.dxf: nothing to draw: nothing of the drawing reached the paper; prints with "
       "--entities=all"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    DrawingReport r;
    r.drawing = "d/a.dxf";
    // Works on a report made anew for this case, so no field set by an earlier case can show up in
    // its line.
    c.set(r);
    EXPECT_EQ(TextLine(r), c.text);
  }
}

}  // namespace
}  // namespace mz::batch
