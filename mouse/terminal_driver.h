// The mouse driver that answers functions 0 to 4 from the terminal's mouse
// reports, as a PC mouse driver answers them in 80x25 text mode.
#pragma once

#include <cstdint>
#include <optional>

#include "terminal/input_events.h"

namespace terminal {
class Terminal;
}

namespace mouse {

// The driver's state, kept in one place.  The values given here are the
// start values, and function 0 puts them back when it finds a mouse:
// buttons up, pointer hidden, in the middle of the screen.
struct TerminalDriverState {
  bool reporting = false;  // function 0 found a mouse and switched reports on
  bool left = false, middle = false, right = false;
  int x = 320, y = 100;   // 0-639, 0-199: reports and function 4 keep them there
  int show_counter = -1;  // the pointer is visible at 0
  // What the previous function 3 returned, to tell whether anything is new.
  std::int16_t last_bx = 0, last_cx = 0, last_dx = 0;
  bool has_last = false;
};

extern TerminalDriverState terminal_driver;

// Connects the driver to the terminal: it looks for input there and tells
// it where to draw the pointer.  Resets the state.
void AttachTerminalDriver(terminal::Terminal& terminal);

// A mouse report from the terminal: applied to the driver's state, and the
// pointer redrawn where it now stands.
void TakeMouseReport(const terminal::MouseReport& report);

// One report applied to the state (pure; no terminal needed).  Ignored while
// reporting is off (function 0 found no mouse, or has not run).
void ApplyMouseReport(TerminalDriverState& state, const terminal::MouseReport& report);

// The index of the cell the pointer is drawn over: the one holding (x, y),
// while reporting is on and the show counter is 0; none otherwise.
std::optional<int> PointerCellIndex(const TerminalDriverState& state);

// Functions 0 to 4 answered on `state` alone (pure): everything the driver
// entry does except looking for input and telling the terminal.  `buttons`
// is what function 0 finds (Terminal::MouseButtons: 0 for no mouse) and
// answers in BX; the other functions ignore it.  Other functions leave all
// four registers alone.
void AnswerFunction(TerminalDriverState& state, int buttons, std::int16_t& ax, std::int16_t& bx,
                    std::int16_t& cx, std::int16_t& dx);

// The driver entry: function in AX; other functions leave all four alone.
// Function 0 asks the attached terminal for its buttons (none attached: no
// mouse) and on -1 switches its mouse reporting on; function 3 first looks for input; 0, 1, 2
// and 4 update the pointer overlay.
void TerminalMouseDriver(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx);

}  // namespace mouse
