// The menu in tmux: its picture, the answers to clicks, the mouse test screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

TEST(Menu, IsDrawnInItsColoursWithThePointerAtTheCentre) {
  TmuxProgram program;
  ASSERT_TRUE(ReachMenu(program));
  const Screen screen = program.Capture();
  for (int row = 3; row <= 7; ++row) {
    SCOPED_TRACE("entry row " + std::to_string(row));
    // Columns 5 to 21 are 21 - 5 + 1 = 17 cells, so a single run of 17 means an entry bar without
    // gaps; the black cells at 4 and 22 show that it ends there.
    EXPECT_EQ(screen.AttrRuns(row, 5, 21), "1Fx17");
    EXPECT_EQ(screen.Background(row, 4), 0);
    EXPECT_EQ(screen.Background(row, 22), 0);
  }
  EXPECT_EQ(screen.AttrRuns(9, 1, 36), "0Fx36");
  EXPECT_EQ(screen.Attr(kCentreRow, kCentreColumn), kPointerOnBlack);
  // Five bars of 17 cells and the pointer's one make 86. The sum only holds with the pointer
  // outside the bars, as it is at the centre.
  EXPECT_EQ(CellsOffBlack(screen), 5 * 17 + 1) << "blue only under the entries, grey only under "
                                                  "the pointer:\n"
                                               << screen.Dump();
  EXPECT_EQ(program.QueryNumber("#{cursor_flag}"), 0);
}

// Row and column count from 1. answer_cells counts screen cells, not bytes: the first answer takes
// 27 cells but 28 bytes, as its umlaut has two in UTF-8.
struct EntryCase {
  int row;
  int column;
  std::string answer;
  int answer_cells;
};

void PrintTo(const EntryCase& entry, std::ostream* out) {
  *out << "click " << Escaped(SgrPress(Button::kLeft, entry.column, entry.row)) << " -> \""
       << entry.answer << "\"";
}

class MenuEntry : public ::testing::TestWithParam<EntryCase> {};

// Points at the entry, holds the left button there, checks the answer and
// the bar, and goes back to the menu with a key.
TEST_P(MenuEntry, AClickAnswersAndAKeyLeadsBackToTheMenu) {
  const EntryCase& entry = GetParam();
  TmuxProgram program;
  ASSERT_TRUE(ReachMenu(program));

  // The report helpers take the column before the row, while Screen takes the row first.
  program.SendBytes(SgrMotion(Button::kNone, entry.column, entry.row));
  ASSERT_TRUE(program.WaitUntil(
      [&](const Screen& screen) {
        // The text has to be the whole menu still, so a motion that already chose the entry would
        // fail here.
        return screen.Attr(entry.row, entry.column) == kPointerOnBlue &&
               screen.AllText() == MenuScreenText();
      },
      "the pointer over the entry, nothing chosen without the button"));

  program.SendBytes(SgrPress(Button::kLeft, entry.column, entry.row));
  ASSERT_TRUE(program.WaitUntil(
      [&](const Screen& screen) {
        return screen.AllText() == ScreenText({{1, entry.answer}, {24, ReturnBarRow()}});
      },
      "the answer on row 1 and the bar on row 24"));
  const Screen answer = program.Capture();
  EXPECT_EQ(answer.AttrRuns(1, 1, entry.answer_cells), "0Fx" + std::to_string(entry.answer_cells));
  EXPECT_EQ(answer.AttrRuns(24, 12, 67), "1Fx56");
  EXPECT_EQ(answer.Background(24, 11), 0);
  EXPECT_EQ(answer.Background(24, 68), 0);
  // The pointer has not moved, but the entry under it is gone, so the same cell now has the
  // pointer's attribute on black.
  EXPECT_EQ(answer.Attr(entry.row, entry.column), kPointerOnBlack);

  program.SendBytes(SgrRelease(Button::kLeft, entry.column, entry.row));
  program.SendKeys({"x"});
  ASSERT_TRUE(program.WaitUntil(
      [&](const Screen& screen) {
        // No motion was sent since the click: the pointer's place has to outlast the answer
        // screen.
        return screen.AllText() == MenuScreenText() &&
               screen.Attr(entry.row, entry.column) == kPointerOnBlue;
      },
      "the menu again, the pointer still over the entry"));
  EXPECT_FALSE(program.Ended());
}

// The columns cover both ends of a bar, 5 and 21, and its middle. Rows 6 and 7 give no answer
// line: they open the mouse test and end the program, and have tests of their own.
INSTANTIATE_TEST_SUITE_P(
    Answers, MenuEntry,
    ::testing::Values(EntryCase{3, 5, " Du hast Aufraeumen gew\xC3\xA4hlt", 27},
                      EntryCase{4, 21, " Du hast Schlafen gew\xC3\xA4hlt", 25},
                      EntryCase{5, 13, " Du hast Ins Kino gehen gewaehlt", 32}),
    [](const ::testing::TestParamInfo<EntryCase>& param_info) {
      // Test names must be unique within the suite, so a second case on the same row would need
      // more than the row in its name.
      return "Row" + std::to_string(param_info.param.row);
    });

struct TestScreenStep {
  std::vector<std::string> reports;  // sent in this order
  std::string button_row;
  std::string position_row;
};

// From a press of the left button at column 10, row 6: what the test screen
// shows after each further report.
std::vector<TestScreenStep> TestScreenSteps() {
  // A held button shows as -1, a free one as 0. Positions are (cell - 1) * 8: column 10, row 6
  // gives 72 and 40, and the clamped 80 and 25 give 632 and 192. Each step starts from the state
  // the former left, so the order cannot change.
  return {
      {{}, ButtonRow("-1", " 0"), PositionRow(" 72", " 40")},
      {{SgrRelease(Button::kLeft, 10, 6), SgrMotion(Button::kNone, 61, 20)},
       ButtonRow(" 0", " 0"),
       PositionRow(" 480", " 152")},
      // Beyond the screen: clamped to column 80, row 25.
      {{SgrPress(Button::kRight, 200, 90)}, ButtonRow(" 0", "-1"), PositionRow(" 632", " 192")},
      {{SgrPress(Button::kLeft, 80, 25)}, ButtonRow("-1", "-1"), PositionRow(" 632", " 192")},
      // 8 printed where 192 stood leaves the 2; the X value leaves no trace.
      {{SgrRelease(Button::kRight, 80, 25), SgrMotion(Button::kLeft, 1, 2)},
       ButtonRow("-1", " 0"),
       PositionRow(" 0", " 8 2")},
      {{SgrRelease(Button::kLeft, 1, 2)}, ButtonRow(" 0", " 0"), PositionRow(" 0", " 8 2")},
  };
}

// Keys typed at the menu, where nothing takes them, reach the shell after
// "Beenden" as they were typed, those with no PC code (the euro sign) too.
TEST(Menu, KeysTypedThereReachTheShellAfterTheEndEntry) {
  TmuxProgram program;
  ASSERT_TRUE(ReachMenu(program));
  // The literal is split because "b" is a hex digit and would otherwise be taken into the escape
  // \xAC.
  program.SendBytes(
      "a\xE2\x82\xAC"
      "b");
  program.SendBytes(SgrPress(Button::kLeft, 10, 7));
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  EXPECT_EQ(Escaped(program.Leftover()), Escaped("a\xE2\x82\xAC"
                                                 "b"));
  ExpectHandedBack(program);
}

TEST(MouseTestScreen, FollowsThePointerAndTheButtonsUntilAKey) {
  TmuxProgram program;
  ASSERT_TRUE(ReachMenu(program));
  // The button stays down after this press; that is the state the first step, which sends nothing,
  // expects.
  program.SendBytes(SgrPress(Button::kLeft, 10, 6));
  ASSERT_TRUE(program.WaitForText(5, 1, kTestHeading));

  const std::vector<TestScreenStep> steps = TestScreenSteps();
  for (const TestScreenStep& step : steps) {
    std::string sent;
    for (const std::string& report : step.reports) {
      program.SendBytes(report);
      sent += Escaped(report) + " ";
    }
    SCOPED_TRACE("after sending " + sent);
    // All three rows are checked on one captured screen, since the program redraws at its own pace
    // and separate looks could mix two states.
    ASSERT_TRUE(program.WaitUntil(
        [&](const Screen& screen) {
          return screen.Row(5) == kTestHeading && screen.Row(7) == step.button_row &&
                 screen.Row(8) == step.position_row;
        },
        "row 7 \"" + step.button_row + "\" and row 8 \"" + step.position_row + "\""));
  }
  const Screen last = program.Capture();
  EXPECT_EQ(last.AttrRuns(5, 1, 51), "0Fx51");
  EXPECT_EQ(last.AttrRuns(7, 1, 19), "0Fx19");

  program.SendKeys({"x"});
  ASSERT_TRUE(program.WaitUntil(
      [&](const Screen& screen) {
        // The comparison covers the whole screen, so the key may add the bar but must leave the
        // last values standing.
        return screen.AllText() == ScreenText({{5, kTestHeading},
                                               {7, steps.back().button_row},
                                               {8, steps.back().position_row},
                                               {24, ReturnBarRow()}});
      },
      "the bar over the test screen's last picture"));
  EXPECT_EQ(program.Capture().AttrRuns(24, 12, 67), "1Fx56");

  // Escape at the bar ends the program, where "x" in the entry tests leads back to the menu.
  program.SendKeys({"Escape"});
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  EXPECT_EQ(program.Capture().AllText(), ScreenText({}));
}

}  // namespace
}  // namespace e2e
