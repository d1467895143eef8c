#include "report/header_report.hpp"

#include "console/console.hpp"
#include "console/helpers.hpp"

namespace mz {

void HeaderReport(Program& program) {
  PrepareJobScreen(program.console);
  program.LoadSettings(1);
  ShowMessageLine(program.console, 2, "ヘッダー表示のするＤＸＦファイルを指定して下さい。");
}

}  // namespace mz
