/*
 * Puts a fixed warning on the text screen and blocks until a key.
 */
#include "console/no_header_warning.hpp"

#include "console/text_colours.hpp"

namespace mz {

void ShowNoHeaderWarning(Console& console, JobEnd& end) {
  // Set first, so the outcome is already recorded while WaitKey blocks.
  end = JobEnd::kNoHeader;
  console.SetTextColour(colour::kRed);
  console.MoveCursor(5, 5);
  console.WriteText("【警告】");
  console.MoveCursor(7, 8);
  console.WriteText(kNoHeaderLines[0]);
  console.MoveCursor(8, 6);
  console.WriteText(kNoHeaderLines[1]);
  console.MoveCursor(10, 6);
  console.WriteText("何かキーを押して下さい。");
  // The key is dropped; the text colour stays red.
  console.WaitKey();
}

}  // namespace mz
