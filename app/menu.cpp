/*
 * Draws the banner and the items once, then repaints only the two rows that change as the
 * highlight moves. Keys and pointer clicks take one path: NextInput turns a click into the key
 * with the same effect, and Run acts on keys alone. The selection is a reference to the caller's
 * variable, so each move is stored there at once and Enter only has to return. Draw must come
 * before Run, because it shows the pointer that Run hides.
 */
#include "app/menu.hpp"

#include "console/console.hpp"
#include "console/helpers.hpp"
#include "console/text_colours.hpp"
#include "platform/input.hpp"

namespace mz {

const std::string_view kBannerSubtitle =
    "                  ＤＸＦ図面ユーティリティ                   ";

namespace {

constexpr int kFrameColour = colour::kBlue;
constexpr int kBannerColour = colour::kCyan;
constexpr int kItemColour = colour::kWhite;
constexpr int kHighlightColour = colour::kRedReverse;
constexpr int kItemColumn = 28;
constexpr int kHitFirstColumn = 28;
constexpr int kHitLastColumn = 47;
// With one "*" on each side this makes the 63 columns of stars in kFrameLine.
constexpr int kBannerTextWidth = 61;

const std::string kFrameLine = std::string(8, ' ') + std::string(63, '*');
const std::string kFrameSide = std::string(8, ' ') + "*";

// Item 1 is on row 7 and item 4 on row 13. NextInput reverses this formula, so both must change
// together.
int ItemRow(int item) { return 2 * item + 5; }

class Menu {
 public:
  Menu(Program& program, int16_t& selection, int16_t count, const std::vector<std::string>& items)
      : program_(program),
        console_(program.console),
        selection_(selection),
        count_(count),
        items_(items) {}

  void Draw() {
    console_.SetTextColour(kFrameColour);
    console_.MoveCursor(2, 1);
    console_.WriteLine(kFrameLine);

    console_.WriteText(kFrameSide);
    console_.SetTextColour(kBannerColour);
    console_.WriteText(kBannerSubtitle);
    console_.SetTextColour(kFrameColour);
    console_.WriteLine("*");

    std::string title = std::string(13, ' ') + "ＭＩＺＡＲＯ" + " " + program_.versionText;
    if (title.size() < static_cast<size_t>(kBannerTextWidth)) {
      title.append(kBannerTextWidth - title.size(), ' ');
    }
    console_.WriteText(kFrameSide);
    console_.SetTextColour(kBannerColour);
    console_.WriteText(title);
    console_.SetTextColour(kFrameColour);
    console_.WriteLine("*");

    console_.WriteText(kFrameLine);

    console_.SetTextColour(kItemColour);
    for (int i = 1; i <= count_; ++i) WriteItem(i);
    if (program_.pointerAvailable) ShowPointer(console_, program_.pointer);
    // The selected item is written a second time, over its plain copy from the loop.
    console_.SetTextColour(kHighlightColour);
    WriteItem(selection_);
  }

  void Run() {
    // The end item answers to "9" and not to its position. With four items the digits "1" to "3"
    // are accepted here.
    const std::string lastDigit = std::to_string(count_ - 1);
    for (;;) {
      std::string k = NextInput();
      if (k == key::kEnter) {
        if (program_.pointerAvailable) HidePointer(console_, program_.pointer);
        return;
      }
      if (k == key::kDown) {
        // Wraps round at the ends: down from item 4 of 4 goes to item 1, and up from item 1 goes
        // to item 4.
        MoveTo(selection_ == count_ ? 1 : selection_ + 1);
      } else if (k == key::kUp) {
        MoveTo(selection_ == 1 ? count_ : selection_ - 1);
      } else if (k >= "1" && k <= lastDigit) {
        int n = std::stoi(k);
        if (n != selection_) MoveTo(n);
      } else if (k == "9") {
        if (selection_ != count_) MoveTo(count_);
      }
    }
  }

 private:
  void WriteItem(int item) {
    console_.MoveCursor(ItemRow(item), kItemColumn);
    console_.WriteText(items_[item - 1]);
  }

  void MoveTo(int item) {
    // The old row must be repainted before selection_ changes, as selection_ is the only record of
    // which row is highlighted.
    console_.SetTextColour(kItemColour);
    WriteItem(selection_);
    selection_ = static_cast<int16_t>(item);
    console_.SetTextColour(kHighlightColour);
    WriteItem(selection_);
  }

  // A key, or with the pointer a click on an item turned into the key that names it: its digit
  // (Enter when it is already highlighted), "9" for the end item's row.
  std::string NextInput() {
    if (!program_.pointerAvailable) return console_.WaitKey();
    std::string k;
    int16_t column = 0, row = 0;
    WaitKeyOrClick(console_, k, column, row);
    if (column < kHitFirstColumn || column > kHitLastColumn) return k;
    // Tested before the general rows, because the end item's row is also one of them: with four
    // items, row 13.
    if (row == ItemRow(count_)) return selection_ == count_ ? key::kEnter : "9";
    if (row == 7 || row == 9 || row == 11 || row == 13 || row == 15) {
      // Row 9 gives (9 - 5) / 2 = 2. A row below the end item gives a digit past lastDigit, which
      // Run ignores: with three items, row 13 gives "4".
      int n = (row - 5) / 2;
      return n == selection_ ? key::kEnter : std::to_string(n);
    }
    return k;
  }

  Program& program_;
  Console& console_;
  int16_t& selection_;
  const int16_t count_;
  const std::vector<std::string>& items_;
};

}  // namespace

void MenuSelect(Program& program, int16_t& selection, int16_t count,
                const std::vector<std::string>& items) {
  Menu menu(program, selection, count, items);
  menu.Draw();
  menu.Run();
}

}  // namespace mz
