// The menu's flows on tty1 with gpm, end to end: every step done on the
// console (keys and the mouse through the machine) and in tmux (keys and
// mouse reports at the same cells), the two screens compared cell for cell
// where the step has shown its effect.
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/program_steps.h"
#include "tests/linux_console/console_vm.h"
#include "tests/linux_console/screen_comparison.h"

namespace linux_console {
namespace {

using e2e::Button;
using e2e::ButtonRow;
using e2e::PositionRow;
using std::chrono::milliseconds;

constexpr std::string_view kPrompt = "tty1$ ";
// The menu takes a button held a little, as a hand holds it.
constexpr milliseconds kClickHeld{300};

bool IsPointerAttr(int attr) { return attr == e2e::kPointerOnBlack || attr == e2e::kPointerOnBlue; }

// tmux's screen as text, with row `row` replaced by `line`.
std::string TextWithLine(const e2e::Screen& screen, int row, const std::string& line) {
  std::vector<std::pair<int, std::string>> rows;
  for (int r = 1; r <= e2e::kRows; ++r) {
    if (r == row) {
      rows.emplace_back(r, line.substr(0, line.find_last_not_of(' ') + 1));
    } else if (!screen.Row(r).empty()) {
      rows.emplace_back(r, screen.Row(r));
    }
  }
  return e2e::ScreenText(rows);
}

// The cells whose background differs from tmux's, those from (row, column)
// to the row's end left out (the shell writes there).
std::string BackgroundDifferences(const ConsoleScreen& console, const e2e::Screen& tmux, int row,
                                  int column) {
  std::string cells;
  for (int r = 1; r <= e2e::kRows; ++r) {
    for (int c = 1; c <= e2e::kColumns; ++c) {
      if (r == row && c >= column) continue;
      const int background = console.At(r, c).attr & 0xF0;
      if (background == (tmux.Attr(r, c) & 0xF0)) continue;
      cells += "row " + std::to_string(r) + " column " + std::to_string(c) + "\n";
    }
  }
  return cells;
}

// The program started on the console and in tmux, and driven in both.
class MenuFlow : public ProgramFlow {
 public:
  void SetUp() override {
    vm_ = ConsoleVm::Get();
    if (vm_ == nullptr) GTEST_SKIP() << "no test machine (tests/linux_console/run.sh boots one)";
    mode_before_ = vm_->KeyboardMode();
    tmux_.emplace(e2e::ProgramOptions{.term = "xterm"});
    id_ = vm_->Run("mausmenu");
  }

  // From the start screen to the menu with a key, the pointer at the centre.
  void ReachMenu() {
    ExpectSame([](const std::string& text) { return text == e2e::StartScreenText(); },
               "the start screen");
    Key("x", "x");
    ExpectSameWithPointer(e2e::MenuScreenText(), "the menu with the pointer at the centre");
  }

  void Key(std::string_view qcode, const std::string& tmux_key) {
    vm_->Key(qcode);
    tmux_->SendKeys({tmux_key});
  }

  // The mouse to the cell, no button held.
  void MoveTo(int column, int row) {
    vm_->MouseMoveTo(column, row);
    tmux_->SendBytes(e2e::SgrMotion(Button::kNone, column, row));
    column_ = column;
    row_ = row;
  }

  // A button pressed or let go where the mouse stands.
  void Press(std::string_view button, bool down) {
    vm_->Button(button, down);
    const Button which = button == "left" ? Button::kLeft : Button::kRight;
    tmux_->SendBytes(down ? e2e::SgrPress(which, column_, row_)
                          : e2e::SgrRelease(which, column_, row_));
  }

  void ClickAt(int column, int row) {
    MoveTo(column, row);
    Press("left", true);
    std::this_thread::sleep_for(kClickHeld);
    Press("left", false);
  }

  void ExpectSame(const std::function<bool(const std::string&)>& holds, std::string_view what) {
    ExpectSameAsTmux(*vm_, *tmux_, holds, what);
  }

  // Both screens show `text` with the pointer where the mouse stands; then
  // compared cell for cell.
  void ExpectSameWithPointer(const std::string& text, std::string_view what) {
    const int row = row_;
    const int column = column_;
    ExpectSameAsTmux(
        *vm_, *tmux_,
        [&](const ConsoleScreen& screen) {
          return screen.AllText() == text && IsPointerAttr(screen.At(row, column).attr);
        },
        [&](const e2e::Screen& screen) {
          return screen.AllText() == text && IsPointerAttr(screen.Attr(row, column));
        },
        what);
  }

  // The program's end in both: status 0, the tty's settings and the
  // keyboard mode as before.
  void ExpectEndedWell() {
    int status = -1;
    ASSERT_TRUE(vm_->WaitForEnd(id_, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(vm_->SettingsAfter(id_), vm_->SettingsBefore(id_));
    EXPECT_EQ(vm_->KeyboardMode(), mode_before_);
    ASSERT_TRUE(tmux_->WaitForEnd());
    EXPECT_EQ(tmux_->ExitStatus(), 0);
  }

  // The screen the program left, with the shell's prompt and `typed` where
  // the program left the cursor, and nothing else: as tmux's last screen
  // with the prompt written at its cursor, the backgrounds as tmux's.
  void ExpectLeftScreenWithPrompt(const std::string& typed) {
    const int cursor_row = tmux_->QueryNumber("#{cursor_y}") + 1;
    const int cursor_column = tmux_->QueryNumber("#{cursor_x}") + 1;
    const e2e::Screen left = tmux_->Capture();
    const std::string line = std::string(static_cast<std::size_t>(cursor_column - 1), ' ') +
                             std::string(kPrompt) + typed;
    const std::string expected = TextWithLine(left, cursor_row, line);
    EXPECT_TRUE(vm_->WaitForScreen(
        [&](const ConsoleScreen& screen) { return screen.AllText() == expected; },
        "the prompt where the program left the cursor"));
    const ConsoleScreen console = vm_->Screen();
    EXPECT_EQ(console.CursorRow(), cursor_row) << console.Dump();
    EXPECT_EQ(console.CursorColumn(), static_cast<int>(line.size()) + 1) << console.Dump();
    EXPECT_EQ(BackgroundDifferences(console, left, cursor_row, cursor_column), "")
        << console.Dump() << "tmux's:\n"
        << left.Dump();
  }

  // Backspaces over `typed` at the prompt, so that the next test finds it
  // empty.
  void ClearTyped(const std::string& typed) {
    for (std::size_t i = 0; i < typed.size(); ++i) vm_->Key("backspace");
  }

 protected:
  ConsoleVm* vm_ = nullptr;
  std::optional<e2e::TmuxProgram> tmux_;
  int id_ = 0;
  int mode_before_ = -1;
  int column_ = e2e::kCentreColumn;
  int row_ = e2e::kCentreRow;
};

// The cells where `now` differs from the menu as first drawn (`first`, the
// pointer at the centre) with the pointer at (row, column) alone: the
// cell's colours XOR 77h there (60h over blue, 70h over black), the menu's
// own cells everywhere else.
std::string TrailCells(const ConsoleScreen& first, const ConsoleScreen& now, int row, int column) {
  std::string cells;
  for (int r = 1; r <= first.Rows(); ++r) {
    for (int c = 1; c <= first.Columns(); ++c) {
      const bool centre = r == e2e::kCentreRow && c == e2e::kCentreColumn;
      ConsoleCell expected = first.At(r, centre ? c - 1 : c);  // a blank beside it
      if (r == row && c == column) expected.attr = (expected.attr & 0x77) ^ 0x77;
      const ConsoleCell& cell = now.At(r, c);
      if (cell == expected && (IsPointerAttr(cell.attr) == (r == row && c == column))) continue;
      char line[80];
      std::snprintf(line, sizeof(line), "row %d column %d: glyph %02X attribute %02X, not %02X\n",
                    r, c, cell.glyph, cell.attr, expected.attr);
      cells += line;
    }
  }
  return cells;
}

using MenuPointer = MenuFlow;

// Over an entry, over blank cells, over the prompt's text, to both corners
// and back to the centre: one pointer cell each time, no trail.
TEST_F(MenuPointer, FollowsMovesAndLeavesNoTrail) {
  ReachMenu();
  const ConsoleScreen first = vm_->Screen();
  for (const auto& [column, row] :
       {std::pair{10, 4}, {50, 15}, {20, 9}, {1, 1}, {80, 25}, {21, 7}, {41, 13}}) {
    SCOPED_TRACE("the pointer to column " + std::to_string(column) + " row " + std::to_string(row));
    MoveTo(column, row);
    ExpectSameWithPointer(e2e::MenuScreenText(), "the menu with the pointer moved");
    EXPECT_EQ(TrailCells(first, vm_->Screen(), row, column), "");
  }
  ClickAt(10, 7);
  ExpectEndedWell();
}

struct AnswerCase {
  const char* name;
  int column;
  int row;
  std::string answer;  // UTF-8
};

void PrintTo(const AnswerCase& entry, std::ostream* out) { *out << entry.name; }

class MenuAnswer : public MenuFlow, public ::testing::WithParamInterface<AnswerCase> {};

// A click on the entry: its answer on row 1 and the bar on row 24 below it,
// the pointer still where it was; a key at the bar leads back to the menu.
TEST_P(MenuAnswer, ShowsTheAnswerWithTheBarAndAKeyLeadsBack) {
  const AnswerCase& entry = GetParam();
  ReachMenu();
  MoveTo(entry.column, entry.row);
  ExpectSameWithPointer(e2e::MenuScreenText(), "the pointer over the entry");
  ClickAt(entry.column, entry.row);
  ExpectSameWithPointer(e2e::ScreenText({{1, entry.answer}, {24, e2e::ReturnBarRow()}}),
                        "the answer and the bar");
  Key("b", "b");
  ExpectSameWithPointer(e2e::MenuScreenText(), "the menu again");
  ClickAt(10, 7);
  ExpectEndedWell();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, MenuAnswer,
    ::testing::Values(AnswerCase{"Aufraeumen", 5, 3, " Du hast Aufraeumen gew\xC3\xA4hlt"},
                      AnswerCase{"Schlafen", 21, 4, " Du hast Schlafen gew\xC3\xA4hlt"},
                      AnswerCase{"InsKinoGehen", 13, 5, " Du hast Ins Kino gehen gewaehlt"}),
    [](const auto& param_info) { return param_info.param.name; });

struct TestScreenStep {
  std::string what;
  std::function<void(MenuFlow&)> act;
  std::string button_row;
  std::string position_row;
};

std::string TestScreenText(const TestScreenStep& step, bool with_bar = false) {
  std::vector<std::pair<int, std::string>> rows = {
      {5, e2e::kTestHeading}, {7, step.button_row}, {8, step.position_row}};
  if (with_bar) rows.emplace_back(24, e2e::ReturnBarRow());
  return e2e::ScreenText(rows);
}

using MouseTestScreen = MenuFlow;

// The test screen after a click on its entry (column 10, row 6: 72, 40),
// then after each step: the place in the driver's pixels, a held button as
// -1.  A key ends it with the bar over its last picture; a key at the bar
// leads back to the menu.  Each move on the console passes the top-left
// corner, the screen printing the values on the way: every move here goes
// to a Y as long as the one before, which covers what they left.
TEST_F(MouseTestScreen, FollowsMovesAndBothButtonsUntilAKey) {
  const std::vector<TestScreenStep> steps = {
      {"clicked", [](MenuFlow& f) { f.ClickAt(10, 6); }, ButtonRow(" 0", " 0"),
       PositionRow(" 72", " 40")},
      {"moved", [](MenuFlow& f) { f.MoveTo(61, 20); }, ButtonRow(" 0", " 0"),
       PositionRow(" 480", " 152")},
      {"left held", [](MenuFlow& f) { f.Press("left", true); }, ButtonRow("-1", " 0"),
       PositionRow(" 480", " 152")},
      {"left let go", [](MenuFlow& f) { f.Press("left", false); }, ButtonRow(" 0", " 0"),
       PositionRow(" 480", " 152")},
      {"right held", [](MenuFlow& f) { f.Press("right", true); }, ButtonRow(" 0", "-1"),
       PositionRow(" 480", " 152")},
      {"both held", [](MenuFlow& f) { f.Press("left", true); }, ButtonRow("-1", "-1"),
       PositionRow(" 480", " 152")},
      {"both let go",
       [](MenuFlow& f) {
         f.Press("right", false);
         f.Press("left", false);
       },
       ButtonRow(" 0", " 0"), PositionRow(" 480", " 152")},
      {"to the last corner", [](MenuFlow& f) { f.MoveTo(80, 25); }, ButtonRow(" 0", " 0"),
       PositionRow(" 632", " 192")},
  };
  ReachMenu();
  for (const TestScreenStep& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(*this);
    ExpectSameWithPointer(TestScreenText(step), "the test screen " + step.what);
  }
  Key("a", "a");
  ExpectSameWithPointer(TestScreenText(steps.back(), true), "the bar over the test screen");
  Key("b", "b");
  ExpectSameWithPointer(e2e::MenuScreenText(), "the menu again");
  ClickAt(10, 7);
  ExpectEndedWell();
}

using MenuEnd = MenuFlow;

// A click on "Beenden": status 0, the console as it was, the program's last
// picture left with the shell's prompt where it left the cursor.
TEST_F(MenuEnd, ByTheLastEntryRestoresTheConsole) {
  ReachMenu();
  ClickAt(21, 7);
  ExpectEndedWell();
  ExpectLeftScreenWithPrompt("");
}

struct BarCase {
  const char* name;
  int column;
  int row;
  std::function<void(MenuFlow&)> to_the_bar;
};

void PrintTo(const BarCase& bar, std::ostream* out) { *out << bar.name; }

class EscAtTheBar : public MenuFlow, public ::testing::WithParamInterface<BarCase> {};

// Esc at the bar, after an answer or after the test screen: the program
// ends with status 0 and the console as it was.
TEST_P(EscAtTheBar, EndsTheProgram) {
  ReachMenu();
  ClickAt(GetParam().column, GetParam().row);
  GetParam().to_the_bar(*this);
  ASSERT_TRUE(vm_->WaitForScreen(
      [](const ConsoleScreen& screen) { return screen.Row(24) == e2e::ReturnBarRow(); },
      "the bar"));
  Key("esc", "Escape");
  ExpectEndedWell();
  ExpectLeftScreenWithPrompt("");
}

INSTANTIATE_TEST_SUITE_P(Bars, EscAtTheBar,
                         ::testing::Values(BarCase{"AfterAnAnswer", 10, 4, [](MenuFlow&) {}},
                                           BarCase{"AfterTheTestScreen", 10, 6,
                                                   [](MenuFlow& f) { f.Key("a", "a"); }}),
                         [](const auto& param_info) { return param_info.param.name; });

using MenuKeys = MenuFlow;

// Keys typed at the menu (Shift, a space, a sign among them), which takes
// none, are the shell's after the end: its prompt shows them, and nothing
// else is left on the screen.
TEST_F(MenuKeys, TypedThereAreHandedToTheShell) {
  ReachMenu();
  const std::string typed = "Ls -a";
  vm_->Type(typed);
  tmux_->SendKeys({"L", "s", "Space", "-", "a"});
  ClickAt(21, 7);
  ExpectEndedWell();
  EXPECT_EQ(tmux_->Leftover(), typed);
  ExpectLeftScreenWithPrompt(typed);
  ClearTyped(typed);
  EXPECT_TRUE(vm_->WaitForScreen(
      [](const ConsoleScreen& screen) {
        return screen.Row(screen.CursorRow()) == kPrompt.substr(0, kPrompt.size() - 1);
      },
      "the prompt cleared"));
}

}  // namespace
}  // namespace linux_console
