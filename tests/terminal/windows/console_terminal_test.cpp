// The Windows console back end on an in-memory console: records in, cells
// out, the key-down wait, the notice, the idle look and the end.
#include "terminal/windows/console_terminal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "terminal/open_terminal.h"
#include "terminal/windows/key_records.h"
#include "tests/support/memory_console.h"
#include "tests/support/recording_sink.h"

namespace {

using terminal::Cell;
using terminal::CellIndex;
using terminal::Terminal;
using test_support::ConsoleProgramEnded;
using test_support::MemoryConsole;
namespace win = terminal::windows;

// Builds a key-down record unless told otherwise. The scan code and repeat count keep the defaults
// of KeyRecord, so tests that need them set them on the result.
win::KeyRecord Key(std::uint16_t virtual_key, char16_t ch, bool down = true,
                   std::uint32_t control_keys = 0) {
  win::KeyRecord record;
  record.key_down = down;
  record.virtual_key = virtual_key;
  record.unicode_char = ch;
  record.control_keys = control_keys;
  return record;
}

// Light grey on black, as a cleared cell looks. It differs from kUntouched in both character and
// attribute, so a test can tell a cleared cell from one nobody wrote.
constexpr win::ConsoleCell kBlank{u' ', 0x07};
constexpr win::ConsoleCell kUntouched{u'.', 0x0e};

// The terminal is constructed from the console and the sink, so both must stay declared before it:
// members are built in that order and destroyed in reverse.
class ConsoleTerminal : public ::testing::Test {
 protected:
  // The terminal gets the addresses of the grid and its version before it starts, so a later Put
  // reaches it without another ShowScreen.
  void Start() {
    terminal.ShowScreen(&grid, &version);
    terminal.Start();
  }
  // Row and column count from 1, as in CellIndex: Put(1, 1) shows at the window's top left. The
  // version has to go up with the cell, since that is how a change is announced.
  void Put(int row, int column, Cell cell) {
    grid[static_cast<std::size_t>(CellIndex(row, column))] = cell;
    ++version;
  }
  // The callback's answer is the argument: true lets the look wait for a record, false makes it
  // return after presenting. A wait with nothing left in the script throws, which becomes a test
  // failure here. ConsoleProgramEnded is not caught, so a test can see the program end during a
  // look.
  void Look(bool nothing_new = true) {
    try {
      terminal.Look(Terminal::LookFor::kMouse, [nothing_new] { return nothing_new; });
    } catch (const test_support::ConsoleScriptExhausted&) {
      ADD_FAILURE() << "the look waited for a record that never comes";
    }
  }
  // The in-memory console ends the program by throwing, and the status comes from that exception.
  // A result of -1 means Finish returned without ending anything. The unread keys carry an empty
  // text, because only their record tokens matter for writing them back.
  int Finish(int row, int column, const std::vector<win::KeyRecord>& unread_keys = {}) {
    std::vector<terminal::KeyEvent> keys;
    for (const win::KeyRecord& key : unread_keys) keys.push_back({"", win::TokenOf(key)});
    try {
      terminal.Finish(row, column, keys, 0);
    } catch (const ConsoleProgramEnded& ended) {
      return ended.status;
    }
    // Reached only if Finish came back; no test expects this value.
    return -1;
  }
  MemoryConsole console;
  test_support::RecordingSink sink;
  win::ConsoleTerminal terminal{console, sink};
  terminal::CellGrid grid{};
  std::uint64_t version = 0;
};

TEST_F(ConsoleTerminal, StartsInTheConsolesModesAndDrawsTheGridAtTheWindowsTopLeft) {
  // The window is left, top, width, height, while the areas written are left, top, right, bottom
  // with both ends included.
  console.window = {5, 40, 100, 30};
  console.buffer_columns = 120;
  Put(1, 1, Cell{'A', 15, 1});
  Put(25, 80, Cell{0x01, 7, 0});
  Start();
  EXPECT_TRUE(console.mode_entered);
  Look();
  // The clear covers the whole window: 5 + 100 - 1 = 104 and 40 + 30 - 1 = 69. The grid is 80 by
  // 25: 5 + 80 - 1 = 84 and 40 + 25 - 1 = 64.
  EXPECT_EQ(console.write_areas, (std::vector<win::CellRect>{{5, 40, 104, 69}, {5, 40, 84, 64}}))
      << "the visible area cleared, then the grid in one write";
  // The background goes into the high four bits and the foreground into the low four: 1 and 15
  // give 0x1f.
  EXPECT_EQ(console.At(5, 40), (win::ConsoleCell{u'A', 0x1f}));
  // Row 25, column 80 lands at 5 + 79, 40 + 24. Code 0x01 has a picture in code page 437 and must
  // not go out as a control character.
  EXPECT_EQ(console.Text(84, 64, 1), "☺");
  EXPECT_EQ(console.At(90, 41), kBlank) << "beside the grid: cleared once";
  EXPECT_EQ(console.At(4, 40), kUntouched) << "outside the window: never touched";
  EXPECT_EQ(console.At(5, 39), kUntouched);
}

TEST_F(ConsoleTerminal, ALookWritesOnlyWhatChanged) {
  Start();
  Look();
  // Drops the areas of the first paint, so that what follows counts only the later looks.
  console.write_areas.clear();
  Put(7, 10, Cell{'x', 14, 4});
  Put(7, 12, Cell{'y', 14, 4});
  Look(false);
  // Columns 10 and 12 become x 9 and 11 in one write that also covers the unchanged cell between
  // them.
  EXPECT_EQ(console.write_areas, (std::vector<win::CellRect>{{9, 6, 11, 6}}));
  Look(false);
  EXPECT_EQ(console.write_areas.size(), 1u);
}

TEST_F(ConsoleTerminal, ALookWithNothingNewAfterOneLikeItWaitsForARecord) {
  Start();
  terminal.SetMouseReporting(true);
  // Send puts a record in the script, where only a wait fetches it. Records assigned to waiting
  // are there at once.
  console.Send({win::MouseRecord{3, 4, 0, 0, 0}});
  Look();
  EXPECT_EQ(console.record_waits, 0) << "the first look presents";
  Look();
  EXPECT_EQ(console.record_waits, 1);
  EXPECT_EQ(terminal.IdleWaits(), 1u);
  ASSERT_EQ(sink.reports.size(), 1u) << "the record that ended the wait is read";
  // The window stands at 0, 0, so cell 3, 4 is reported as column 4, row 5.
  EXPECT_EQ(sink.reports[0].column, 4);
  EXPECT_EQ(sink.reports[0].row, 5);
}

TEST_F(ConsoleTerminal, KeysReachTheSinkAsPcKeysAndMouseRecordsOnlyWhileReporting) {
  console.window = {0, 100, 80, 25};
  Start();
  // All three are there before the look, which reads them without waiting. The key-up gives no
  // keystroke and the mouse record no report.
  console.waiting = {Key(0xde, u'ä'), Key(0xde, u'ä', false), win::MouseRecord{3, 104, 1, 0, 0}};
  Look(false);
  ASSERT_EQ(sink.keys.size(), 1u);
  EXPECT_EQ(sink.keys[0].text, "\x84");
  EXPECT_TRUE(sink.reports.empty()) << "no reports before the driver found the mouse";
  terminal.SetMouseReporting(true);
  // The same record again is a press. The one read before reporting was on therefore left no
  // button marked as held; otherwise this would be a motion.
  console.waiting = {win::MouseRecord{3, 104, 1, 0, 0}};
  Look(false);
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].kind, terminal::MouseReport::Kind::kPress);
  // Column 3 + 1 = 4 and row 104 - 100 + 1 = 5, with the window's top at 100.
  EXPECT_EQ(sink.reports[0].column, 4);
  EXPECT_EQ(sink.reports[0].row, 5) << "counted from the grid's origin";
}

TEST_F(ConsoleTerminal, TheKeyDownWaitEndsOnShiftAloneNotOnWaitingKeysKeyUpsOrTheMouse) {
  Start();
  // This key is already there when the wait begins. It has to be queued without ending the wait,
  // although it is a key-down.
  console.waiting = {Key('A', u'a')};
  console.Send({Key('A', u'a', false)});
  console.Send({win::MouseRecord{1, 1, 1, 0, 0}});
  console.Send({Key(0x10, 0, true, win::kShiftPressed)});
  terminal.WaitForKeyDown();
  EXPECT_TRUE(console.script.empty()) << "ended by the Shift record, the last";
  // One wait each for the key-up, the mouse record and Shift.
  EXPECT_EQ(console.record_waits, 3);
  ASSERT_EQ(sink.keys.size(), 1u) << "the waiting key is queued, Shift gives none";
  EXPECT_EQ(sink.keys[0].text, "a");
}

TEST_F(ConsoleTerminal, TheKeyDownWaitEndsOnEachModifierAndLockKeyAlone) {
  struct Alone {
    const char* what;
    std::uint16_t virtual_key;
    std::uint32_t control_keys;
  };
  // Alt and AltGr share virtual key 0x12 and differ only in the control key bits. The lock keys
  // must end the wait without any modifier bit to show for them.
  const Alone keys[] = {{"Shift", 0x10, win::kShiftPressed},
                        {"Ctrl", 0x11, win::kLeftCtrl},
                        {"Alt", 0x12, win::kLeftAlt},
                        {"AltGr", 0x12, win::kRightAlt},
                        {"Caps Lock", 0x14, 0},
                        {"Num Lock", 0x90, win::kEnhancedKey},
                        {"Scroll Lock", 0x91, 0}};
  Start();
  for (const Alone& key : keys) {
    SCOPED_TRACE(key.what);
    // The key-up comes first: if it ended the wait, the key-down would still be in the script and
    // the check below would fail.
    console.Send({Key(key.virtual_key, 0, false, key.control_keys)});
    console.Send({Key(key.virtual_key, 0, true, key.control_keys)});
    terminal.WaitForKeyDown();
    EXPECT_TRUE(console.script.empty()) << "its key-up did not end the wait, its key-down did";
  }
  EXPECT_TRUE(sink.keys.empty()) << "no keystroke from any of them";
}

TEST_F(ConsoleTerminal, AKeyThatEndsTheWaitIsQueued) {
  Start();
  console.Send({Key(0x70, 0)});
  terminal.WaitForKeyDown();
  ASSERT_EQ(sink.keys.size(), 1u);
  // F1 is a zero byte followed by 0x3b (59). The length is given because a plain literal would
  // stop at the zero and compare as empty.
  EXPECT_EQ(sink.keys[0].text, std::string("\0\x3b", 2));
}

TEST_F(ConsoleTerminal, AWindowSizeRecordRepaintsEverythingWhereTheWindowNowStands) {
  Put(1, 1, Cell{'Q', 15, 1});
  Start();
  Look();
  console.write_areas.clear();
  // The new window takes effect when a wait fetches its record. So the first look below still sees
  // the old window and waits, and the second one paints.
  console.Resize({0, 30, 80, 25});  // the user scrolled the buffer
  Look();
  Look();
  // The areas are equal because this window is exactly as large as the grid: 30 + 25 - 1 = 54.
  EXPECT_EQ(console.write_areas, (std::vector<win::CellRect>{{0, 30, 79, 54}, {0, 30, 79, 54}}))
      << "the visible area cleared, then the whole grid";
  EXPECT_EQ(console.At(0, 30), (win::ConsoleCell{u'Q', 0x1f}));
}

TEST_F(ConsoleTerminal, AWindowBelow80x24ShowsTheNoticeUntilItIsLargeEnough) {
  Put(1, 1, Cell{'Q', 7, 0});
  Put(25, 1, Cell{'S', 7, 0});
  Start();
  Look();
  EXPECT_EQ(console.At(0, 0), (win::ConsoleCell{u'Q', 0x07}));
  // One column too narrow; the height of 24 would do.
  console.Resize({0, 0, 79, 24});
  Look();
  Look();  // the resize is read: the notice replaces the screen
  const std::string notice = "Bitte das Fenster auf mindestens 80 x 24 Zeichen vergroessern";
  EXPECT_EQ(console.Text(0, 0, static_cast<int>(notice.size())), notice);
  EXPECT_EQ(console.At(0, 1), kBlank);
  console.write_areas.clear();
  const int waits = console.record_waits;
  // Both changes happen behind the notice. R must appear once the window is large enough, while T
  // lies in row 25, which a window of 24 rows has no place for.
  Put(2, 2, Cell{'R', 7, 0});
  Put(25, 1, Cell{'T', 7, 0});
  console.Resize({0, 0, 80, 24});
  Look(true);
  EXPECT_EQ(console.record_waits, waits + 1)
      << "a change that cannot be shown is no change: the look waits";
  EXPECT_TRUE(console.write_areas.empty());
  Look(true);
  EXPECT_EQ(console.At(0, 0), (win::ConsoleCell{u'Q', 0x07}));
  EXPECT_EQ(console.At(1, 1), (win::ConsoleCell{u'R', 0x07}));
  // S is left from the first paint. The clears since then covered only the visible rows, y 0 to
  // 23, so y 24 kept it.
  EXPECT_EQ(console.At(0, 24), (win::ConsoleCell{u'S', 0x07})) << "at 80x24 row 25 is not written";
}

// The window scrolled with its scroll bar sends no record: each look finds
// where it stands, whether it moved between two looks or while the program
// slept, and the old place is left as it is.
TEST_F(ConsoleTerminal, AScrolledWindowGetsThePictureAndTheClicksAtItsNewTopLeft) {
  Put(1, 1, Cell{'Q', 15, 1});
  Put(13, 41, Cell{'M', 15, 1});
  Start();
  terminal.SetMouseReporting(true);
  terminal.SetPointer(CellIndex(13, 41));
  Look();
  console.write_areas.clear();
  // Set directly, with no record in the script: the look has to notice the move itself, as waiting
  // here would fail the test.
  console.window = {0, 30, 80, 25};
  Look();
  EXPECT_EQ(console.write_areas, (std::vector<win::CellRect>{{0, 30, 79, 54}, {0, 30, 79, 54}}))
      << "the window cleared, then the whole picture";
  EXPECT_EQ(console.At(0, 30), (win::ConsoleCell{u'Q', 0x1f}));
  // The pointer inverts its cell: background 1 becomes 6 and foreground 15 becomes 0, so 0x1f
  // turns into 0x60. Row 13 lies at 30 + 12 = 42.
  EXPECT_EQ(console.At(40, 42).attributes, 0x60) << "the pointer at its cell's new place";
  // The port is kept told which cell to put back, with its uninverted look. This must follow the
  // window, or an end would write the cell at the old place.
  EXPECT_EQ(console.end_cell, (win::EndCell{40, 42, {u'M', 0x1f}}));
  EXPECT_EQ(console.end_cursor, (std::pair{0, 54})) << "the picture's last row";
  EXPECT_EQ(console.At(0, 0), (win::ConsoleCell{u'Q', 0x1f})) << "the old place as it was";
  // Row 42 - 30 + 1 = 13, column 40 + 1 = 41: the cell under the pointer.
  console.Send({win::MouseRecord{40, 42, win::kLeftButton, 0, 0}});
  Look();
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].kind, terminal::MouseReport::Kind::kPress);
  EXPECT_EQ(sink.reports[0].column, 41);
  EXPECT_EQ(sink.reports[0].row, 13);
  // The window moves during the wait, together with the record. Row 72 - 60 + 1 = 13 needs the new
  // top; counted from the old top, 30, it would fall below the grid and be clamped to 25.
  console.MoveWindow({0, 60, 80, 25}, {win::MouseRecord{40, 72, 0, 0, 0}});
  Look();
  ASSERT_EQ(sink.reports.size(), 2u) << "the record that ended the wait";
  // The left button was held since the click, so a record with no button down is its release.
  EXPECT_EQ(sink.reports[1].kind, terminal::MouseReport::Kind::kRelease);
  EXPECT_EQ(sink.reports[1].row, 13) << "counted from where the window stood when it came";
  Look();
  EXPECT_EQ(console.At(0, 60), (win::ConsoleCell{u'Q', 0x1f}));
  EXPECT_EQ(Finish(25, 1), 0);
  // Row 25 from the top at 60: 60 + 24 = 84.
  EXPECT_EQ(console.cursor_y, 84) << "the end at the picture's new place";
  EXPECT_EQ(console.At(40, 72).attributes, 0x1f);
}

TEST_F(ConsoleTerminal, AWindowMadeLowerWithinTheBufferShowsTheNoticeUntilItIsHighAgain) {
  Put(1, 1, Cell{'Q', 7, 0});
  Start();
  Look();
  // One row below the minimum of 24, with the width still sufficient.
  console.window = {0, 0, 80, 23};  // SetConsoleWindowInfo: no record
  Look();
  const std::string notice = "Bitte das Fenster auf mindestens 80 x 24 Zeichen vergroessern";
  EXPECT_EQ(console.Text(0, 0, static_cast<int>(notice.size())), notice);
  console.window = {0, 0, 80, 25};
  Look();
  EXPECT_EQ(console.At(0, 0), (win::ConsoleCell{u'Q', 0x07}));
}

TEST_F(ConsoleTerminal, TheEndShowsThePointersCellWritesKeysBackAndRestores) {
  console.window = {0, 50, 80, 25};
  Put(13, 41, Cell{'M', 15, 1});
  Start();
  terminal.SetPointer(CellIndex(13, 41));
  Look(false);
  EXPECT_EQ(console.At(40, 62).attributes, 0x60);
  EXPECT_EQ(console.end_cell, (win::EndCell{40, 62, {u'M', 0x1f}}))
      << "for the ends the port takes itself";
  const win::KeyRecord a = Key('A', u'a');
  const win::KeyRecord f1 = Key(0x70, 0);
  // Records the program never read. The mouse record among them is not written back.
  console.waiting = {Key('C', u'c'), Key('C', u'c', false), win::MouseRecord{}};
  EXPECT_EQ(Finish(5, 81, {a, f1}), 0);
  EXPECT_EQ(console.At(40, 62).attributes, 0x1f) << "no inverted cell stays behind";
  EXPECT_TRUE(console.restored);
  // Columns count from 1 and x from 0, and x stops at 79, the grid's last column. Row 5 gives 50 +
  // 4 = 54.
  EXPECT_EQ(console.cursor_x, 79) << "column 81 shows as 80";
  EXPECT_EQ(console.cursor_y, 54);
  // A queued key was kept only as its key-down, so a matching key-up is added after it. The unread
  // C already has its own and gets no second one.
  const std::vector<win::KeyRecord> expected = {
      a, Key('A', u'a', false), f1, Key(0x70, 0, false), Key('C', u'c'), Key('C', u'c', false)};
  EXPECT_EQ(console.written_back, expected) << "queued keys first, then those never read";
}

TEST_F(ConsoleTerminal, AConsoleGoneShowsThePointersCellAndRestoresWithStatusOne) {
  console.window = {0, 50, 80, 25};
  Put(13, 41, Cell{'M', 15, 1});
  Start();
  terminal.SetPointer(CellIndex(13, 41));
  Look(false);
  ASSERT_EQ(console.At(40, 62).attributes, 0x60);
  console.console_gone = true;
  int status = -1;
  try {
    // The look finds the console gone and ends the program. The exception passes through the
    // helper, which catches only an exhausted script.
    Look(false);
  } catch (const ConsoleProgramEnded& ended) {
    status = ended.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(console.At(40, 62).attributes, 0x1f) << "no inverted cell stays behind";
  EXPECT_TRUE(console.restored);
  EXPECT_EQ(console.cursor_x, 0);
  // The top of 50 plus 24.
  EXPECT_EQ(console.cursor_y, 74) << "on the picture's last row";
}

TEST_F(ConsoleTerminal, WithNothingQueuedTheWaitingRecordsStayWhereTheyAre) {
  Start();
  console.waiting = {Key('C', u'c')};
  // With no queued key to put in front, there is no order to mend, so the unread records need not
  // be taken out and written again.
  EXPECT_EQ(Finish(1, 1), 0);
  EXPECT_TRUE(console.written_back.empty());
  EXPECT_EQ(console.waiting.size(), 1u);
}

TEST_F(ConsoleTerminal, AnEndBehindTheNoticeErasesItAndLeavesTheCursorAtItsRow) {
  // Too small both ways, so the first look shows the notice in place of the grid.
  console.window = {0, 10, 60, 20};
  Start();
  Look();
  EXPECT_EQ(Finish(5, 5), 0);
  EXPECT_EQ(console.At(0, 10), kBlank);
  EXPECT_EQ(console.cursor_x, 0);
  // The row and column given to Finish mean nothing without the picture. The cursor goes to the
  // start of the notice's row, the window's top.
  EXPECT_EQ(console.cursor_y, 10);
}

TEST_F(ConsoleTerminal, CountsTheConsolesMouseButtonsUpToTwo) {
  struct Case {
    int console_buttons;
    int counted;
  };
  // Anything above two counts as two; zero stays zero, meaning no mouse.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {5, 2}};
  for (const Case& c : cases) {
    console.mouse_buttons = c.console_buttons;
    EXPECT_EQ(terminal.MouseButtons(), c.counted) << c.console_buttons << " buttons";
  }
}

// With no console the chooser takes the VT back end with no terminal, on
// the console port's process part.
class NoConsole : public ::testing::Test {
 protected:
  // The raw pointer is taken before the port is moved away, and has_console is set before
  // OpenOnConsole makes its choice by it.
  NoConsole() {
    auto port = std::make_unique<MemoryConsole>();
    console = port.get();
    console->has_console = false;
    terminal = terminal::OpenOnConsole(std::move(port), sink);
  }
  test_support::RecordingSink sink;
  // Not owned: the port was handed to OpenOnConsole, and this pointer only looks at it afterwards.
  MemoryConsole* console = nullptr;
  std::unique_ptr<Terminal> terminal;
  terminal::CellGrid grid{};
  std::uint64_t version = 0;
};

TEST_F(NoConsole, HasNoMouse) { EXPECT_EQ(terminal->MouseButtons(), 0); }

TEST_F(NoConsole, TheScreenGoesToStandardOutputAsBytes) {
  // Written without raising the version: the first look paints the grid whatever the version is.
  grid[0] = Cell{'Z', 7, 0};
  terminal->ShowScreen(&grid, &version);
  terminal->Start();
  terminal->Look(Terminal::LookFor::kMouse, [] { return true; });
  EXPECT_FALSE(console->mode_entered);
  EXPECT_TRUE(console->write_areas.empty());
  // The VT sequence that erases the display, which shows that the VT back end is the one at work.
  EXPECT_NE(console->standard_output.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(console->standard_output.find('Z'), std::string::npos);
  int status = -1;
  try {
    // The end still goes through the port, which throws its exit status here as in the tests
    // above.
    terminal->Finish(2, 1, {}, 0);
  } catch (const ConsoleProgramEnded& ended) {
    status = ended.status;
  }
  EXPECT_EQ(status, 0);
  EXPECT_NE(console->standard_output.find("\x1b[?25h"), std::string::npos) << "cursor shown";
}

}  // namespace
