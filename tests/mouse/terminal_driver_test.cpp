/*
 * Checks a mouse driver that answers calls made through four registers, with the function number
 * in AX, from the mouse reports a terminal sends. Reports count columns and rows from 1, while the
 * driver keeps a position on a 640 by 200 screen, 8 units to a cell. The first tests drive a bare
 * TerminalDriverState through Answer and ApplyMouseReport; the AttachedDriver tests send the calls
 * through TerminalMouseDriver to a terminal over a memory port. Function 0 comes first in both,
 * because reports change nothing until it has found a mouse.
 */
#include "mouse/terminal_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/terminal_wiring.h"
#include "terminal/cell_grid.h"
#include "terminal/vt/vt_terminal.h"
#include "tests/support/memory_port.h"

namespace mouse {
namespace {

using Kind = terminal::MouseReport::Kind;
using terminal::Button;
using Registers = std::array<std::int16_t, 4>;  // AX, BX, CX, DX

// Buttons as "LMR" with '-' for up, e.g. "L-R".
std::string Buttons(const TerminalDriverState& state) {
  return std::string{state.left ? 'L' : '-', state.middle ? 'M' : '-', state.right ? 'R' : '-'};
}

// Each place stands for one fixed button, so the string needs three characters in the order L, M,
// R. Any other character in a place means up: "RML" would hold just the middle button.
void SetButtons(TerminalDriverState& state, const std::string& buttons) {
  state.left = buttons[0] == 'L';
  state.middle = buttons[1] == 'M';
  state.right = buttons[2] == 'R';
}

// AnswerFunction writes its answers into the registers it is given, so the by-value copy `in`
// carries them back and the caller's values stay as they were. `buttons` is the button count
// function 0 is told of, where 0 means no mouse.
Registers Answer(TerminalDriverState& state, Registers in, int buttons = 0) {
  AnswerFunction(state, buttons, in[0], in[1], in[2], in[3]);
  return in;
}

// A state as function 0 leaves it after finding a mouse.
TerminalDriverState FoundState() {
  TerminalDriverState state;
  // The count of 2 is what makes function 0 find a mouse and turn reporting on; with the default 0
  // later reports would be ignored.
  Answer(state, {0, 0, 0, 0}, 2);
  return state;
}

std::string KindName(Kind kind) {
  switch (kind) {
    case Kind::kPress: return "press";
    case Kind::kRelease: return "release";
    case Kind::kMotion: return "motion";
  }
  return "?";
}

struct ReportCase {
  std::string before;  // buttons held before the report
  terminal::MouseReport report;
  std::string after;
  // Expected position after the report: (column - 1) * 8 and (row - 1) * 8, so column 80 row 25
  // gives 632, 192.
  int x, y;
};

std::ostream& operator<<(std::ostream& out, const ReportCase& c) {
  return out << "held " << c.before << ", " << KindName(c.report.kind) << " button "
             << static_cast<int>(c.report.button) << (c.report.names_button ? "" : " (names none)")
             << " at column " << c.report.column << " row " << c.report.row;
}

// A press adds its button to those held and a release takes its own away. A release or motion with
// kNone lifts all three, whether or not names_button is set.
TEST(ApplyMouseReport, ButtonsAndPositionFollowTheReports) {
  // clang-format off
  const ReportCase cases[] = {
      {"---", {Kind::kPress, Button::kLeft, true, 1, 1}, "L--", 0, 0},
      {"---", {Kind::kPress, Button::kMiddle, true, 80, 25}, "-M-", 632, 192},
      {"L--", {Kind::kPress, Button::kRight, true, 11, 6}, "L-R", 80, 40},
      {"L-R", {Kind::kRelease, Button::kLeft, true, 11, 6}, "--R", 80, 40},
      {"LMR", {Kind::kRelease, Button::kNone, false, 2, 3}, "---", 8, 16},
      {"LMR", {Kind::kMotion, Button::kNone, true, 40, 12}, "---", 312, 88},
      {"LMR", {Kind::kRelease, Button::kNone, true, 4, 4}, "---", 24, 24},
      // Motion naming a button only moves the pointer: terminals name the
      // last button pressed or released there, held or not.
      {"---", {Kind::kMotion, Button::kRight, true, 5, 5}, "---", 32, 32},
      {"-M-", {Kind::kMotion, Button::kLeft, true, 5, 5}, "-M-", 32, 32},
      {"L--", {Kind::kMotion, Button::kLeft, true, 6, 5}, "L--", 40, 32},
      {"L-R", {Kind::kMotion, Button::kMiddle, true, 7, 5}, "L-R", 48, 32},
  };
  // clang-format on
  for (const ReportCase& c : cases) {
    TerminalDriverState state = FoundState();
    // The buttons are set after function 0 has run, since function 0 clears them.
    SetButtons(state, c.before);
    ApplyMouseReport(state, c.report);
    EXPECT_EQ(Buttons(state), c.after) << c;
    EXPECT_EQ(state.x, c.x) << c;
    EXPECT_EQ(state.y, c.y) << c;
  }
}

// Reports in the order terminals send them; the buttons after each.
TEST(ApplyMouseReport, ButtonsChangeOnlyWithPressesAndReleases) {
  struct Step {
    terminal::MouseReport report;
    std::string after;
  };
  struct Sequence {
    const char* name;
    std::vector<Step> steps;
  };
  // clang-format off
  const Sequence sequences[] = {
      // rxvt-unicode names the button last pressed or released in motion.
      {"rxvt-unicode after a left click",
       {{{Kind::kPress, Button::kLeft, true, 5, 5}, "L--"},
        {{Kind::kRelease, Button::kLeft, true, 5, 5}, "---"},
        {{Kind::kMotion, Button::kLeft, true, 6, 5}, "---"},
        {{Kind::kMotion, Button::kLeft, true, 7, 5}, "---"}}},
      {"rxvt-unicode after a right click",
       {{{Kind::kPress, Button::kRight, true, 5, 5}, "--R"},
        {{Kind::kRelease, Button::kRight, true, 5, 5}, "---"},
        {{Kind::kMotion, Button::kRight, true, 6, 5}, "---"}}},
      // xterm remembers a button whose release came while reporting was off.
      {"xterm in the run after an end on a press",
       {{{Kind::kMotion, Button::kLeft, true, 6, 5}, "---"},
        {{Kind::kPress, Button::kLeft, true, 6, 5}, "L--"},
        {{Kind::kMotion, Button::kLeft, true, 7, 5}, "L--"},
        {{Kind::kRelease, Button::kLeft, true, 7, 5}, "---"},
        {{Kind::kMotion, Button::kNone, true, 8, 5}, "---"}}},
      {"a drag with both buttons",
       {{{Kind::kPress, Button::kLeft, true, 5, 5}, "L--"},
        {{Kind::kPress, Button::kRight, true, 5, 5}, "L-R"},
        {{Kind::kMotion, Button::kLeft, true, 6, 5}, "L-R"},
        {{Kind::kRelease, Button::kLeft, true, 6, 5}, "--R"},
        {{Kind::kMotion, Button::kRight, true, 7, 5}, "--R"},
        {{Kind::kMotion, Button::kNone, true, 8, 5}, "---"}}},
  };
  // clang-format on
  for (const Sequence& sequence : sequences) {
    // One state lives through the whole sequence, so each expected string depends on the reports
    // before it as well as on its own.
    TerminalDriverState state = FoundState();
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
      const Step& step = sequence.steps[i];
      ApplyMouseReport(state, step.report);
      EXPECT_EQ(Buttons(state), step.after) << sequence.name << ", report " << i + 1;
    }
  }
}

TEST(ApplyMouseReport, ReportsBeforeReportingIsOnAreIgnored) {
  TerminalDriverState state;
  // With reporting on, this press would give "L--" at 80, 40; the state keeps its initial 320, 100
  // instead.
  ApplyMouseReport(state, {Kind::kPress, Button::kLeft, true, 11, 6});
  EXPECT_EQ(Buttons(state), "---");
  EXPECT_EQ(state.x, 320);
  EXPECT_EQ(state.y, 100);
}

TEST(AnswerFunction, Function0WithAMouseAnswersAndResetsTheState) {
  TerminalDriverState state = FoundState();
  // Every value function 0 has to reset is first moved away from its initial one, so a reset that
  // skips one shows up below.
  SetButtons(state, "LMR");
  state.x = 8;
  state.y = 16;
  state.show_counter = 0;
  Answer(state, {3, 0, 0, 0});
  // AX becomes -1 for a mouse found and BX the button count, while CX and DX come back unchanged.
  // The parentheses around Registers keep the macro from splitting its argument at the commas
  // inside the braces.
  EXPECT_EQ(Answer(state, {0, 7, 8, 9}, 2), (Registers{-1, 2, 8, 9}));
  EXPECT_TRUE(state.reporting);
  EXPECT_EQ(Buttons(state), "---");
  EXPECT_EQ(state.show_counter, -1);
  EXPECT_EQ(PointerCellIndex(state), std::nullopt);
  // The position is back at 320, 100, and function 3 gives 96 because it rounds down to a whole
  // cell: 100 / 8 is 12, and 12 * 8 is 96.
  EXPECT_EQ(Answer(state, {3, 0, 0, 0}), (Registers{3, 0, 320, 96}));
}

TEST(AnswerFunction, Function0WithoutAMouseAnswersZeroAndLeavesReportingOff) {
  TerminalDriverState state;
  EXPECT_EQ(Answer(state, {0, 7, 8, 9}, 0), (Registers{0, 7, 8, 9}));
  EXPECT_FALSE(state.reporting);
}

TEST(AnswerFunction, Function3ReportsButtonBitsAndWholeCells) {
  struct Case {
    std::string held;
    std::int16_t bx;
  };
  // Left is bit 1, right is 2 and middle is 4, which is not their order in the string: "L-R" gives
  // 1 + 2 = 3.
  const Case cases[] = {{"---", 0}, {"L--", 1}, {"--R", 2}, {"-M-", 4}, {"LMR", 7}, {"L-R", 3}};
  for (const Case& c : cases) {
    TerminalDriverState state = FoundState();
    Answer(state, {4, 0, 101, 53});
    SetButtons(state, c.held);
    EXPECT_EQ(Answer(state, {3, 0, 0, 0}), (Registers{3, c.bx, 96, 48})) << "held " << c.held;
  }
}

// The stored position is limited to 0..639 and 0..199 but not rounded; rounding to cells happens
// when function 3 reads it, so 639, 199 is read as 632, 192. Function 4 hands CX and DX back as
// they came, even when out of range.
TEST(AnswerFunction, Function4ClampsToTheScreen) {
  struct Case {
    std::int16_t x, y;
    int stored_x, stored_y;
    std::int16_t cx, dx;
  };
  // clang-format off
  const Case cases[] = {
      {-1, -300, 0, 0, 0, 0},       {639, 199, 639, 199, 632, 192},
      {640, 200, 639, 199, 632, 192}, {32767, 32767, 639, 199, 632, 192},
      {-32768, 7, 0, 7, 0, 0},      {8, 8, 8, 8, 8, 8},
  };
  // clang-format on
  for (const Case& c : cases) {
    TerminalDriverState state = FoundState();
    EXPECT_EQ(Answer(state, {4, 0, c.x, c.y}), (Registers{4, 0, c.x, c.y}));
    EXPECT_EQ(state.x, c.stored_x) << "x = " << c.x;
    EXPECT_EQ(state.y, c.stored_y) << "y = " << c.y;
    EXPECT_EQ(Answer(state, {3, 0, 0, 0}), (Registers{3, 0, c.cx, c.dx}))
        << "x = " << c.x << ", y = " << c.y;
  }
}

// The counter starts at -1 and the pointer shows at 0. The second show is not counted, so a single
// hide brings it back to -1.
TEST(AnswerFunction, ShowCounterNeverRisesAboveZero) {
  TerminalDriverState state = FoundState();
  Answer(state, {1, 0, 0, 0});
  Answer(state, {1, 0, 0, 0});
  EXPECT_EQ(state.show_counter, 0);
  Answer(state, {4, 0, 160, 48});
  // CellIndex takes the row first, both counted from 1: 48 / 8 + 1 is row 7 and 160 / 8 + 1 is
  // column 21.
  EXPECT_EQ(PointerCellIndex(state), terminal::CellIndex(7, 21));
  Answer(state, {2, 0, 0, 0});
  EXPECT_EQ(PointerCellIndex(state), std::nullopt) << "one hide after two shows hides it";
}

// Hides do add up, unlike shows: the counter goes from -1 to -2, the first show brings it to -1,
// still hidden, and the second to 0.
TEST(AnswerFunction, HideThenShowKeepsThePointerHidden) {
  TerminalDriverState state = FoundState();
  Answer(state, {2, 0, 0, 0});
  Answer(state, {1, 0, 0, 0});
  EXPECT_EQ(state.show_counter, -1);
  EXPECT_EQ(PointerCellIndex(state), std::nullopt);
  Answer(state, {1, 0, 0, 0});
  EXPECT_EQ(PointerCellIndex(state), terminal::CellIndex(13, 41)) << "(320, 100)";
}

TEST(AnswerFunction, PointerIsNeverShownWithoutAMouse) {
  TerminalDriverState state;
  Answer(state, {0, 0, 0, 0}, 0);
  Answer(state, {1, 0, 0, 0});
  EXPECT_EQ(PointerCellIndex(state), std::nullopt);
}

TEST(AnswerFunction, OtherFunctionsLeaveRegistersAndState) {
  for (const std::int16_t function : {std::int16_t{5}, std::int16_t{-1}, std::int16_t{33}}) {
    TerminalDriverState state = FoundState();
    EXPECT_EQ(Answer(state, {function, 1, 2, 3}), (Registers{function, 1, 2, 3}));
    // Function 3 then shows that the unknown function moved nothing and pressed no button.
    EXPECT_EQ(Answer(state, {3, 0, 0, 0}), (Registers{3, 0, 320, 96})) << "function " << function;
  }
}

TEST(AnswerFunction, Function0AnswersTheTerminalsButtonCount) {
  for (const int buttons : {1, 2}) {
    TerminalDriverState state;
    // The cast is needed because braces do not allow an int variable to be narrowed to 16 bits.
    EXPECT_EQ(Answer(state, {0, 7, 8, 9}, buttons),
              (Registers{-1, static_cast<std::int16_t>(buttons), 8, 9}));
  }
}

// The driver attached to a terminal over an in-memory port.
class AttachedDriver : public ::testing::Test {
 protected:
  // TerminalMouseDriver takes nothing but registers, so the terminal it works on has to be
  // attached before the first call.
  void SetUp() override { AttachTerminalDriver(terminal); }

  Registers Call(Registers in) {
    TerminalMouseDriver(in[0], in[1], in[2], in[3]);
    return in;
  }

  test_support::MemoryPort port;
  app::ProgramInput input;
  // Declared after `port` and `input` because members are built in that order and the terminal is
  // built from both; it is also destroyed before them.
  terminal::vt::VtTerminal terminal{port, input};
};

TEST_F(AttachedDriver, Function0SwitchesReportingOnAndReportsReachFunction3) {
  EXPECT_EQ(Call({0, 0, 0, 0}), (Registers{-1, 2, 0, 0}));
  EXPECT_TRUE(terminal.MouseReporting());
  // An SGR mouse report: button 0 is left, then column 11 and row 6, and the final M means a
  // press. Function 3 turns it into bit 1 at 80, 40.
  port.terminal_unread = "\x1b[<0;11;6M";
  EXPECT_EQ(Call({3, 0, 0, 0}), (Registers{3, 1, 80, 40}));
  EXPECT_NE(port.written.find(terminal::vt::kMouseReportingOn), std::string::npos);
}

TEST_F(AttachedDriver, WithoutAMouseReportingStaysOffAndReportsAreIgnored) {
  for (const char* term : {"dumb", "linux", ""}) {
    port.env["TERM"] = term;
    EXPECT_EQ(Call({0, 0, 0, 0}), (Registers{0, 0, 0, 0})) << "TERM " << term;
    EXPECT_FALSE(terminal.MouseReporting()) << "TERM " << term;
  }
  // An unset TERM is a different case from the empty one in the loop, and must also count as no
  // mouse.
  port.env.erase("TERM");
  EXPECT_EQ(Call({0, 5, 6, 7}), (Registers{0, 5, 6, 7}));
  port.terminal_unread = "\x1b[<0;11;6M";
  EXPECT_EQ(Call({3, 0, 0, 0}), (Registers{3, 0, 320, 96}));
  // ESC [ ? 1000 h is the sequence that switches a terminal's mouse reporting on, so it must not
  // have been sent at any point.
  EXPECT_EQ(port.written.find("\x1b[?1000h"), std::string::npos);
}

TEST_F(AttachedDriver, ReadsWithNothingNewWaitForTheNextReport) {
  Call({0, 0, 0, 0});
  // A typed report reaches the driver once the port is waited on, so the first two reads still
  // give the old position. Button 2 is right, and column 3 row 4 becomes 16, 24.
  port.Type("\x1b[<2;3;4M");
  EXPECT_EQ(Call({3, 0, 0, 0}), (Registers{3, 0, 320, 96}));
  EXPECT_EQ(Call({3, 0, 0, 0}), (Registers{3, 0, 320, 96}));
  EXPECT_EQ(port.waits, 0) << "the first read had something new to return";
  EXPECT_EQ(Call({3, 0, 0, 0}), (Registers{3, 2, 16, 24}));
  EXPECT_EQ(port.waits, 1) << "two reads in a row with nothing new: wait for the report";
}

TEST_F(AttachedDriver, DriverWithoutATerminalFindsNoMouse) {
  // Nothing else differs from the test where a mouse is found, so the missing terminal alone
  // decides the answer.
  port.has_terminal = false;
  EXPECT_EQ(Call({0, 0, 0, 0}), (Registers{0, 0, 0, 0}));
  EXPECT_FALSE(terminal.MouseReporting());
}
}  // namespace
}  // namespace mouse
