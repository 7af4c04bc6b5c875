// The menu loop driven through the in-memory terminal with scripted mouse
// reports and keys: what the user sees after each step.
#include <gtest/gtest.h>

#include <string>

#include "app/mausmenu.h"
#include "console/keyboard.h"
#include "tests/support/program_run.h"

namespace {

using test_support::Button;
using test_support::ProgramRun;
using test_support::SgrMotion;
using test_support::SgrPress;
using test_support::SgrRelease;

// RowWith starts from this row and the screen checks compare whole rows, so a stray character
// anywhere in the 80 cells fails a test.
const std::string kBlankRow(80, ' ');
const std::string kBar = "  Zum Menue [beliebige Tastatur-Taste]    Beenden [Esc] ";

// A row of 80 cells holding `text` from `column` on.
std::string RowWith(const std::string& text, int column = 1) {
  // Columns count from 1, string positions from 0. The text replaces as many blanks as it is long,
  // so the row stays 80 long only while the text ends by column 80: the bar's 56 characters from
  // column 12 end in column 67.
  std::string row = kBlankRow;
  row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

// A test first scripts its whole input, then calls Run once, which plays it until the program ends
// or waits with nothing left. Row, Colors and Blank are static: they belong to no particular run,
// so a test checks one run before it starts the next.
class MenuFlow : public ::testing::Test {
 protected:
  // The start-up wait is answered here, so what a test types itself is met by the menu.
  void SetUp() override { test_support::ConfirmMouse(run.port); }
  // Left button down over `row` of the menu, and up again later.
  void PressOn(int row) { run.port.Type(SgrPress(Button::kLeft, 10, row)); }
  // Column 10 lies inside the entries, which take columns 5 to 21.
  void ReleaseOn(int row) { run.port.Type(SgrRelease(Button::kLeft, 10, row)); }
  // Looks at the first entry, the last and the prompt, and at no colours, so it fits both the
  // first menu and later ones, whose backgrounds differ.
  void ExpectMenu() {
    EXPECT_EQ(ProgramRun::Row(3), RowWith("[ Aufraeumen    ]", 5));
    EXPECT_EQ(ProgramRun::Row(7), RowWith("[ Beenden       ]", 5));
    EXPECT_EQ(ProgramRun::Row(9), RowWith(" Klicke auf die gewuenschte Funktion"));
  }
  void ExpectBar() {
    EXPECT_EQ(ProgramRun::Row(24), RowWith(kBar, 12));
    // Each item is an attribute in hex and the number of neighbouring cells that have it: 11 cells
    // before the bar, its 56 characters, 13 cells after it, together 80.
    EXPECT_EQ(ProgramRun::Colors(24), "0Fx11 1Fx56 0Fx13");
  }
  ProgramRun run;
};

// No input follows the confirmation, so kScriptExhausted means that the menu was drawn and is
// waiting for the mouse.
TEST_F(MenuFlow, TheMenuAsDrawn) {
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);
  ExpectMenu();
  const char* entries[] = {"[ Aufraeumen    ]", "[ Schlafen      ]", "[ Ins Kino gehen]",
                           "[ Maus testen   ]", "[ Beenden       ]"};
  for (int row = 3; row <= 7; ++row) {
    EXPECT_EQ(ProgramRun::Row(row), RowWith(entries[row - 3], 5)) << "row " << row;
    // The entry's 17 characters alone are coloured 1F: 4 cells to the left of column 5 and 59 to
    // the right of column 21 keep 07.
    EXPECT_EQ(ProgramRun::Colors(row), "07x4 1Fx17 07x59") << "row " << row;
  }
  EXPECT_TRUE(ProgramRun::Blank(1, 2));
  EXPECT_TRUE(ProgramRun::Blank(10, 25));
  // The prompt's 36 characters are in 15 on 0, while the 44 cells after them keep the colour of
  // the clearing.
  EXPECT_EQ(ProgramRun::Colors(9), "0Fx36 07x44");
  EXPECT_EQ(ProgramRun::Colors(8), "07x80") << "first menu cleared in 7 on 0";
}

// The screen row of a menu entry and the text that row 1 shows once it is chosen.
struct MessageCase {
  int row;
  std::string message;
};

// Joins the fixture's helpers with a parameter, so one test body serves each entry that answers
// with a message.
class MessageAnswer : public MenuFlow, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageAnswer, ShowsTheLineAndTheBar) {
  PressOn(GetParam().row);
  ReleaseOn(GetParam().row);
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted) << "waits at the bar";
  EXPECT_EQ(ProgramRun::Row(1), RowWith(GetParam().message));
  // The whole row has the attribute, not just the cells under the message.
  EXPECT_EQ(ProgramRun::Colors(1), "0Fx80");
  EXPECT_TRUE(ProgramRun::Blank(2, 23));
  ExpectBar();
}

// The first two messages hold the single byte 84 hex for the a-umlaut, the third spells it "ae";
// the comparison is by byte, so each spelling has to stay as it is. Rows 6 and 7 are absent
// because they open the test screen and end the program.
INSTANTIATE_TEST_SUITE_P(Entries, MessageAnswer,
                         ::testing::Values(MessageCase{3, " Du hast Aufraeumen gew\x84hlt"},
                                           MessageCase{4, " Du hast Schlafen gew\x84hlt"},
                                           MessageCase{5, " Du hast Ins Kino gehen gewaehlt"}));

TEST_F(MenuFlow, TheTestScreenFollowsThePointerAndTheBarFollowsIt) {
  PressOn(6);
  ReleaseOn(6);
  run.port.Type(SgrMotion(Button::kNone, 30, 20));
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);
  EXPECT_EQ(ProgramRun::Row(5), RowWith("Maus-Test ... beenden mit beliebiger Tastatur-Taste"));
  EXPECT_EQ(ProgramRun::Row(7), RowWith("  Linke Maustaste:  0       Rechte Maustaste:  0 "));
  // The screen shows pixel positions, 8 to a cell and counted from 0: column 30 gives 8 * 29 = 232
  // and row 20 gives 8 * 19 = 152.
  EXPECT_EQ(ProgramRun::Row(8), RowWith("  X-Position:  232          Y-Position:  152 "));
  EXPECT_TRUE(ProgramRun::Blank(24, 24)) << "no bar before a key";
}

// The test screen uses up the "x" itself. Had the key reached the bar as well, the menu would have
// been drawn again and ExpectBar would fail.
TEST_F(MenuFlow, AKeyEndsTheTestScreenAndTheBarWaitsForAnother) {
  PressOn(6);
  ReleaseOn(6);
  run.port.Type("x");
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);
  EXPECT_EQ(ProgramRun::Row(5), RowWith("Maus-Test ... beenden mit beliebiger Tastatur-Taste"));
  ExpectBar();
  EXPECT_EQ(console::QueuedKeys(), 0u);
}

// There is no release here: the button going down is enough to choose an entry.
TEST_F(MenuFlow, BeendenEndsWithAClearedScreenAndNoBar) {
  PressOn(7);
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(ProgramRun::Blank(1, 25));
  EXPECT_FALSE(run.port.raw) << "terminal settings restored";
}

TEST_F(MenuFlow, EscAtTheBarEndsWithAClearedScreen) {
  PressOn(3);
  ReleaseOn(3);
  // The byte ESC also begins the sequences of keys such as F1, so nothing is typed after it that
  // could be read together with it.
  run.port.Type("\x1b");
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(ProgramRun::Blank(1, 25));
}

// The name becomes part of the test's name, where googletest allows only letters, digits and
// underscores; the bytes are what the terminal sends for the key.
struct OtherKeyCase {
  const char* name;
  std::string bytes;
};

class OtherKeyAtTheBar : public MenuFlow, public ::testing::WithParamInterface<OtherKeyCase> {};

TEST_P(OtherKeyAtTheBar, RedrawsTheMenuInBrightWhiteOnBlack) {
  PressOn(4);
  // The release matters: with the button still down over row 4, the redrawn menu would choose that
  // entry again at once.
  ReleaseOn(4);
  run.port.Type(GetParam().bytes);
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);
  ExpectMenu();
  EXPECT_TRUE(ProgramRun::Blank(24, 24));
  EXPECT_EQ(ProgramRun::Colors(8), "0Fx80") << "later menus cleared in 15 on 0";
}

// F1 starts with the byte ESC but must not count as Esc, and Ctrl+C arrives as the byte 03 and is
// a key like the others, so it does not end the program.
INSTANTIATE_TEST_SUITE_P(Keys, OtherKeyAtTheBar,
                         ::testing::Values(OtherKeyCase{"Letter", "a"}, OtherKeyCase{"Enter", "\r"},
                                           OtherKeyCase{"F1", "\x1bOP"},
                                           OtherKeyCase{"CtrlC", "\x03"}),
                         [](const ::testing::TestParamInfo<OtherKeyCase>& key) {
                           return std::string(key.param.name);
                         });

TEST_F(MenuFlow, TheRightButtonAloneNeverSelectsBothButtonsDo) {
  run.port.Type(SgrPress(Button::kRight, 10, 3));
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);
  ExpectMenu();

  // A second run, which the fixture's SetUp has not prepared, so it needs its own confirmation.
  // The left button joins the right one that is still held.
  ProgramRun both;
  test_support::ConfirmMouse(both.port);
  both.port.Type(SgrPress(Button::kRight, 10, 3));
  both.port.Type(SgrPress(Button::kLeft, 10, 3));
  both.Run();
  EXPECT_EQ(ProgramRun::Row(1), RowWith(" Du hast Aufraeumen gew\x84hlt"));
}

TEST_F(MenuFlow, MovingOntoAnEntryWithTheButtonHeldChoosesIt) {
  run.port.Type(SgrPress(Button::kLeft, 40, 15));
  run.port.Type(SgrMotion(Button::kLeft, 30, 9));
  // The first two positions miss the entries; column 21 is the last cell of the entry in row 5,
  // since 5 + 17 - 1 = 21.
  run.port.Type(SgrMotion(Button::kLeft, 21, 5));
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);
  EXPECT_EQ(ProgramRun::Row(1), RowWith(" Du hast Ins Kino gehen gewaehlt"));
}

// The message is shown, "a" brings the menu back, and the button, never released, chooses row 5
// again. The final screen looks the same as if "a" had not been read, so only the empty key queue
// shows that the second round took place.
TEST_F(MenuFlow, AHeldButtonChoosesAgainAtOnceAfterTheBarsKey) {
  PressOn(5);
  run.port.Type("a");
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);
  EXPECT_EQ(ProgramRun::Row(1), RowWith(" Du hast Ins Kino gehen gewaehlt"));
  ExpectBar();
  EXPECT_EQ(console::QueuedKeys(), 0u) << "the key was taken, so the menu was drawn again";
}

}  // namespace
