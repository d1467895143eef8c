// The menu selector of both menus: the banner, a column of items and the highlight moved by
// the cursor keys, digits, "9" and the pointer until Enter (or a second click) chooses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "program/program.hpp"

namespace mz {

// items[0] is item 1; all are 24 columns wide, the last is the end item. selection is the item
// highlighted at entry and the chosen one at return. The caller clears the screen; on return
// the text colour is still the highlight colour.
void MenuSelect(Program& program, int16_t& selection, int16_t count,
                const std::vector<std::string>& items);

// Text of banner row 3, between its frame characters: 61 columns.
extern const std::string_view kBannerSubtitle;

}  // namespace mz
