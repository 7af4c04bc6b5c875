// Which pointer positions and buttons the menu accepts.
#include <gtest/gtest.h>

#include <optional>

#include "app/mausmenu.h"
#include "tests/support/program_run.h"

namespace {

using test_support::ProgramRun;
using test_support::ScriptedMouse;

// One mouse answer: in bx, bit 0 is the left button, bit 1 the right and bit 2 the middle one; x
// and y are pixel positions. An empty row means that the answer must not select anything.
struct SelectionCase {
  std::int16_t bx, x, y;
  std::optional<std::int16_t> row;  // the row chosen, or none
};

// Lets googletest describe a failing case in words; without it the struct would be printed as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const SelectionCase& c) {
  return out << "BX " << c.bx << " at (" << c.x << ", " << c.y << ")";
}

class Selection : public ::testing::TestWithParam<SelectionCase> {};

// The mouse has a single answer. If it selects, WaitForSelection returns; if not, the next poll
// finds no answer left and the run stops, so Call gives false.
TEST_P(Selection, AcceptsExactlyTheLeftButtonOverAnEntry) {
  const SelectionCase& c = GetParam();
  ScriptedMouse mouse;
  mouse.answers = {{c.bx, c.x, c.y}};
  ProgramRun run;
  run.driver = mouse.Driver();
  run.Connect();
  std::int16_t chosen = 0;
  const bool returned = run.Call([&] { chosen = app::WaitForSelection(); });
  if (c.row) {
    ASSERT_TRUE(returned);
    EXPECT_EQ(chosen, *c.row);
    EXPECT_EQ(app::chosen_row, 0) << "WaitForSelection gives the row; RunMenu stores it";
  } else {
    EXPECT_FALSE(returned) << "went on polling";
    EXPECT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);
  }
  // Holds in both branches, since a poll that finds no answer is not counted.
  EXPECT_EQ(mouse.reads, 1u);
}

// The edges follow from PixelToCell, which settles a tie on the even cell. For 28, 28 + 8 = 36 is
// 4 cells and a remainder of 4, so it stays in column 4, outside; 164 + 8 = 172 is 21 cells and a
// remainder of 4, so it goes to column 22, outside too. Ties also make the rows uneven: row 4
// takes the nine values 20 to 28, row 5 the seven values 29 to 35.
INSTANTIATE_TEST_SUITE_P(
    Edges, Selection,
    ::testing::Values(
        // Columns: pixel_x 28 is column 4, 29 column 5; 163 column 21, 164 column 22.
        SelectionCase{1, 28, 16, std::nullopt}, SelectionCase{1, 29, 16, 3},
        SelectionCase{1, 163, 16, 3}, SelectionCase{1, 164, 16, std::nullopt},
        // Rows: pixel_y 12 is row 2, 52 row 8; between them the five entries.
        SelectionCase{1, 80, 12, std::nullopt}, SelectionCase{1, 80, 13, 3},
        SelectionCase{1, 80, 19, 3}, SelectionCase{1, 80, 20, 4}, SelectionCase{1, 80, 28, 4},
        SelectionCase{1, 80, 29, 5}, SelectionCase{1, 80, 35, 5}, SelectionCase{1, 80, 36, 6},
        SelectionCase{1, 80, 44, 6}, SelectionCase{1, 80, 45, 7}, SelectionCase{1, 80, 51, 7},
        SelectionCase{1, 80, 52, std::nullopt},
        // Buttons: the right alone never selects, both do, the middle bit is ignored.
        SelectionCase{0, 80, 16, std::nullopt}, SelectionCase{2, 80, 16, std::nullopt},
        SelectionCase{3, 80, 16, 3}, SelectionCase{4, 80, 16, std::nullopt},
        SelectionCase{5, 80, 16, 3},
        // Far outside, including negative coordinates.
        SelectionCase{1, -32768, -32768, std::nullopt},
        SelectionCase{1, 32767, 32767, std::nullopt}));

TEST(Selection, PollsUntilTheButtonGoesDownOverAnEntry) {
  ScriptedMouse mouse;
  // Refused in turn: no button, the right button alone, the left button in the top left corner,
  // and the left button at column 26. The fifth answer is over an entry: (80 + 8) / 8 = 11 and (40
  // + 8) / 8 = 6.
  mouse.answers = {{0, 80, 40}, {2, 80, 40}, {1, 0, 0}, {1, 200, 40}, {1, 80, 40}, {1, 80, 16}};
  ProgramRun run;
  run.driver = mouse.Driver();
  run.Connect();
  std::int16_t chosen = 0;
  ASSERT_TRUE(run.Call([&] { chosen = app::WaitForSelection(); }));
  EXPECT_EQ(chosen, 6);
  // The sixth answer would select row 3; it stays unread because polling stops at the first match.
  EXPECT_EQ(mouse.reads, 5u);
  EXPECT_EQ(app::current_mouse.left_button, -1);
  EXPECT_EQ(app::current_mouse.pixel_x, 80);
  EXPECT_EQ(app::cell_column, 11);
  EXPECT_EQ(app::cell_row, 6);
}

}  // namespace
