// The console's screen compared with the same flow's screen in tmux (the
// terminal back end's, read with capture-pane), cell for cell.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tests/e2e/tmux.h"
#include "tests/linux_console/console_screen.h"
#include "tests/linux_console/console_vm.h"

namespace linux_console {

// The cells that differ, one line each ("row 3 column 5: console 'A' 1F,
// tmux 'B' 1F"), or "" when the screens agree.  Glyphs compare as code page
// 437 text; attributes as PC attributes, tmux's default colours taken as
// light grey on black; a blank cell's foreground is not compared (tmux keeps
// none for cells it holds as cleared, and it shows nothing).
std::string ScreenDifferences(const ConsoleScreen& console, const e2e::Screen& tmux);

// The cells where two console screens differ, in the same form.
std::string ScreenDifferences(const ConsoleScreen& before, const ConsoleScreen& after);

// Waits for both screens to satisfy `holds` (their text, all rows), then
// compares them cell for cell.
void ExpectSameAsTmux(ConsoleVm& vm, e2e::TmuxProgram& tmux,
                      const std::function<bool(const std::string&)>& holds, std::string_view what);

// The same with a test of each screen of its own (e.g. the pointer's cell
// too).
void ExpectSameAsTmux(ConsoleVm& vm, e2e::TmuxProgram& tmux,
                      const std::function<bool(const ConsoleScreen&)>& console_holds,
                      const std::function<bool(const e2e::Screen&)>& tmux_holds,
                      std::string_view what);

}  // namespace linux_console
