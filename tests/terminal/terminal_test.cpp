// The terminal under the program: presenting at looks, the idle wait,
// signals, the terminal going away and the way out.
#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <string>

#include "console/keyboard.h"
#include "tests/support/memory_port.h"
#include "tests/support/program_run.h"
#include "tests/support/recording_sink.h"

namespace {

using test_support::Button;
using test_support::MemoryPort;
using test_support::ProgramRun;
using test_support::ScriptExhausted;

// A terminal over a grid of its own, without the rest of the program.
class BareTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    terminal.ShowScreen(&grid, &version);
    terminal.Start();
  }
  void Change(int index, char ch) {
    grid[static_cast<std::size_t>(index)].ch = static_cast<std::uint8_t>(ch);
    ++version;
  }
  void LookIdle() {
    terminal.Look(terminal::Terminal::LookFor::kKey, [] { return true; });
  }
  MemoryPort port;
  test_support::RecordingSink input;
  terminal::Terminal terminal{port, input};
  terminal::CellGrid grid{};
  std::uint64_t version = 0;
};

TEST_F(BareTerminal, TheFirstLookSendsEverythingInOneWrite) {
  LookIdle();
  EXPECT_EQ(port.writes, 1u);
  EXPECT_TRUE(port.raw);
  EXPECT_NE(port.written.find("\x1b[?25l"), std::string::npos) << "cursor hidden";
  EXPECT_EQ(port.waits, 0) << "the screen changed: no wait yet";
}

TEST_F(BareTerminal, WaitsOnlyAfterTwoLooksWithNothingNewAndSendsNothingThen) {
  LookIdle();
  const std::string before = port.written;
  EXPECT_THROW(LookIdle(), ScriptExhausted) << "waited without a time limit";
  EXPECT_EQ(port.written, before) << "nothing sent while nothing changed";
  EXPECT_EQ(terminal.IdleWaits(), 1u);
}

TEST_F(BareTerminal, AChangedCellIsSentAloneAndKeepsTheLookFromWaiting) {
  LookIdle();
  port.written.clear();
  Change(terminal::CellIndex(3, 7), 'Q');
  LookIdle();
  EXPECT_EQ(port.waits, 0);
  EXPECT_EQ(port.written, "\x1b[3;7HQ");
}

TEST_F(BareTerminal, NewInputKeepsTheLookFromWaiting) {
  LookIdle();
  port.terminal_unread = "a";
  port.Type("b");  // arrives only if a look blocks
  LookIdle();
  ASSERT_EQ(input.keys.size(), 1u);
  EXPECT_EQ(input.keys[0].text, "a");
  EXPECT_EQ(port.script.size(), 1u) << "no look blocked while input was there";
}

// A look makes only the system calls that can change what it does: the
// idle look goes straight to poll and reads what woke it, until the
// terminal is empty; the look after it presents in one write without
// reading again; the next one goes straight to poll.
TEST_F(BareTerminal, APointerMoveCostsOneReadOneWriteAndThePoll) {
  LookIdle();
  port.Type("x");
  const std::size_t writes = port.writes;
  const std::size_t reads = port.terminal_reads;
  LookIdle();  // goes straight to poll, and reads what woke it
  EXPECT_EQ(port.waits, 1);
  ASSERT_EQ(input.keys.size(), 1u);
  EXPECT_EQ(port.terminal_reads, reads + 1);
  Change(terminal::CellIndex(3, 7), 'Q');
  LookIdle();  // presents the change
  EXPECT_EQ(port.terminal_reads, reads + 1) << "read again right after the terminal was emptied";
  EXPECT_EQ(port.writes, writes + 1);
  EXPECT_EQ(port.waits, 1) << "a look with a change does not wait";
  EXPECT_THROW(LookIdle(), ScriptExhausted) << "the next look waits at once";
  EXPECT_EQ(port.terminal_reads, reads + 1) << "no read before the poll";
  EXPECT_EQ(port.writes, writes + 1);
}

TEST_F(BareTerminal, ALoneEscIsSettledWhenItsTimeRunsOut) {
  port.terminal_unread = "\x1b";
  for (int look = 0; look < 5 && input.keys.empty(); ++look) LookIdle();
  ASSERT_FALSE(input.keys.empty());
  EXPECT_EQ(input.keys.back().text, "\x1b");
  EXPECT_EQ(port.now_ms, 25);
}

TEST_F(BareTerminal, ASmallWindowShowsTheNoticeAndTheScreenComesBackWhenLarger) {
  LookIdle();
  MemoryPort::Step shrink;
  shrink.resize = true;
  shrink.new_size = {40, 20};
  port.script.push_back(shrink);
  MemoryPort::Step grow;
  grow.resize = true;
  grow.new_size = {100, 30};
  port.script.push_back(grow);
  port.written.clear();
  EXPECT_THROW(for (;;) LookIdle(), ScriptExhausted);
  const std::string notice = "Bitte das Fenster auf mindestens 80 x 24 Zeichen vergroessern";
  const auto notice_at = port.written.find(notice.substr(0, 40));
  ASSERT_NE(notice_at, std::string::npos);
  EXPECT_EQ(port.written.find(notice.substr(0, 41)), std::string::npos) << "cut to the width";
  // After growing, every cell is sent again: the last cell of row 25 too.
  EXPECT_NE(port.written.find("\x1b[2J", notice_at), std::string::npos);
  EXPECT_GT(port.written.size() - notice_at, 2000u);
}

TEST_F(BareTerminal, ContinuingAfterAStopRestoresRawModeAndRepaints) {
  terminal.SetMouseReporting(true);
  LookIdle();
  MemoryPort::Step resume;
  resume.continued = true;
  port.script.push_back(resume);
  port.written.clear();
  EXPECT_THROW(for (;;) LookIdle(), ScriptExhausted);
  EXPECT_EQ(port.raw_entries, 2);
  EXPECT_NE(port.written.find(terminal::kMouseReportingOn), std::string::npos);
  EXPECT_GT(port.written.size(), 2000u) << "full repaint";
}

TEST_F(BareTerminal, TheEmergencyRestoreSwitchesMouseReportingOffOnceItIsOn) {
  EXPECT_EQ(port.emergency_restore.find(terminal::kMouseReportingOff), std::string::npos);
  terminal.SetMouseReporting(true);
  EXPECT_NE(port.emergency_restore.find(terminal::kMouseReportingOff), std::string::npos);
  EXPECT_NE(port.emergency_restore.find("\x1b[?25h"), std::string::npos);
}

TEST_F(BareTerminal, TheTerminalGoingAwayEndsWithAFailureStatus) {
  terminal.SetMouseReporting(true);
  LookIdle();
  MemoryPort::Step gone;
  gone.hang_up = true;
  port.script.push_back(gone);
  try {
    for (;;) LookIdle();
  } catch (const test_support::ProgramEnded& ended) {
    EXPECT_NE(ended.status, 0);
    EXPECT_FALSE(port.raw);
    const std::string tail = std::string(terminal::kMouseReportingOff) + "\x1b[0m\x1b[?25h";
    EXPECT_EQ(port.written.substr(port.written.size() - tail.size()), tail) << "what it can restore";
    return;
  }
  FAIL() << "did not end";
}

TEST(TheEnd, DrainsMouseReportsAndHandsBackUnreadKeys) {
  ProgramRun run;
  test_support::ConfirmMouse(run.port);
  run.port.Type("a");  // typed at the menu: queued, never taken
  run.port.Type(test_support::SgrPress(Button::kLeft, 10, 7));
  // On their way when the program ends: a report, a key, the cursor report.
  run.port.Type(test_support::SgrMotion(Button::kLeft, 11, 7) + "z" + "\x1b[1;1R", 5);
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.port.handed_back, "az");
  EXPECT_FALSE(run.port.raw);
  const auto off = run.port.written.rfind(terminal::kMouseReportingOff);
  ASSERT_NE(off, std::string::npos);
  EXPECT_NE(run.port.written.find("\x1b[6n", off), std::string::npos);
  EXPECT_NE(run.port.written.rfind("\x1b[?25h"), std::string::npos);
}

TEST(TheEnd, GivesUpDrainingAfterTwoHundredMilliseconds) {
  ProgramRun run;
  test_support::ConfirmMouse(run.port);
  run.port.Type(test_support::SgrPress(Button::kLeft, 10, 7));
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_GE(run.port.now_ms - 2000, 200);
}

TEST(Keyboard, KeysBeyondTheQueuesRoomAreDropped) {
  ProgramRun run;
  test_support::ConfirmMouse(run.port);
  run.port.Type(std::string(300, 'x'));
  run.Run();
  EXPECT_EQ(console::QueuedKeys(), console::kKeyQueueRoom);
}

}  // namespace
