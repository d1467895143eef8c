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
                .Line(),
            R"({"z":"","a":null,"n":null,"none":[],"two":["a","b"],"at":{"x":1,"y":-2}})");

  // mizaro-batch --json's line of a drawing, as scripts read it.
  DrawingReport failed;
  failed.drawing = "d/a\tb.dxf";
  failed.outcome = Outcome::kError;
  failed.error = 62;
  failed.message = "\xe3\x83\x95";
  failed.gloss = "read past the end";
  failed.written = {"all.pdf"};
  EXPECT_EQ(JsonLine(failed),
            R"({"drawing":"d/a\u0009b.dxf","status":"error","error":62,"message":")"
            "\xe3\x83\x95"
            R"(","gloss":"read past the end","written":["all.pdf"],"page":null})");
  DrawingReport printed;
  printed.drawing = "d/b.dxf";
  printed.written = {"all.pdf"};
  printed.page = 3;
  EXPECT_EQ(JsonLine(printed),
            R"({"drawing":"d/b.dxf","status":"ok","error":null,"message":null,"gloss":null,)"
            R"("written":["all.pdf"],"page":3})");
}

}  // namespace
}  // namespace mz::batch
