// LinuxConsoleTerminal on the in-memory console: what only the console
// does (the contract every back end keeps: terminal_contract_test.cpp).
#include "terminal/linux_console/linux_console_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/linux_console/palette.h"
#include "tests/support/escaped.h"
#include "tests/support/memory_linux_console.h"
#include "tests/support/memory_port.h"
#include "tests/support/recording_sink.h"

namespace {

using namespace test_support::key_code;
using terminal::linux_console::LinuxConsoleTerminal;
using test_support::MemoryLinuxConsole;

std::string Codes(std::initializer_list<int> codes) {
  std::string bytes;
  for (const int code : codes) bytes += static_cast<char>(code);
  return bytes;
}

class LinuxConsoleTerminalTest : public ::testing::Test {
 protected:
  void Open() {
    terminal = std::make_unique<LinuxConsoleTerminal>(console, sink);
    terminal->ShowScreen(&cells, &version);
    terminal->Start();
  }
  int FinishStatus(std::vector<terminal::KeyEvent> keys = {}) {
    try {
      terminal->Finish(3, 1, keys, 7);
    } catch (const test_support::ProgramEnded& ended) {
      return ended.status;
    }
    return -1;
  }

  MemoryLinuxConsole console;
  test_support::RecordingSink sink;
  terminal::CellGrid cells{};
  std::uint64_t version = 1;
  std::unique_ptr<LinuxConsoleTerminal> terminal;
};

// Shift, Ctrl or Alt alone ends the wait; keys waiting when it began, and
// releases, do not.
TEST_F(LinuxConsoleTerminalTest, TheKeyDownWaitEndsOnAModifierAloneButNotOnKeysTypedBefore) {
  for (const int modifier : {kLeftShift, kLeftCtrl, kLeftAlt}) {
    SCOPED_TRACE(modifier);
    console.key_codes_unread = Codes({kA, kA | kRelease});
    console.script.clear();
    console.Press(Codes({kEnter | kRelease}));
    console.Press(Codes({modifier}));
    console.Press(Codes({modifier | kRelease}));
    Open();
    terminal->WaitForKeyDown();
    EXPECT_EQ(console.script.size(), 1u);  // ended on the modifier's press
    EXPECT_TRUE(console.key_codes_unread.empty());
  }
}

TEST_F(LinuxConsoleTerminalTest, MediumRawForTheRunAndTheConsoleRestoredAtTheEnd) {
  console.start_leds = 2;
  Open();
  EXPECT_TRUE(console.medium_raw);
  EXPECT_TRUE(console.mouse_open);
  terminal->Look(terminal::Terminal::LookFor::kKey, [] { return false; });
  EXPECT_TRUE(console.written.starts_with(terminal::linux_console::VgaPaletteBytes()));
  console.Press(Codes({kCapsLock, kCapsLock | kRelease}));
  terminal->WaitForKeyDown();
  EXPECT_EQ(console.leds, 6);  // Caps Lock's LED on beside Num Lock's
  EXPECT_EQ(FinishStatus(), 7);
  EXPECT_FALSE(console.medium_raw);
  EXPECT_FALSE(console.mouse_open);
  EXPECT_EQ(console.leds, 2);
  EXPECT_TRUE(console.written.ends_with("\x1b[3;1H\x1b[0m\x1b[?25h\x1b]R"))
      << test_support::Escaped(console.written);
}

// The program's keys and the key codes never read, as the bytes the console
// would have sent: F1's string, Alt+X's ESC x; handed back while the tty is
// still raw, so that only the shell echoes them.
TEST_F(LinuxConsoleTerminalTest, KeysAreHandedBackAsTheConsolesOwnBytes) {
  Open();
  console.Press(Codes({kF1, kF1 | kRelease}));
  terminal->WaitForKeyDown();
  console.key_codes_unread = Codes({kLeftAlt, kX, kX | kRelease, kLeftAlt | kRelease});
  ASSERT_EQ(sink.keys.size(), 1u);
  EXPECT_EQ(FinishStatus(sink.keys), 7);
  EXPECT_EQ(test_support::Escaped(console.handed_back), "\\x1b[[A\\x1bx");
  EXPECT_FALSE(console.handed_back_after_restore);
}

// What was typed before medium-raw began (a change of mode would have
// emptied it out) is not the program's: the shell gets it first, as typed.
TEST_F(LinuxConsoleTerminalTest, WhatWasTypedBeforeTheStartGoesBackToTheShellFirst) {
  console.typed_before_medium_raw = "ls\r";
  Open();
  console.Press(Codes({kF1, kF1 | kRelease}));
  terminal->WaitForKeyDown();
  ASSERT_EQ(sink.keys.size(), 1u);
  EXPECT_EQ(FinishStatus(sink.keys), 7);
  EXPECT_EQ(test_support::Escaped(console.handed_back), "ls\\x0d\\x1b[[A");
}

// The stop handler put the keyboard back; continued, the console is in
// medium-raw mode again and shown anew.
TEST_F(LinuxConsoleTerminalTest, AContinueAfterAStopTakesMediumRawAgain) {
  Open();
  terminal->Look(terminal::Terminal::LookFor::kKey, [] { return false; });
  console.script.push_back({"", {}, false, {}, true});
  console.Press(Codes({kA}));
  terminal->WaitForKeyDown();
  EXPECT_TRUE(console.medium_raw);
  EXPECT_EQ(sink.keys.size(), 1u);
}

// What a signal handler writes follows the screen shown: the pointer's cell
// in its own colours (no inverted cell stays behind), the cursor at the
// start of the bottom row (the pointer hidden: only that), or the notice
// erased when it stands.
TEST_F(LinuxConsoleTerminalTest, TheSignalRestoreShowsThePointersCellAndErasesTheNotice) {
  const std::string reset = "\x1b[0m\x1b[?25h\x1b]R";
  cells[12 * 80 + 40] = {'M', 15, 1};
  Open();
  terminal->SetPointer(12 * 80 + 40);
  terminal->Look(terminal::Terminal::LookFor::kKey, [] { return false; });
  EXPECT_EQ(test_support::Escaped(console.signal_restore),
            test_support::Escaped("\x1b[13;41H\x1b[0;97;44mM\x1b[25;1H" + reset));
  terminal->SetPointer(0);
  terminal->Look(terminal::Terminal::LookFor::kKey, [] { return false; });
  EXPECT_EQ(test_support::Escaped(console.signal_restore),
            test_support::Escaped("\x1b[1;1H\x1b[0;37;40m \x1b[25;1H" + reset));
  terminal->SetPointer(std::nullopt);
  terminal->Look(terminal::Terminal::LookFor::kKey, [] { return false; });
  EXPECT_EQ(test_support::Escaped(console.signal_restore),
            test_support::Escaped("\x1b[25;1H" + reset));
  console.script.push_back({"", {}, true, {60, 20}, false});
  console.Press(Codes({kA}));
  terminal->WaitForKeyDown();
  EXPECT_EQ(test_support::Escaped(console.signal_restore),
            test_support::Escaped("\x1b[1;1H\x1b[2K" + reset));
}

TEST_F(LinuxConsoleTerminalTest, CtrlAltWithAFunctionKeySwitchesConsoles) {
  Open();
  console.Press(Codes({kLeftCtrl, kLeftAlt, kF2, kF2 | kRelease}));
  terminal->WaitForKeyDown();
  EXPECT_EQ(console.consoles_activated, std::vector<int>{2});
  EXPECT_TRUE(sink.keys.empty());
}

TEST_F(LinuxConsoleTerminalTest, WithoutGpmThereIsNoMouse) {
  console.gpm_running = false;
  Open();
  EXPECT_EQ(terminal->MouseButtons(), 0);
}

TEST_F(LinuxConsoleTerminalTest, GpmEventsReachTheSinkOnlyWhileReporting) {
  Open();
  EXPECT_EQ(terminal->MouseButtons(), 2);
  console.mouse_unread = {{terminal::linux_console::kGpmMove, 0, 5, 6, 1, 1}};
  terminal->Look(terminal::Terminal::LookFor::kMouse, [] { return false; });
  EXPECT_TRUE(sink.reports.empty());
  terminal->SetMouseReporting(true);
  console.mouse_unread = {{terminal::linux_console::kGpmDown, 4, 5, 6}};
  terminal->Look(terminal::Terminal::LookFor::kMouse, [] { return false; });
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].kind, terminal::MouseReport::Kind::kPress);
  EXPECT_EQ(sink.reports[0].column, 5);
}

}  // namespace
