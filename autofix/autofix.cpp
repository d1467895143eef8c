#include "autofix/autofix.hpp"

#include "console/console.hpp"
#include "console/helpers.hpp"

namespace mz {

void AutoFix(Program& program, int16_t /*fixMode*/) {
  PrepareJobScreen(program.console);
  program.LoadSettings(1);
  ShowMessageLine(program.console, 2, "自動修正するＤＸＦファイルを指定して下さい。");
}

}  // namespace mz
