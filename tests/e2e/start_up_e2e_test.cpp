// The start in tmux: with a mouse (xterm-256color) and without one (dumb).
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Long enough for a running program to have drawn more; used only to see
// that nothing further happens.
constexpr auto kQuietPeriod = 60ms;

TEST(StartWithMouse, ShowsTwoLinesAndNothingMoreUntilAKeyThenThePointer) {
  TmuxProgram program;
  ASSERT_TRUE(WaitForStartScreen(program));
  EXPECT_EQ(MouseModes(program), kReportingOn);
  EXPECT_EQ(program.QueryNumber("#{cursor_flag}"), 0);

  // Polling can only show that something arrived, so the test lets time pass and then takes one
  // capture, which all the checks up to the key press share.
  std::this_thread::sleep_for(kQuietPeriod);
  const Screen waiting = program.Capture();
  EXPECT_EQ(waiting.AllText(), StartScreenText());
  // Both lines are 32 characters long, leading blank included, so one run of 32 cells in grey on
  // black covers each text exactly.
  EXPECT_EQ(waiting.AttrRuns(1, 1, 32), "07x32");
  EXPECT_EQ(waiting.AttrRuns(2, 1, 32), "07x32");
  // A pointer over a black cell has attribute 70h, whose background 7 is not 0, so even a single
  // pointer cell would make this count 1.
  EXPECT_EQ(CellsOffBlack(waiting), 0) << "no pointer before the key:\n" << waiting.Dump();

  program.SendKeys({"x"});
  // This waits for the pointer's attribute alone, not for the menu's text; the capture that
  // follows then examines the cells around it.
  ASSERT_TRUE(program.WaitUntil(
      [](const Screen& screen) {
        return screen.Attr(kCentreRow, kCentreColumn) == kPointerOnBlack;
      },
      "the pointer at row 13, column 41"));
  const Screen menu = program.Capture();
  // Columns 40 to 42: only the middle cell is inverted, (07h AND 77h) XOR 77h = 70h, so the
  // pointer is one cell wide and leaves its neighbours grey on black.
  EXPECT_EQ(menu.AttrRuns(kCentreRow, kCentreColumn - 1, kCentreColumn + 1), "07x1 70x1 07x1");
  EXPECT_FALSE(program.Ended());
}

TEST(StartWithMouse, AKeyTypedBeforeTheStartEndsTheConfirmingWaitAtOnce) {
  TmuxProgram program({.hold_before_start = true});
  ASSERT_TRUE(program.WaitUntilHeld());
  program.SendKeys({"k"});
  // The echo proves that the key reached the terminal before the program starts. Without this wait
  // the key could arrive late and confirm in the ordinary way, and the test would pass without
  // testing early input.
  ASSERT_TRUE(program.WaitForText(1, 1, "k")) << "the key is echoed while the shell holds";
  program.StartProgram();
  ASSERT_TRUE(WaitForMenuWithPointer(program, "the menu and the pointer without a further key"));
}

// tmux, like VTE and alacritty, moves an erased screen into its scrollback:
// what the user had on the screen goes there as it was, untouched by the
// start (no row of it carries the start question's ä).
TEST(StartWithMouse, LeavesTheUsersEarlierRowsWholeInTheScrollback) {
  // Numbered rows make a lost, repeated, reordered or altered row show up in the comparison.
  TmuxProgram program({.before_start = "seq 40"});
  ASSERT_TRUE(WaitForStartScreen(program));
  std::istringstream history(program.History());
  std::string kept;
  // Blank rows are dropped, so the number of empty lines in the history does not matter; every
  // other row is compared whole, in order.
  for (std::string row; std::getline(history, row);) {
    if (!row.empty()) kept += row + "\n";
  }
  std::string expected;
  for (int line = 1; line <= 40; ++line) expected += std::to_string(line) + "\n";
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(program.Capture().AllText(), StartScreenText());
}

// Every key ends the confirming wait, the ones that would signal or stop a
// program in a cooked terminal too.
class ConfirmingKey : public ::testing::TestWithParam<const char*> {};

TEST_P(ConfirmingKey, EndsTheWaitAndLeadsToTheMenu) {
  TmuxProgram program;
  ASSERT_TRUE(WaitForStartScreen(program));
  program.SendKeys({GetParam()});
  ASSERT_TRUE(WaitForMenuWithPointer(program, "the menu after the key"));
  EXPECT_FALSE(program.Ended());
  EXPECT_EQ(MouseModes(program), kReportingOn);
}

INSTANTIATE_TEST_SUITE_P(Keys, ConfirmingKey,
                         ::testing::Values("Enter", "C-c", "C-z", "C-\\", "C-s", "F1", "Escape"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           // Test names may hold only letters, digits and underscores, so other
                           // characters are dropped. The index keeps names distinct and readable:
                           // "C-c" becomes "Cc_1" and "C-\\" becomes "C_3".
                           std::string name;
                           for (const char* c = param_info.param; *c != '\0'; ++c) {
                             // The cast matters because isalnum is undefined for negative values
                             // other than EOF, which a plain char can hold.
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name + "_" + std::to_string(param_info.index);
                         });

TEST(StartWithoutMouse, SaysSoWaitsForAKeyAndLeavesTheMessage) {
  TmuxProgram program({.term = "dumb"});
  ASSERT_TRUE(program.WaitForText(1, 1, kNoMouse));
  EXPECT_EQ(program.Capture().AllText(), ScreenText({{1, kNoMouse}}));
  EXPECT_EQ(MouseModes(program), kReportingOff);
  std::this_thread::sleep_for(kQuietPeriod);
  EXPECT_FALSE(program.Ended()) << "the program waits for a key";

  program.SendKeys({"q"});
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  // The message must outlast the program: the same single row is expected as before the key.
  EXPECT_EQ(program.Capture().AllText(), ScreenText({{1, kNoMouse}}));
  // tmux counts cursor positions from 0, so y = 1 and x = 0 mean the start of the line below the
  // message.
  EXPECT_EQ(program.QueryNumber("#{cursor_y}"), 1) << "row 2";
  EXPECT_EQ(program.QueryNumber("#{cursor_x}"), 0) << "column 1";
  EXPECT_EQ(program.Leftover(), "q") << "the key is not read and reaches the shell";
}

// The counterpart of the early key with a mouse, which does end the wait: here only a key typed
// once the message stands may do so.
TEST(StartWithoutMouse, AKeyTypedBeforeTheWaitDoesNotEndIt) {
  TmuxProgram program({.term = "dumb", .hold_before_start = true});
  ASSERT_TRUE(program.WaitUntilHeld());
  program.SendKeys({"a"});
  ASSERT_TRUE(program.WaitForText(1, 1, "a")) << "the key is echoed while the shell holds";
  program.StartProgram();
  ASSERT_TRUE(program.WaitForText(1, 1, kNoMouse));
  std::this_thread::sleep_for(kQuietPeriod);
  EXPECT_FALSE(program.Ended()) << "the key typed before the wait must not end it";

  program.SendKeys({"b"});
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  // "a" was typed before the start and "b" during the wait, so "ab" shows that neither was
  // consumed, discarded or reordered.
  EXPECT_EQ(program.Leftover(), "ab") << "both keys stay for the shell, oldest first";
}

}  // namespace
}  // namespace e2e
