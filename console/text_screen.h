// The PC colour text screen: 80 columns x 25 rows, a cursor, one colour pair.
// The model knows no escape sequences; the terminal presents it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/cell_grid.h"

namespace console {

// How a printed item ends.
enum class PrintEnd { Newline, Stay, NextZone };

// The screen's state, kept in one place.  Positions are 1-based; after an
// item that ends in column 80 the column is 81 (wrap pending).
struct TextScreen {
  terminal::CellGrid cells{};
  int row = 1;
  int column = 1;
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  // Grows whenever a cell takes a value it did not hold before.
  std::uint64_t version = 0;
};

extern TextScreen text_screen;

// Back to the state at program start: blanks in 7 on 0, cursor on 1,1.
void ResetTextScreen();

// All 25 rows blank in the current colours; cursor to row 1, column 1.
void ClearScreen();
// Colours for later writing and blanking: fg 0-31 (16-31 blinking), bg 0-15.
void SetColors(int fg, int bg);
// Cursor to row 1-25, column 1-80; writes nothing.
void Locate(int row, int column);
// Writes the text's bytes from the cursor in the current colours, then ends
// the item as `end` says.
void PrintText(std::string_view text, PrintEnd end);
// Prints a sign position (blank or "-"), the decimal digits and one blank.
void PrintNumber(std::int16_t value, PrintEnd end);

// The console failure report for an argument off the screen or out of the
// colour range ("Unzulaessiger Funktionsaufruf in Locate(26, 1)"), or none
// when the arguments are allowed.  Locate and SetColors end the program
// through ConsoleFailure with it.
std::optional<std::string> LocateFault(int row, int column);
std::optional<std::string> SetColorsFault(int fg, int bg);

// The text PrintNumber prints for `value`: " 0 ", "-1 ", " 632 ".
// Fills `buffer` from its end and returns the text within it; allocates nothing.
std::string_view NumberText(std::int16_t value, char (&buffer)[8]);

}  // namespace console
