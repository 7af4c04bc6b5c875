// Keys typed while the menu waits for a click stay queued for the return bar
// and the test screen.  The mouse here is scripted, so the keys are already
// in the terminal's input when the program starts.
#include <gtest/gtest.h>

#include "app/mausmenu.h"
#include "console/keyboard.h"
#include "tests/support/program_run.h"

namespace {

using test_support::ProgramRun;
using test_support::ScriptedMouse;

constexpr std::int16_t kLeft = 1;
// Driver coordinates of column 10 on a menu row.
constexpr std::int16_t kX = 72;
constexpr std::int16_t RowY(int row) { return static_cast<std::int16_t>(8 * (row - 1)); }

class QueuedKeys : public ::testing::Test {
 protected:
  void Start(std::string typed_ahead) {
    run.port.terminal_unread = "k" + typed_ahead;  // "k" confirms the mouse
    run.driver = mouse.Driver();
    run.Run();
  }
  ScriptedMouse mouse;
  ProgramRun run;
};

TEST_F(QueuedKeys, AQueuedEscEndsRightAfterAMessage) {
  mouse.answers = {{kLeft, kX, RowY(3)}};
  Start("\x1b");
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(ProgramRun::Blank(1, 25));
  EXPECT_EQ(mouse.reads, 1u);
}

TEST_F(QueuedKeys, AQueuedOtherKeyRedrawsTheMenuAtOnce) {
  mouse.answers = {{kLeft, kX, RowY(4)}, {0, 0, 0}};
  Start("q");
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted) << "polling the mouse again";
  EXPECT_EQ(mouse.reads, 2u);
  EXPECT_EQ(ProgramRun::Row(3).substr(4, 17), "[ Aufraeumen    ]");
  EXPECT_EQ(app::last_key, "q");
}

TEST_F(QueuedKeys, TheFirstQueuedKeyEndsTheTestScreenTheNextDecidesAtTheBar) {
  mouse.answers = {{kLeft, kX, RowY(6)}, {0, 8, 16}};
  Start("xy");
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted) << "polling the mouse again";
  EXPECT_EQ(mouse.reads, 2u) << "one pass of the test screen";
  EXPECT_EQ(app::last_key, "y");
  EXPECT_EQ(ProgramRun::Row(3).substr(4, 17), "[ Aufraeumen    ]") << "y redrew the menu";
}

TEST_F(QueuedKeys, AnEscQueuedBeforeTheTestScreenOnlyEndsTheTestScreen) {
  mouse.answers = {{kLeft, kX, RowY(6)}};
  mouse.answers.resize(20, {0, 0, 0});  // passes until the lone ESC has settled
  Start("\x1b");
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted) << "waits at the bar";
  EXPECT_EQ(ProgramRun::Row(24).substr(11, 12), "  Zum Menue ");
}

// Keys with no PC code are the user's too: they go back to the shell in the
// order they came, among the others.
TEST_F(QueuedKeys, KeysWithNoPcCodeAreHandedBackInOrderAtTheEnd) {
  mouse.answers = {{kLeft, kX, RowY(7)}};  // "Beenden"
  Start(
      "a\xE2\x82\xAC"
      "b\x1b[1;7Pc");  // a, the euro sign, b, Ctrl+Alt+F1, c
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.port.handed_back,
            "a\xE2\x82\xAC"
            "b\x1b[1;7Pc");
}

}  // namespace
