// The program in real X terminals, xterm and rxvt-unicode, with the real
// pointer and keyboard: motion, clicks, both buttons, keys, both ends, and
// the shell that gets the terminal back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/tmux.h"
#include "tests/real_terminal/x_terminal.h"

namespace real_terminal {
namespace {

using e2e::kPointerOnBlack;
using e2e::kPointerOnBlue;
using test_support::Escaped;

constexpr std::string_view kReportingOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// A number as the program prints it: a blank or "-", the digits, a blank.
std::string Number(int value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

// Row 7 of the test screen up to the right button's number.
std::string ButtonRow(int left, int right) {
  std::string row = "  Linke Maustaste: " + Number(left);
  row.resize(28, ' ');
  return row + "Rechte Maustaste: " + Number(right);
}

bool ShowsButtons(const Screen& screen, int left, int right) {
  const std::string expected = ButtonRow(left, right);
  return screen.Text(7, 1, static_cast<int>(expected.size())) == expected;
}

// Row 8's two values: X from column 15 (its zone blank up to column 28),
// Y from column 41.
bool ShowsPosition(const Screen& screen, int x, int y) {
  std::string x_part = "  X-Position: " + Number(x);
  x_part.resize(28, ' ');
  const std::string y_part = "Y-Position: " + Number(y);
  return screen.Text(8, 1, 28) == x_part &&
         screen.Text(8, 29, static_cast<int>(y_part.size())) == y_part;
}

bool ShowsMenuWithPointer(const Screen& screen, int row, int column, int pointer_attr) {
  return screen.AllText() == e2e::MenuScreenText() && screen.Attr(row, column) == pointer_attr;
}

// What is wrong with the end of the bytes the terminal received, or "":
// reporting switched off in reverse order after it was last switched on,
// the cursor shown after it was last hidden, and the colours reset by the
// last SGR sequence.
std::string EndBytesFault(const std::string& output) {
  const std::size_t on = output.rfind("\x1b[?1000h");
  if (on == std::string::npos) return "mouse reporting was never switched on";
  if (output.find(kReportingOff, on) == std::string::npos) {
    return "no \"" + Escaped(kReportingOff) + "\" after reporting was switched on";
  }
  const std::size_t hidden = output.rfind("\x1b[?25l");
  const std::size_t shown = output.rfind("\x1b[?25h");
  if (shown == std::string::npos || (hidden != std::string::npos && shown < hidden)) {
    return "the cursor is not shown again";
  }
  std::string last_sgr;
  for (std::size_t at = output.find("\x1b["); at != std::string::npos;
       at = output.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < output.size() && (output[end] < 0x40 || output[end] > 0x7e)) ++end;
    if (end < output.size() && output[end] == 'm') last_sgr = output.substr(at, end + 1 - at);
  }
  if (last_sgr != "\x1b[0m" && last_sgr != "\x1b[m") {
    return "the last colour sequence is \"" + Escaped(last_sgr) + "\", not a reset";
  }
  return "";
}

class RealTerminal : public ::testing::TestWithParam<TerminalKind> {
 protected:
  void SetUp() override {
    const std::string missing = MissingTool(GetParam());
    if (!missing.empty()) GTEST_SKIP() << missing << " not found: real-terminal tests skipped";
    run_ = std::make_unique<XTerminalRun>(GetParam(), Runs());
    ASSERT_TRUE(run_->Started());
  }
  // How often the shell in the terminal runs the program.
  virtual int Runs() const { return 1; }

  // From the start to the menu with the pointer at the centre cell, where
  // the driver puts it: one key confirms the mouse.
  void ReachMenu() {
    ASSERT_TRUE(run_->WaitUntil(
        [](const Screen& screen) { return screen.AllText() == e2e::StartScreenText(); },
        "the two lines that confirm the mouse"));
    run_->Key("x");
    ASSERT_TRUE(run_->WaitUntil(
        [](const Screen& screen) {
          return ShowsMenuWithPointer(screen, e2e::kCentreRow, e2e::kCentreColumn, kPointerOnBlack);
        },
        "the menu with the pointer at the centre cell"));
  }

  // Moves the pointer to (row, column) and waits until the menu shows it
  // there, nothing chosen.
  void PointInMenu(int row, int column, int pointer_attr) {
    run_->MoveTo(row, column);
    ASSERT_TRUE(run_->WaitUntil(
        [&](const Screen& screen) {
          return ShowsMenuWithPointer(screen, row, column, pointer_attr);
        },
        "the menu with the pointer at row " + std::to_string(row) + ", column " +
            std::to_string(column) + ", nothing chosen"));
  }

  // After an end on a cleared screen: status 0, the settings as before, the
  // restoring bytes, and a shell that reads exactly what is typed, at row 1
  // in the terminal's own colours, while the pointer moves and clicks.
  // (The end is known from the shell's record; what the program wrote last
  // may reach the terminal a moment later.)
  void ExpectShellGetsTheTerminalBack(int run = 1) {
    ASSERT_TRUE(run_->WaitForEnd(run));
    EXPECT_EQ(run_->ExitStatus(run), 0);
    EXPECT_FALSE(run_->SettingsBefore(run).empty());
    EXPECT_EQ(run_->SettingsAfter(run), run_->SettingsBefore(run)) << "stty -g after vs. before";

    run_->MoveTo(20, 70);
    run_->Press(kLeft);
    run_->Release(kLeft);
    run_->MoveTo(18, 60);
    run_->Type("done");
    ASSERT_TRUE(
        run_->WaitUntil([](const Screen& screen) { return screen.Text(1, 1, 5) == "done "; },
                        "the typed line echoed at row 1"));
    // The echo came after the program's last byte, so the record holds all.
    EXPECT_EQ(EndBytesFault(run_->Output()), "");
    const Screen screen = run_->Capture();
    for (int column = 1; column <= 4; ++column) {
      EXPECT_EQ(screen.At(1, column).fg, e2e::kDefaultColour) << "column " << column;
      EXPECT_EQ(screen.At(1, column).bg, e2e::kDefaultColour) << "column " << column;
    }
    run_->Key("Return");
    ASSERT_TRUE(run_->WaitForShellLine(run));
    EXPECT_EQ(Escaped(run_->ShellLine(run)), "done") << "the pointer reached the shell";
  }

  void WaitForBlankScreen() {
    ASSERT_TRUE(run_->WaitUntil(
        [](const Screen& screen) { return screen.AllText() == e2e::ScreenText({}); },
        "the cleared screen"));
  }

  // Points at "[ Beenden       ]" and clicks; the release comes after the
  // end, with reporting off.
  void EndWithBeenden(int run) {
    run_->MoveTo(7, 12);
    run_->Press(kLeft);
    ASSERT_TRUE(run_->WaitForEnd(run));
    run_->Release(kLeft);
    ExpectShellGetsTheTerminalBack(run);
  }

  std::unique_ptr<XTerminalRun> run_;
};

// Motion without a button moves the pointer and chooses nothing; a press
// chooses; a key at the bar leads back; Esc at the bar ends.
TEST_P(RealTerminal, AClickAnswersAKeyLeadsBackAndEscEnds) {
  ASSERT_NO_FATAL_FAILURE(ReachMenu());
  ASSERT_NO_FATAL_FAILURE(PointInMenu(4, 12, kPointerOnBlue));
  ASSERT_NO_FATAL_FAILURE(PointInMenu(12, 40, kPointerOnBlack));
  ASSERT_NO_FATAL_FAILURE(PointInMenu(4, 12, kPointerOnBlue));

  run_->Press(kLeft);
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) {
        return screen.Row(1) == " Du hast Schlafen gewählt" &&
               screen.Text(24, 12, 56) == e2e::kReturnBar;
      },
      "the answer and the return bar"));
  run_->Release(kLeft);
  run_->Key("x");
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) { return screen.AllText() == e2e::MenuScreenText(); },
      "the menu again"));

  // The button goes down again where the pointer stands.
  run_->Press(kLeft);
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) { return screen.Row(1) == " Du hast Schlafen gewählt"; },
      "the answer once more"));
  run_->Release(kLeft);
  run_->Key("Escape");
  ASSERT_NO_FATAL_FAILURE(ExpectShellGetsTheTerminalBack());
}

// Both buttons as the test screen shows them, and the pointer's position in
// driver units (8 per cell), while the buttons are held.
TEST_P(RealTerminal, TheTestScreenShowsBothButtonsAndThePosition) {
  ASSERT_NO_FATAL_FAILURE(ReachMenu());
  ASSERT_NO_FATAL_FAILURE(PointInMenu(6, 10, kPointerOnBlue));
  run_->Press(kLeft);
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) {
        return screen.Row(5) == e2e::kTestHeading && ShowsButtons(screen, -1, 0) &&
               ShowsPosition(screen, 72, 40);
      },
      "the test screen with the left button down at (72, 40)"));

  run_->Press(kRight);
  ASSERT_TRUE(run_->WaitUntil([](const Screen& screen) { return ShowsButtons(screen, -1, -1); },
                              "both buttons down"));
  run_->MoveTo(15, 60);
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) {
        return ShowsButtons(screen, -1, -1) && ShowsPosition(screen, 472, 112);
      },
      "both buttons down at (472, 112)"));
  run_->Release(kLeft);
  ASSERT_TRUE(run_->WaitUntil([](const Screen& screen) { return ShowsButtons(screen, 0, -1); },
                              "the right button alone down"));
  run_->Release(kRight);
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) {
        return ShowsButtons(screen, 0, 0) && ShowsPosition(screen, 472, 112);
      },
      "both buttons up"));

  run_->Key("x");
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) {
        return screen.Row(5) == e2e::kTestHeading && screen.Text(24, 12, 56) == e2e::kReturnBar;
      },
      "the return bar over the test screen"));
  run_->Key("Escape");
  ASSERT_NO_FATAL_FAILURE(ExpectShellGetsTheTerminalBack());
}

TEST_P(RealTerminal, BeendenEndsAndTheShellGetsTheTerminalBack) {
  ASSERT_NO_FATAL_FAILURE(ReachMenu());
  ASSERT_NO_FATAL_FAILURE(PointInMenu(7, 12, kPointerOnBlue));
  run_->Press(kLeft);
  ASSERT_TRUE(run_->WaitForEnd());
  // The release may come after the end, with reporting off.
  run_->Release(kLeft);
  ASSERT_NO_FATAL_FAILURE(WaitForBlankScreen());
  ASSERT_NO_FATAL_FAILURE(ExpectShellGetsTheTerminalBack());
}

// The pointer's inverted cell must not stay in the shell after the end.
TEST_P(RealTerminal, NoInvertedCellStaysInTheShellAfterBeenden) {
  ASSERT_NO_FATAL_FAILURE(ReachMenu());
  ASSERT_NO_FATAL_FAILURE(PointInMenu(7, 12, kPointerOnBlue));
  run_->Press(kLeft);
  ASSERT_TRUE(run_->WaitForEnd());
  run_->Release(kLeft);
  ASSERT_NO_FATAL_FAILURE(ExpectShellGetsTheTerminalBack());
  // After the shell's echo every byte of the program has been shown.
  const Screen screen = run_->Capture();
  EXPECT_EQ(screen.Attr(7, 12), e2e::kWhiteOnBlack) << screen.Dump();
}

// The same after the end by Esc at the return bar.
TEST_P(RealTerminal, NoInvertedCellStaysInTheShellAfterEsc) {
  ASSERT_NO_FATAL_FAILURE(ReachMenu());
  ASSERT_NO_FATAL_FAILURE(PointInMenu(4, 12, kPointerOnBlue));
  run_->Press(kLeft);
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) { return screen.Text(24, 12, 56) == e2e::kReturnBar; },
      "the return bar"));
  run_->Release(kLeft);
  run_->Key("Escape");
  ASSERT_NO_FATAL_FAILURE(ExpectShellGetsTheTerminalBack());
  const Screen screen = run_->Capture();
  EXPECT_EQ(screen.Attr(4, 12), e2e::kWhiteOnBlack) << screen.Dump();
}

// rxvt-unicode names the released left button in motion reports
// (ESC [ < 32 ; ...): that motion is no press.
TEST_P(RealTerminal, MotionAfterAClickChoosesNothing) {
  ASSERT_NO_FATAL_FAILURE(ReachMenu());
  ASSERT_NO_FATAL_FAILURE(PointInMenu(12, 40, kPointerOnBlack));
  run_->Press(kLeft);  // outside the entries: nothing is chosen
  run_->Release(kLeft);
  run_->MoveTo(4, 12);
  // The pointer at a second cell shows that the motion over the entry was
  // taken, and chose nothing.
  ASSERT_NO_FATAL_FAILURE(PointInMenu(12, 60, kPointerOnBlack));
  ASSERT_NO_FATAL_FAILURE(EndWithBeenden(1));
}

// In rxvt-unicode motion after the click that opened the test screen names
// the released left button: the screen still shows it as up.
TEST_P(RealTerminal, TheTestScreenShowsAReleasedButtonAsUp) {
  ASSERT_NO_FATAL_FAILURE(ReachMenu());
  ASSERT_NO_FATAL_FAILURE(PointInMenu(6, 10, kPointerOnBlue));
  run_->Press(kLeft);
  run_->Release(kLeft);
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) {
        return screen.Row(5) == e2e::kTestHeading && ShowsButtons(screen, 0, 0);
      },
      "the test screen with the buttons up"));
  run_->MoveTo(15, 60);
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) {
        return ShowsPosition(screen, 472, 112) && ShowsButtons(screen, 0, 0);
      },
      "the buttons up at (472, 112)"));
  run_->Key("x");
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) { return screen.Text(24, 12, 56) == e2e::kReturnBar; },
      "the return bar"));
  run_->Key("Escape");
  ASSERT_NO_FATAL_FAILURE(ExpectShellGetsTheTerminalBack());
}

// The program twice in one terminal, as a user starts it again.
class RealTerminalTwoRuns : public RealTerminal {
 protected:
  int Runs() const override { return 2; }
};

// A run that ends on the press of "Beenden" leaves the release to a terminal
// with reporting off; xterm then names the left button in the next run's
// motion reports (as rxvt-unicode always does): that motion is no press.
TEST_P(RealTerminalTwoRuns, MotionInTheNextRunChoosesNothing) {
  ASSERT_NO_FATAL_FAILURE(ReachMenu());
  ASSERT_NO_FATAL_FAILURE(PointInMenu(7, 12, kPointerOnBlue));
  run_->Press(kLeft);
  ASSERT_TRUE(run_->WaitForEnd(1));
  run_->Release(kLeft);
  ASSERT_NO_FATAL_FAILURE(ExpectShellGetsTheTerminalBack(1));

  ASSERT_NO_FATAL_FAILURE(ReachMenu());
  run_->MoveTo(4, 12);
  ASSERT_NO_FATAL_FAILURE(PointInMenu(12, 60, kPointerOnBlack));
  ASSERT_NO_FATAL_FAILURE(EndWithBeenden(2));
}

std::string TerminalName(const ::testing::TestParamInfo<TerminalKind>& param_info) {
  return param_info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminal, ::testing::Values(Xterm(), Urxvt()),
                         TerminalName);
// Also xterm left in 8-bit controls: its answer (C2h 9Bh for ESC [) is no
// key, and none of it reaches the shell.
INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalTwoRuns,
                         ::testing::Values(Xterm(), Urxvt(), In8BitControls(Xterm())),
                         TerminalName);

// An 8-bit terminal under LANG=C, the locale's C counting as UTF-8: the
// answer to the start's probe gives Latin-1, so "gewählt" shows right and
// every cell stays one byte wide (no row one cell off, no stray cells).
class EightBitTerminal : public RealTerminal {};

TEST_P(EightBitTerminal, ShowsGewaehltInLatin1WithNoStrayCells) {
  ASSERT_NO_FATAL_FAILURE(ReachMenu());
  ASSERT_NO_FATAL_FAILURE(PointInMenu(4, 12, kPointerOnBlue));
  run_->Press(kLeft);
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) {
        return screen.AllText() ==
               e2e::ScreenText({{1, " Du hast Schlafen gewählt"}, {24, e2e::ReturnBarRow()}});
      },
      "the answer and the return bar, nothing else"));
  run_->Release(kLeft);
  run_->Key("x");
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) { return screen.AllText() == e2e::MenuScreenText(); },
      "the menu again, nothing else"));
  run_->Press(kLeft);
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) {
        return screen.AllText() ==
               e2e::ScreenText({{1, " Du hast Schlafen gewählt"}, {24, e2e::ReturnBarRow()}});
      },
      "the answer once more, nothing else"));
  run_->Release(kLeft);
  run_->Key("Escape");
  ASSERT_NO_FATAL_FAILURE(ExpectShellGetsTheTerminalBack());
  const std::string output = run_->Output();
  EXPECT_NE(output.find("gew\xE4hlt"), std::string::npos) << "Latin-1 sent";
  EXPECT_EQ(output.find("gew\xC3\xA4hlt"), std::string::npos) << "no UTF-8 sent";
}

// Also in 8-bit controls: the answer begins with 9Bh.
INSTANTIATE_TEST_SUITE_P(Terminals, EightBitTerminal,
                         ::testing::Values(Xterm8Bit(), Urxvt8Bit(), In8BitControls(Xterm8Bit())),
                         TerminalName);

}  // namespace
}  // namespace real_terminal
