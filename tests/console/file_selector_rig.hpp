// Small aids shared by the file selector's tests: file dates the DOS services report exactly,
// and screen rows as the text screen stores them.
#pragma once
#include <ctime>
#include <filesystem>  // also brings the clocks; <chrono> itself does not build for CP932
#include <string>
#include <string_view>

namespace mz::test {

// Sets the file's time to noon local time of the day, so its DOS date is that day.
inline void SetFileDate(const std::filesystem::path& path, int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                             (when - std::chrono::system_clock::now()));
}

// A screen row: the text blank-padded to 80 bytes.
inline std::string ScreenRow(std::string_view text) {
  std::string row(text);
  row.resize(80, ' ');
  return row;
}

}  // namespace mz::test
