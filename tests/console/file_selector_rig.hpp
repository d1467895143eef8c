// A small aid shared by the file selector's tests: screen rows as the text screen stores them.
#pragma once
#include <string>
#include <string_view>

namespace mz::test {

// A screen row: the text blank-padded to 80 bytes.
inline std::string ScreenRow(std::string_view text) {
  std::string row(text);
  row.resize(80, ' ');
  return row;
}

}  // namespace mz::test
