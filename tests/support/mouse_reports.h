// Mouse reports as a terminal sends them, for unit, end-to-end and benchmark
// input alike.  Columns and rows are 1-based.
#pragma once

#include <string>

#include "terminal/input_events.h"

namespace test_support {

using terminal::Button;

// ESC [ < b ; column ; row M (press), ... m (release).
std::string SgrPress(Button button, int column, int row);
std::string SgrRelease(Button button, int column, int row);
// Motion with `held` down (kNone: no button): b is 32 + the button.
std::string SgrMotion(Button held, int column, int row);
// The old three-byte form: ESC [ M, then b, column and row, each + 32.
std::string OldReport(int b, int column, int row);

}  // namespace test_support
