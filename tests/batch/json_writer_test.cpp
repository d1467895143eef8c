#include "batch/json_writer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "batch/result_lines.hpp"

namespace mz::batch {
namespace {

TEST(JsonWriter, TextsEscapeOnlyWhatJsonRequires) {
  struct {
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
    SCOPED_TRACE(c.json);
    EXPECT_EQ(JsonText(c.text), c.json);
  }
}

TEST(JsonWriter, MembersInTheOrderAdded) {
  JsonObject inner;
  inner.Number("x", 1).Number("y", -2);
  EXPECT_EQ(JsonObject().Line(), "{}");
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
  failed.message = "\xe3\x83\x95";
  failed.gloss = "read past the end";
  failed.line = 120;
  failed.hint = "prints with --entities=all";
  EXPECT_EQ(JsonLine(failed),
            R"({"drawing":"d/a\u0009b.dxf","status":"error","error":62,"message":")"
            "\xe3\x83\x95"
            R"(","gloss":"read past the end","line":120,"cause":null,"file":null,)"
            R"("hint":"prints with --entities=all","written":[],"empty":[],"page":null})");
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
  reported.jobJson = R"({"scales":{"A0":1}})";
  EXPECT_EQ(JsonLine(reported),
            R"({"drawing":"a.dxf","status":"not-a-drawing","error":null,"message":null,)"
            R"("gloss":"the file is empty","line":null,"cause":null,"file":null,"hint":null,)"
            R"("written":[],"empty":[],"page":null,"scales":{"A0":1}})");
}

// The text line of each outcome, with what stands behind a failure.
TEST(ResultLines, EachOutcomeInWords) {
  DrawingReport r;
  r.drawing = "d/a.dxf";
  struct {
    Outcome outcome;
    int error, line;
    const char *message, *gloss, *cause, *file, *hint;
    std::vector<std::string> written, empty;
    const char* summary;
    const char* text;
  } kCases[] = {
      {Outcome::kOk,
       0,
       0,
       "",
       "",
       "",
       "",
       "",
       {"d/a.HED"},
       {"d/a.HED"},
       "",
       "d/a.dxf: ok: wrote d/a.HED (empty)"},
      {Outcome::kOk,
       0,
       0,
       "",
       "",
       "",
       "",
       "",
       {},
       {},
       "fix-area: the area becomes 0,0 to 1,1",
       "d/a.dxf: ok: fix-area: the area becomes 0,0 to 1,1"},
      {Outcome::kError,
       62,
       7,
       "M",
       "read past the end",
       "",
       "",
       "",
       {},
       {},
       "",
       "d/a.dxf: error 62 at line 7: M (read past the end)"},
      {Outcome::kError,
       75,
       0,
       "M",
       "path or file access error",
       "Permission denied",
       "",
       "",
       {},
       {},
       "",
       "d/a.dxf: error 75: M (path or file access error: Permission denied)"},
      {Outcome::kError,
       58,
       0,
       "M",
       "the file exists already",
       "",
       "out/a.dxf",
       "",
       {},
       {},
       "",
       "d/a.dxf: error 58: M (the file exists already: out/a.dxf)"},
      {Outcome::kError,
       5,
       0,
       "M",
       "invalid argument",
       "",
       "",
       "prints with --entities=all",
       {},
       {},
       "",
       "d/a.dxf: error 5: M (invalid argument); prints with --entities=all"},
      // A check whose one correction failed: what the other would do follows.
      {Outcome::kError,
       0,
       0,
       "M",
       "fix-entities: no header",
       "",
       "",
       "",
       {},
       {},
       "fix-area: the area becomes 0,0 to 1,1",
       "d/a.dxf: error: M (fix-entities: no header); fix-area: the area becomes 0,0 to 1,1"},
      {Outcome::kNotADrawing,
       0,
       0,
       "",
       "the file is empty",
       "",
       "",
       "",
       {},
       {},
       "",
       "d/a.dxf: not a DXF drawing: the file is empty"},
      {Outcome::kNothingToDraw,
       0,
       0,
       "",
       "nothing of the drawing reached the paper",
       "",
       "",
       "prints with --entities=all",
       {},
       {},
       "",
       "d/a.dxf: nothing to draw: nothing of the drawing reached the paper; prints with "
       "--entities=all"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    r.outcome = c.outcome;
    r.error = c.error;
    r.line = c.line;
    r.message = c.message;
    r.gloss = c.gloss;
    r.cause = c.cause;
    r.file = c.file;
    r.hint = c.hint;
    r.written = c.written;
    r.empty = c.empty;
    r.summary = c.summary;
    EXPECT_EQ(TextLine(r), c.text);
  }
}

}  // namespace
}  // namespace mz::batch
