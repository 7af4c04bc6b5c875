// The steps the flows of the program's ends take on tty1 of the test
// machine: the screens they wait for, the states they bring the program
// into, the CD,34 build and the fixture that ends it when left running.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/linux_console/console_vm.h"

namespace linux_console {

constexpr int kMediumRaw = 2;
constexpr int kUnicode = 3;
constexpr std::string_view kPrompt = "tty1$ ";
constexpr std::string_view kInt34Program = "mausmenu34";

using ConsoleEnds = ProgramFlow;

enum class State { kStart, kMenu, kTestScreen, kReturnBar };
constexpr const char* kStateNames[] = {"the start", "the menu", "the test screen",
                                       "the return bar"};

// The row (from 1) is there and reads `text`.
bool RowIs(const ConsoleScreen& screen, int row, std::string_view text);

// The menu on the console's first rows (24 of them at least, the 25th is
// blank), every row further on blank.
bool MenuShown(const ConsoleScreen& screen);

// The shell's prompt right before the cursor, in grey on black.
bool PromptAtCursor(const ConsoleScreen& screen);

// Whether `attr` is one of the pointer's colours over the program's screens
// (black on light grey, black on brown).
bool PointerColours(int attr);

// Every cell's glyph and attribute the same (the cursor, hidden, aside).
bool SameCells(const ConsoleScreen& left, const ConsoleScreen& right);

// The cell's pixels in QEMU's picture of the VGA screen (PPM "P6", 8 bits
// a colour), `rows` x `columns` cells on it; none when it cannot be read.
std::vector<char> CellPixels(const std::string& picture_path, int rows, int columns, int row,
                             int column);

// The cursor shown at the prompt: the VGA cursor blinks, so of a few
// pictures over half a second some show its cell otherwise than others
// (a hidden cursor leaves the cell the same in all).
bool CursorShownAtPrompt(ConsoleVm& vm);

// A click held as a hand holds it: the menu takes the button held over
// an entry, then let go.
void Click(ConsoleVm& vm, int column, int row);

// From the start (the program run) on: a key there, then the menu.
::testing::AssertionResult ReachMenu(ConsoleVm& vm);

// A clean prompt at the top: the screen cleared by the shell.
void ClearShellScreen(ConsoleVm& vm);

// The program ends on a click on "Beenden": status 0, the console the
// shell's again.
void EndWithClick(ConsoleVm& vm, int id);

// From the start (the program run) on into `state`: a key to the menu, a
// click on "Maus testen", a key to the return bar.
::testing::AssertionResult Reach(ConsoleVm& vm, State state);

}  // namespace linux_console
