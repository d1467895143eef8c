/*
 * Paints the warning at fixed screen positions and returns after WaitKey; the red text colour
 * stays set and the lines are not erased here.
 */
#include "console/no_header_warning.hpp"

#include "console/text_colours.hpp"

namespace mz {

void ShowNoHeaderWarning(Console& console) {
  console.SetTextColour(colour::kRed);
  console.MoveCursor(5, 5);
  console.WriteText("【警告】");
  console.MoveCursor(7, 8);
  console.WriteText("この図面にはヘッダーセクションが存在しないので、");
  console.MoveCursor(8, 6);
  console.WriteText("この処理は実行できません。");
  console.MoveCursor(10, 6);
  console.WriteText("何かキーを押して下さい。");
  console.WaitKey();
}

}  // namespace mz
