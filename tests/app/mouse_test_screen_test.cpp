// The live mouse test screen, pass by pass, with a scripted mouse.
#include <gtest/gtest.h>

#include <string>

#include "app/mausmenu.h"
#include "console/text_screen.h"
#include "tests/support/program_run.h"

namespace {

using test_support::ProgramRun;
using test_support::ScriptedMouse;

// Runs the test screen on a cleared screen in 15 on 0 over `answers`; it
// stops when the answers run out (or a key typed ahead ends it).
struct TestScreenRun {
  // Calls RunMouseTest without the rest of the program, so the connection, the colours and the
  // cleared screen that it draws on are prepared here first. The answers and the keys typed ahead
  // are in place before Connect.
  void Over(std::vector<ScriptedMouse::Answer> answers, std::string typed_ahead = "") {
    mouse.answers = std::move(answers);
    run.driver = mouse.Driver();
    run.port.terminal_unread = std::move(typed_ahead);
    run.Connect();
    console::SetColors(15, 0);
    console::ClearScreen();
    // True only if the test screen came back by itself, on a key; running out of answers gives
    // false.
    returned = run.Call([] { app::RunMouseTest(); });
  }
  ScriptedMouse mouse;
  ProgramRun run;
  bool returned = false;
};

// Holds one run; mouse and returned are short names for parts of it, not copies.
class MouseTestScreen : public ::testing::Test {
 protected:
  void RunOver(std::vector<ScriptedMouse::Answer> answers, std::string typed_ahead = "") {
    screen.Over(std::move(answers), std::move(typed_ahead));
  }
  TestScreenRun screen;
  ScriptedMouse& mouse = screen.mouse;
  bool& returned = screen.returned;
};

// A button state and the 49 characters that row 7 must begin with.
struct ButtonCase {
  std::int16_t bx;
  const char* row7;
};

// Bits 0 and 1 decide the two values, -1 for down and 0 for up; bit 2 changes nothing, so 7 reads
// like 3. The minus sign takes the place of the blank before 0, which keeps both forms equally
// wide.
TEST_F(MouseTestScreen, ShowsBothButtons) {
  // clang-format off
  const ButtonCase cases[] = {
      {0, "  Linke Maustaste:  0       Rechte Maustaste:  0 "},
      {1, "  Linke Maustaste: -1       Rechte Maustaste:  0 "},
      {2, "  Linke Maustaste:  0       Rechte Maustaste: -1 "},
      {3, "  Linke Maustaste: -1       Rechte Maustaste: -1 "},
      {4, "  Linke Maustaste:  0       Rechte Maustaste:  0 "},  // the middle button
      {7, "  Linke Maustaste: -1       Rechte Maustaste: -1 "},
  };
  // clang-format on
  for (const ButtonCase& c : cases) {
    // A new run for each case, so that neither answers nor read counts carry over from the one
    // before.
    TestScreenRun fresh;
    fresh.Over({{c.bx, 0, 0}});
    EXPECT_EQ(fresh.run.outcome, ProgramRun::Outcome::kScriptExhausted);
    EXPECT_EQ(ProgramRun::Row(7).substr(0, 49), c.row7) << "BX " << c.bx;
  }
}

TEST_F(MouseTestScreen, TheLayoutOfOnePass) {
  // The last cell of the screen: 632 = 8 * 79 is column 80 and 192 = 8 * 24 is row 25.
  RunOver({{1, 632, 192}});
  EXPECT_EQ(ProgramRun::Row(5).substr(0, 52),
            "Maus-Test ... beenden mit beliebiger Tastatur-Taste ");
  EXPECT_EQ(ProgramRun::Row(8).substr(0, 45), "  X-Position:  632          Y-Position:  192 ");
  EXPECT_TRUE(ProgramRun::Blank(1, 4));
  EXPECT_TRUE(ProgramRun::Blank(6, 6));
  EXPECT_TRUE(ProgramRun::Blank(9, 25));
  EXPECT_EQ(console::text_screen.row, 9);
  EXPECT_EQ(console::text_screen.column, 1);
  // 0F is 15 on 0, the colours set before the call: the test screen keeps them.
  EXPECT_EQ(ProgramRun::Attribute(8, 15), 0x0F);
}

// Blanks up to the Y label follow the X value and wipe out 632. Nothing follows the Y value: " 8 "
// covers only the first three characters of " 192 ", so "2 " remains.
TEST_F(MouseTestScreen, TheXValueLeavesNoTracesTheYValueDoes) {
  RunOver({{0, 632, 192}, {0, 8, 8}});
  EXPECT_EQ(ProgramRun::Row(8).substr(0, 45), "  X-Position:  8            Y-Position:  8 2 ");
}

// The smallest 16-bit value is the widest, and its X field still ends before the Y label, which
// stays in column 29.
TEST_F(MouseTestScreen, NegativeAndExtremeValuesFitTheirRows) {
  RunOver({{0, -32768, -32768}});
  EXPECT_EQ(ProgramRun::Row(8).substr(0, 47), "  X-Position: -32768        Y-Position: -32768 ");
}

// The key is looked for after a pass has been drawn, so the first answer appears on the screen and
// the second is never asked for.
TEST_F(MouseTestScreen, AKeyAlreadyWaitingEndsItAfterOnePass) {
  RunOver({{1, 80, 40}, {0, 0, 0}}, "z");
  EXPECT_TRUE(returned);
  EXPECT_EQ(mouse.reads, 1u);
  EXPECT_EQ(ProgramRun::Row(7).substr(0, 23), "  Linke Maustaste: -1  ");
  EXPECT_EQ(ProgramRun::Row(8).substr(0, 20), "  X-Position:  80   ");
}

}  // namespace
