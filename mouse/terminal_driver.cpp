// The mouse driver that answers functions 0 to 4 from the terminal's mouse
// reports.  Positions are driver pixels, 8 per text cell: 0-639 and 0-199.
#include "mouse/terminal_driver.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "terminal/cell_grid.h"
#include "terminal/terminal.h"

namespace mouse {

TerminalDriverState terminal_driver;

namespace {

constexpr int kMaxX = 8 * terminal::kColumns - 1;  // 639
constexpr int kMaxY = 8 * terminal::kRows - 1;     // 199
constexpr int kLowBits = 7;                        // function 3 reports positions in whole cells

using enum terminal::Button;

// The terminal the driver reads reports from and draws the pointer on.
terminal::Terminal* attached_terminal = nullptr;

// What function 3 returns for `state`: BX, CX, DX.
struct ButtonsAndPosition {
  std::int16_t bx = 0, cx = 0, dx = 0;
  bool operator==(const ButtonsAndPosition&) const = default;
};

ButtonsAndPosition Function3Answer(const TerminalDriverState& state) {
  const int bx = (state.left ? 1 : 0) | (state.right ? 2 : 0) | (state.middle ? 4 : 0);
  return {static_cast<std::int16_t>(bx), static_cast<std::int16_t>(state.x & ~kLowBits),
          static_cast<std::int16_t>(state.y & ~kLowBits)};
}

// True when function 3 would return what it returned last time.
bool NothingNewToReturn(const TerminalDriverState& state) {
  return state.has_last &&
         Function3Answer(state) == ButtonsAndPosition{state.last_bx, state.last_cx, state.last_dx};
}

void SetButton(TerminalDriverState& state, terminal::Button button, bool down) {
  if (button == kLeft) state.left = down;
  if (button == kMiddle) state.middle = down;
  if (button == kRight) state.right = down;
}

void SetAllButtons(TerminalDriverState& state, bool down) {
  state.left = state.middle = state.right = down;
}

// The state after function 0 found a mouse: the start values, reporting on.
void ResetFound(TerminalDriverState& state) {
  state = TerminalDriverState{};
  state.reporting = true;
}

void UpdatePointer() {
  if (attached_terminal == nullptr) return;
  attached_terminal->SetPointer(PointerCellIndex(terminal_driver));
}

int MouseButtons() { return attached_terminal == nullptr ? 0 : attached_terminal->MouseButtons(); }

}  // namespace

void AttachTerminalDriver(terminal::Terminal& terminal) {
  attached_terminal = &terminal;
  terminal_driver = TerminalDriverState{};
  UpdatePointer();
}

void TakeMouseReport(const terminal::MouseReport& report) {
  ApplyMouseReport(terminal_driver, report);
  UpdatePointer();
}

// Press: that button down.  Release: that button up; one that names no button
// (the old encoding's, or button 3) all up.  Motion naming no button: all up.
// Motion naming a button only moves the pointer, held or not: terminals name
// there the last button pressed or released (rxvt-unicode), or one whose
// release came while reporting was off (xterm), so it never sets one down.
// Every report moves the pointer to its cell: column c, row r (from 1) is
// (8 * (c - 1), 8 * (r - 1)); the decoder has clamped them to the screen.
void ApplyMouseReport(TerminalDriverState& state, const terminal::MouseReport& report) {
  if (!state.reporting) return;
  using Kind = terminal::MouseReport::Kind;
  const bool names_none = !report.names_button || report.button == kNone;
  switch (report.kind) {
    case Kind::kPress: SetButton(state, report.button, true); break;
    case Kind::kRelease:
      if (names_none) {
        SetAllButtons(state, false);
      } else {
        SetButton(state, report.button, false);
      }
      break;
    case Kind::kMotion:
      if (names_none) SetAllButtons(state, false);
      break;
  }
  state.x = 8 * (report.column - 1);
  state.y = 8 * (report.row - 1);
}

std::optional<int> PointerCellIndex(const TerminalDriverState& state) {
  if (!state.reporting || state.show_counter != 0) return std::nullopt;
  return terminal::CellIndex(state.y / 8 + 1, state.x / 8 + 1);
}

void AnswerFunction(TerminalDriverState& state, int buttons, std::int16_t& ax, std::int16_t& bx,
                    std::int16_t& cx, std::int16_t& dx) {
  switch (ax) {
    case 0:
      if (buttons < 1) break;
      ResetFound(state);
      ax = -1;
      bx = static_cast<std::int16_t>(buttons);
      break;
    case 1: state.show_counter = std::min(state.show_counter + 1, 0); break;
    case 2:
      if (state.show_counter > INT_MIN) --state.show_counter;
      break;
    case 3: {
      const ButtonsAndPosition answer = Function3Answer(state);
      bx = state.last_bx = answer.bx;
      cx = state.last_cx = answer.cx;
      dx = state.last_dx = answer.dx;
      state.has_last = true;
      break;
    }
    case 4:
      state.x = std::clamp(static_cast<int>(cx), 0, kMaxX);
      state.y = std::clamp(static_cast<int>(dx), 0, kMaxY);
      break;
    default: break;
  }
}

void TerminalMouseDriver(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
  const std::int16_t function = ax;
  const int buttons = function == 0 ? MouseButtons() : 0;
  if (function == 3 && attached_terminal != nullptr) {
    attached_terminal->Look(terminal::Terminal::LookFor::kMouse,
                            [] { return NothingNewToReturn(terminal_driver); });
  }
  AnswerFunction(terminal_driver, buttons, ax, bx, cx, dx);
  if (buttons > 0) attached_terminal->SetMouseReporting(true);
  if (function == 0 || function == 1 || function == 2 || function == 4) UpdatePointer();
}

}  // namespace mouse
