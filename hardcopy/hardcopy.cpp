#include "hardcopy/hardcopy.hpp"

#include "console/console.hpp"
#include "console/helpers.hpp"

namespace mz {

void HardCopyJob(Program& program) {
  PrepareJobScreen(program.console);
  program.LoadSettings(0);
  ShowMessageLine(program.console, 2, "印刷・表示するＤＸＦファイルを指定して下さい。");
}

}  // namespace mz
