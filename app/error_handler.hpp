// The one error handler of the program: the message of an error number, shown in a five-line
// frame with a request for a key; ESC ends the program, any other key resumes the main loop.
#pragma once
#include <string_view>

#include "console/console.hpp"

namespace mz {

// The message of an error number (kErrorTable); "その他のエラー発生" for a number not in the table.
std::string_view ErrorMessage(int number);

// Shows the failure and waits for a key. Throws ProgramEnd on ESC; returns for any other key,
// with the text window the whole screen, so the caller resumes at the top of the main loop.
// The text window is reset to the whole screen first and the frame starts at column 1 of the
// cursor's row (the next row when the cursor is not at column 1), never below row 20, so all
// five lines stay in view without scrolling.
void HandleError(Console& console, int number);

}  // namespace mz
