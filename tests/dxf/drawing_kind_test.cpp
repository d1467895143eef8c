// What reads as a DXF drawing in text form, and the reason given for what does not.
#include "dxf/drawing_kind.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/support.hpp"

namespace mz {
namespace {

TEST(SniffDrawing, GroupsInTheFirstLinesOrTheReasonWhyNot) {
  const struct {
    std::string head;
    bool drawing;
    std::string why;
  } kCases[] = {
      {test::Lines({"  0", "SECTION", "  2", "HEADER"}), true, ""},
      {test::Lines({"999", "made by hand", "  0", "SECTION"}), true, ""},
      {"0\nSECTION\n2\nENTITIES\n", true, ""},                 // lone LFs, codes without blanks
      {" -1\r\nx\r\n+5\r\ny\r\n\t10\t\r\n1.5\r\n", true, ""},  // signs and tabs about a code
      {"  0", true, ""},                                       // one code line, the file cut there
      // Only the first eight groups are judged.
      {test::Lines({"0", "a", "0", "b", "0", "c", "0", "d", "0", "e", "0", "f", "0", "g", "0", "h",
                    "not a code"}),
       true, ""},
      {"", false, "the file is empty"},
      {" \r\n\r\n\t", false, "the file is empty"},
      {"\x1a  0\r\nSECTION\r\n", false, "the file is empty"},  // Ctrl-Z ends a text file
      {"Hello\r\n", false, "line 1 is no group code: 'Hello'"},
      {"  0\r\nSECTION\r\n1.5\r\nx\r\n", false, "line 3 is no group code: '1.5'"},
      {"1234567\r\nx\r\n", false, "line 1 is no group code: '1234567'"},
      {"\xff\xd8\xff\xe0 JFIF", false, "line 1 is no group code: '???? JFIF'"},
      {std::string(30, 'x'), false, "line 1 is no group code: 'xxxxxxxxxxxxxxxxxxxxxxxx...'"},
      {std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), false,
       "a binary DXF drawing (MIZARO reads DXF in text form)"},
      {"AC1015\0\0", false, "a DWG drawing (MIZARO reads DXF in text form)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(test::Hex(c.head.substr(0, 16)));
    const DrawingSniff sniff = SniffDrawing(c.head);
    EXPECT_EQ(sniff.drawing, c.drawing);
    EXPECT_EQ(sniff.why, c.why);
  }
}

}  // namespace
}  // namespace mz
