// The terminal under the program: presenting at looks, the idle wait,
// signals, the terminal going away and the way out.
#include "terminal/vt/vt_terminal.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/vt/encoding_probe.h"
#include "tests/support/escaped.h"
#include "tests/support/memory_port.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/program_run.h"
#include "tests/support/virtual_terminal.h"

namespace {

using test_support::Button;
using test_support::Escaped;
using test_support::MemoryPort;
using test_support::ProgramRun;
using test_support::ScriptExhausted;

// What a terminal shows after `bytes`, with the sequences that switch modes
// or erase left out: the virtual terminal knows only cursor moves, colours
// and glyphs.
test_support::VirtualTerminal ShownAfter(std::string bytes) {
  for (const std::string_view mode :
       {terminal::vt::kMouseReportingOn, terminal::vt::kMouseReportingOff,
        terminal::vt::kCursorHidden, terminal::vt::kEraseAll, terminal::vt::kModesReset,
        terminal::vt::kEncodingProbe, std::string_view("\x1b[?25h"), std::string_view("\x18")}) {
    for (auto at = bytes.find(mode); at != std::string::npos; at = bytes.find(mode, at)) {
      bytes.erase(at, mode.size());
    }
  }
  test_support::VirtualTerminal shown(terminal::ColorMode::kIndexed16);
  shown.Apply(bytes);
  return shown;
}

// A terminal over a grid of its own, without the rest of the program.
class BareTerminal : public test_support::MemoryTerminalTest {
 protected:
  void SetUp() override { Start(); }
  void Change(int index, char ch) {
    grid[static_cast<std::size_t>(index)].ch = static_cast<std::uint8_t>(ch);
    ++version;
  }
  void Paint(int index, char ch, int fg, int bg) {
    grid[static_cast<std::size_t>(index)] = {static_cast<std::uint8_t>(ch),
                                             static_cast<std::uint8_t>(fg),
                                             static_cast<std::uint8_t>(bg)};
    ++version;
  }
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

// 25 ms after it came; but while the start question's 200 ms run (this
// terminal never answers) it may be the answer's first byte, so it waits
// until they are over.
TEST_F(BareTerminal, ALoneEscIsSettledWhenItsTimeRunsOut) {
  struct Case {
    std::int64_t arrives_ms;
    std::int64_t settled_ms;
  };
  for (const Case c : {Case{0, 200}, Case{300, 325}}) {
    SCOPED_TRACE("ESC at " + std::to_string(c.arrives_ms) + " ms");
    test_support::MemoryTerminal t;
    t.port.Type("\x1b", c.arrives_ms);
    t.Start();
    for (int look = 0; look < 8 && t.input.keys.empty(); ++look) t.LookIdle();
    ASSERT_FALSE(t.input.keys.empty());
    EXPECT_EQ(t.input.keys.back().text, "\x1b");
    EXPECT_EQ(t.port.now_ms, c.settled_ms);
  }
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
  EXPECT_NE(port.written.find(terminal::vt::kMouseReportingOn), std::string::npos);
  EXPECT_GT(port.written.size(), 2000u) << "full repaint";
}

TEST_F(BareTerminal, TheSignalRestoreSwitchesMouseReportingOffOnceItIsOn) {
  EXPECT_EQ(port.signal_restore.find(terminal::vt::kMouseReportingOff), std::string::npos);
  terminal.SetMouseReporting(true);
  EXPECT_NE(port.signal_restore.find(terminal::vt::kMouseReportingOff), std::string::npos);
  EXPECT_NE(port.signal_restore.find("\x1b[?25h"), std::string::npos);
}

// The signal restore draws the cell under the pointer, as presented
// last, in its own colours: no inverted cell stays behind a signal.
TEST_F(BareTerminal, TheSignalRestoreShowsThePointersCellInItsOwnColours) {
  const int first = terminal::CellIndex(5, 9);
  const int second = terminal::CellIndex(25, 80);
  Paint(first, 'Q', 15, 1);
  Paint(second, 'R', 20, 3);
  terminal.SetPointer(first);
  EXPECT_EQ(ShownAfter(port.signal_restore).glyphs, 0) << "nothing presented yet";
  LookIdle();
  auto shown = ShownAfter(port.signal_restore);
  EXPECT_EQ(shown.glyphs, 1);
  EXPECT_EQ(shown.At(first).glyph, "Q");
  EXPECT_EQ(test_support::ColorText(shown.At(first).fg, shown.At(first).bg),
            test_support::ColorText(15, 1));

  terminal.SetPointer(second);
  LookIdle();
  shown = ShownAfter(port.signal_restore);
  EXPECT_EQ(shown.glyphs, 1) << "only the cell the pointer moved to";
  EXPECT_EQ(shown.At(second).glyph, "R");
  EXPECT_EQ(shown.At(second).fg, 20) << "blinking cyan, its own";
  EXPECT_EQ(shown.At(second).bg, 3);

  Paint(second, 'S', 14, 4);  // the cell under the pointer changes
  LookIdle();
  shown = ShownAfter(port.signal_restore);
  EXPECT_EQ(shown.At(second).glyph, "S");
  EXPECT_EQ(shown.At(second).fg, 14);
  EXPECT_EQ(shown.At(second).bg, 4);

  terminal.SetPointer(std::nullopt);
  LookIdle();
  EXPECT_EQ(ShownAfter(port.signal_restore).glyphs, 0) << "the pointer hidden";
}

// Building the restore costs a look only when what it holds changed.
TEST_F(BareTerminal, TheSignalRestoreIsBuiltOnlyWhenItChanges) {
  terminal.SetPointer(terminal::CellIndex(5, 9));
  LookIdle();
  const int sets = port.signal_restore_sets;
  Change(terminal::CellIndex(1, 1), 'x');  // a change elsewhere
  LookIdle();
  EXPECT_THROW(LookIdle(), ScriptExhausted);
  EXPECT_EQ(port.signal_restore_sets, sets);
  terminal.SetPointer(terminal::CellIndex(5, 10));
  LookIdle();
  EXPECT_EQ(port.signal_restore_sets, sets + 1);
}

// Every end shows the pointer's cell in its own colours again.
TEST_F(BareTerminal, TheNormalEndAndTheTerminalGoingAwayShowThePointersCellInItsOwnColours) {
  const int cell = terminal::CellIndex(7, 21);
  Paint(cell, 'B', 15, 1);
  terminal.SetPointer(cell);
  LookIdle();
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "the terminal going away" : "the normal end");
    MemoryPort::Step hang_up;
    hang_up.hang_up = true;
    if (gone) port.script.push_back(hang_up);
    try {
      if (gone) {
        for (;;) LookIdle();
      }
      terminal.Finish(3, 1, {}, 0);
    } catch (const test_support::ProgramEnded&) {
    }
    const auto shown = ShownAfter(port.written);
    EXPECT_EQ(shown.At(cell).glyph, "B");
    EXPECT_EQ(test_support::ColorText(shown.At(cell).fg, shown.At(cell).bg),
              test_support::ColorText(15, 1));
  }
}

// Below 80x24 every end erases the notice and leaves the cursor at the start
// of its row; no pointer cell is drawn over the notice.
TEST_F(BareTerminal, AnEndInASmallWindowErasesTheNotice) {
  terminal.SetPointer(terminal::CellIndex(1, 5));
  LookIdle();
  MemoryPort::Step shrink;
  shrink.resize = true;
  shrink.new_size = {40, 20};
  port.script.push_back(shrink);
  EXPECT_THROW(for (;;) LookIdle(), ScriptExhausted);
  const std::string erase_notice = "\x1b[1;1H\x1b[2K\x1b[0m\x1b[?25h";
  EXPECT_EQ(Escaped(port.signal_restore), Escaped(erase_notice));
  try {
    terminal.Finish(12, 30, {}, 0);
  } catch (const test_support::ProgramEnded&) {
  }
  const std::string notice = "Bitte das Fenster auf mindestens 80 x 24";  // cut to 40
  const auto notice_at = port.written.rfind(notice);
  ASSERT_NE(notice_at, std::string::npos);
  EXPECT_EQ(Escaped(port.written.substr(notice_at)), Escaped(notice + erase_notice));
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
    const std::string tail = std::string(terminal::vt::kMouseReportingOff) + "\x1b[0m\x1b[?25h";
    EXPECT_EQ(port.written.substr(port.written.size() - tail.size()), tail)
        << "what it can restore";
    return;
  }
  FAIL() << "did not end";
}

TEST(TheEnd, DrainsMouseReportsAndHandsBackUnreadKeys) {
  ProgramRun run;
  run.port.answer_delay_ms = 5;  // at the start and in the drain
  test_support::ConfirmMouse(run.port);
  run.port.Type("a");  // typed at the menu: queued, never taken
  run.port.Type(test_support::SgrPress(Button::kLeft, 10, 7));
  // On their way when the program ends: a report and a key, then the
  // terminal's answer to the drain's question.
  run.port.Type(test_support::SgrMotion(Button::kLeft, 11, 7) + "z", 2);
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.port.handed_back, "az");
  EXPECT_FALSE(run.port.raw);
  const auto off = run.port.written.rfind(terminal::vt::kMouseReportingOff);
  ASSERT_NE(off, std::string::npos);
  EXPECT_NE(run.port.written.find("\x1b[6n", off), std::string::npos);
  EXPECT_NE(run.port.written.rfind("\x1b[?25h"), std::string::npos);
}

// A terminal that never answered at the start is not waited for at the end.
TEST(TheEnd, DoesNotWaitForATerminalThatNeverAnswered) {
  ProgramRun run;
  test_support::ConfirmMouse(run.port);
  run.port.Type(test_support::SgrPress(Button::kLeft, 10, 7));
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_LT(run.port.now_ms - 2000, 200);
}

// Whether the system takes keys back is found out with the first kept key,
// before anything more is read: where it refuses, the bytes never read stay
// in the terminal for the shell.
TEST_F(BareTerminal, TheEndReadsNothingMoreWhereKeysCannotBeHandedBack) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "taken back");
    port.hand_back_refused = refused;
    port.handed_back.clear();
    port.terminal_unread = "cd";  // never read
    try {
      terminal.Finish(1, 1, std::vector<terminal::KeyEvent>{{"a", "a"}, {"b", "b"}}, 0);
    } catch (const test_support::ProgramEnded&) {
    }
    EXPECT_EQ(port.handed_back + port.terminal_unread, refused ? "cd" : "abcd");
    EXPECT_FALSE(port.raw);
  }
}

}  // namespace
