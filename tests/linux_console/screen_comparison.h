// The console's screen compared with the same flow's screen in tmux (the
// terminal back end's, read with capture-pane), cell for cell.
#pragma once

#include <string>

#include "tests/e2e/tmux.h"
#include "tests/linux_console/console_screen.h"

namespace linux_console {

// The cells that differ, one line each ("row 3 column 5: console 'A' 1F,
// tmux 'B' 1F"), or "" when the screens agree.  Glyphs compare as code page
// 437 text; attributes as PC attributes, tmux's default colours taken as
// light grey on black; a blank cell's foreground is not compared (tmux keeps
// none for cells it holds as cleared, and it shows nothing).
std::string ScreenDifferences(const ConsoleScreen& console, const e2e::Screen& tmux);

// The cells where two console screens differ, in the same form.
std::string ScreenDifferences(const ConsoleScreen& before, const ConsoleScreen& after);

}  // namespace linux_console
