// Steps and screens of the program shared by the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/e2e/tmux.h"

namespace e2e {

inline const std::string kMouseFound = " Maus gefunden und initialisiert";
inline const std::string kPressAnyKey = " ... weiter mit beliebiger Taste";
inline const std::string kNoMouse = "Maus nicht gefunden";
inline const std::string kReturnBar = "  Zum Menue [beliebige Tastatur-Taste]    Beenden [Esc] ";
inline const std::string kTestHeading = "Maus-Test ... beenden mit beliebiger Tastatur-Taste";

// The centre cell, where the pointer stands after the start (320, 100).
inline constexpr int kCentreRow = 13;
inline constexpr int kCentreColumn = 41;

// Attributes: background * 16 + foreground.
inline constexpr int kGreyOnBlack = 0x07;
inline constexpr int kWhiteOnBlack = 0x0F;
inline constexpr int kWhiteOnBlue = 0x1F;
inline constexpr int kPointerOnBlack = 0x70;  // (07h or 0Fh AND 77h) XOR 77h
inline constexpr int kPointerOnBlue = 0x60;   // (1Fh AND 77h) XOR 77h

inline std::string StartScreenText() { return ScreenText({{1, kMouseFound}, {2, kPressAnyKey}}); }

inline std::string MenuScreenText() {
  return ScreenText({{3, "    [ Aufraeumen    ]"},
                     {4, "    [ Schlafen      ]"},
                     {5, "    [ Ins Kino gehen]"},
                     {6, "    [ Maus testen   ]"},
                     {7, "    [ Beenden       ]"},
                     {9, " Klicke auf die gewuenschte Funktion"}});
}

// Row 24 as text once the return bar stands over a blank row.
inline std::string ReturnBarRow() {
  std::string row = std::string(11, ' ') + kReturnBar;
  return row.substr(0, row.size() - 1);
}

// Rows 7 and 8 of the test screen: the labels in columns 1 and 29, the
// values behind them as the screen shows them (the sign's place included).
inline std::string ButtonRow(const std::string& left, const std::string& right) {
  std::string row = "  Linke Maustaste: " + left;
  row.resize(28, ' ');
  return row + "Rechte Maustaste: " + right;
}

inline std::string PositionRow(const std::string& x, const std::string& y) {
  std::string row = "  X-Position: " + x;
  row.resize(28, ' ');
  return row + "Y-Position: " + y;
}

inline ::testing::AssertionResult WaitForStartScreen(TmuxProgram& program) {
  return program.WaitUntil(
      [](const Screen& screen) { return screen.AllText() == StartScreenText(); },
      "the two lines that confirm the mouse");
}

inline ::testing::AssertionResult WaitForMenu(TmuxProgram& program) {
  return program.WaitUntil(
      [](const Screen& screen) { return screen.AllText() == MenuScreenText(); }, "the menu");
}

// The menu, with the pointer on the centre cell where the driver puts it.
inline ::testing::AssertionResult WaitForMenuWithPointer(TmuxProgram& program, const char* what) {
  return program.WaitUntil(
      [](const Screen& screen) {
        return screen.AllText() == MenuScreenText() &&
               screen.Attr(kCentreRow, kCentreColumn) == kPointerOnBlack;
      },
      what);
}

// From the start to the first menu: the confirming key "x".
inline ::testing::AssertionResult ReachMenu(TmuxProgram& program) {
  if (auto shown = WaitForStartScreen(program); !shown) return shown;
  program.SendKeys({"x"});
  return WaitForMenuWithPointer(program, "the menu with the pointer at the centre cell");
}

// The mouse modes as tmux sees them: standard (1000), button (1002), any
// motion (1003), SGR (1006), each "1" while on.  tmux keeps only the last of
// the first three, so reporting as the program switches it on reads "0011".
inline constexpr std::string_view kReportingOn = "0011";
inline constexpr std::string_view kReportingOff = "0000";
inline std::string MouseModes(const TmuxProgram& program) {
  return program.Query(
      "#{mouse_standard_flag}#{mouse_button_flag}#{mouse_any_flag}#{mouse_sgr_flag}");
}

// Settings as before, mouse reporting off, cursor shown, and no mouse report
// left for the shell.
inline void ExpectHandedBack(const TmuxProgram& program) {
  EXPECT_FALSE(program.SettingsBefore().empty());
  EXPECT_EQ(program.SettingsAfter(), program.SettingsBefore()) << "stty -g after vs. before";
  EXPECT_FALSE(program.FlagsBefore().empty());
  EXPECT_EQ(program.FlagsAfter(), program.FlagsBefore())
      << "the shell's file flags (O_NONBLOCK is 04000)";
  EXPECT_EQ(MouseModes(program), kReportingOff) << "standard, button, any motion, SGR";
  EXPECT_EQ(program.QueryNumber("#{cursor_flag}"), 1) << "cursor shown";
  const std::string leftover = program.Leftover();
  EXPECT_EQ(leftover.find("\x1b[<"), std::string::npos) << Escaped(leftover);
  EXPECT_EQ(leftover.find("\x1b[M"), std::string::npos) << Escaped(leftover);
}

// The program goes on as before: a click answers with the bar, Esc ends it
// with status 0 and the terminal handed back.
inline void GoesOnToTheEnd(TmuxProgram& program) {
  program.SendBytes(SgrPress(Button::kLeft, 5, 3));
  ASSERT_TRUE(program.WaitForText(24, 12, kReturnBar));
  program.SendKeys({"Escape"});
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  ExpectHandedBack(program);
}

// Cells whose background is not black.
inline int CellsOffBlack(const Screen& screen) {
  int count = 0;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) count += screen.Background(row, column) != 0;
  }
  return count;
}

}  // namespace e2e
