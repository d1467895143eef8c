// The warning of the jobs that need a HEADER section: red text at rows 5 to 10, then a key.
#pragma once
#include <string_view>

#include "console/console.hpp"
#include "console/job_end.hpp"

namespace mz {

// The warning's two lines of text, rows 7 and 8.
inline constexpr std::string_view kNoHeaderLines[] = {
    "この図面にはヘッダーセクションが存在しないので、",
    "この処理は実行できません。",
};

// Records JobEnd::kNoHeader in `end`, shows the warning and waits for a key.
void ShowNoHeaderWarning(Console& console, JobEnd& end);

}  // namespace mz
