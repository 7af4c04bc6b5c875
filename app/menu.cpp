/*
 * Draws the menu, waits for a left click on an entry, shows the answer and then the return bar,
 * and starts over until Esc or the last entry ends the program. MENU drives both the drawing and
 * the answers, while the click test has its own bounds, which must agree with the table's rows and
 * columns.
 */
#include <array>
#include <cmath>
#include <string_view>

#include "app/mausmenu.h"
#include "console/keyboard.h"
#include "console/text_screen.h"

namespace app {
namespace {

using console::PrintEnd;

struct MenuEntry {
  std::int16_t row;
  std::string_view text;    // 17 characters, printed from column 5
  std::string_view answer;  // the message, or empty for the test screen and the end
};

// The texts are code page 437: "\x84" is the a with diaeresis.
// clang-format off
constexpr std::array<MenuEntry, 5> MENU = {{
    {3, "[ Aufraeumen    ]", " Du hast Aufraeumen gew\x84hlt"},
    {4, "[ Schlafen      ]", " Du hast Schlafen gew\x84hlt"},
    {5, "[ Ins Kino gehen]", " Du hast Ins Kino gehen gewaehlt"},
    {6, "[ Maus testen   ]", ""},
    {7, "[ Beenden       ]", ""},
}};
// clang-format on

constexpr std::string_view kClickPrompt = " Klicke auf die gewuenschte Funktion";
constexpr std::string_view kReturnBar = "  Zum Menue [beliebige Tastatur-Taste]    Beenden [Esc] ";
constexpr std::string_view kEsc = "\x1b";

constexpr int kBrightWhite = 15;
constexpr int kBlue = 1;
constexpr int kBlack = 0;

// A logical value: -1 when `holds`, else 0.
std::int16_t Logical(bool holds) { return holds ? std::int16_t{-1} : std::int16_t{0}; }

}  // namespace

void RunMenu() {
  for (;;) {
    DrawMenu();
    chosen_row = WaitForSelection();
    ShowAnswer(chosen_row);
    ShowReturnBar();
    do {
      last_key = console::PollKey();
    } while (last_key.empty());
    if (last_key == kEsc) {
      console::ClearScreen();
      console::EndProgram();
    }
  }
}

void DrawMenu() {
  console::ClearScreen();
  console::SetColors(kBrightWhite, kBlue);
  console::PrintText("", PrintEnd::Newline);
  for (const MenuEntry& entry : MENU) {
    console::Locate(entry.row, 5);
    console::PrintText(entry.text, PrintEnd::Newline);
  }
  // Back to black before the prompt, so that only the entries stand on blue.
  console::SetColors(kBrightWhite, kBlack);
  console::PrintText("", PrintEnd::Newline);
  console::PrintText(kClickPrompt, PrintEnd::Newline);
}

std::int16_t WaitForSelection() {
  for (;;) {
    mouse::ReadMouse(current_mouse.left_button, current_mouse.right_button, current_mouse.pixel_x,
                     current_mouse.pixel_y);
    cell_column = PixelToCell(current_mouse.pixel_x);
    cell_row = PixelToCell(current_mouse.pixel_y);
    // Each Logical is 0 or -1, all bits set, so the & yields left_button unchanged inside the menu
    // and 0 outside. Columns 5 to 21 are the 17 characters of an entry. Pixel (72, 40) is cell
    // (10, 6), so with left_button 1 the result is 1 and row 6 is returned.
    const auto accepted = static_cast<std::int16_t>(
        Logical(cell_column > 4) & Logical(cell_column < 22) & Logical(cell_row > 2) &
        Logical(cell_row < 8) & current_mouse.left_button);
    if (accepted != 0) return cell_row;
  }
}

// Ties go to the even cell: 4 gives 1.5 and so 2, 12 gives 2.5 and also 2, 20 gives 3.5 and so 4.
std::int16_t PixelToCell(std::int16_t p) {
  // Single precision throughout; every intermediate value is exact, and
  // nearbyint rounds half to even in the default rounding mode.
  const float cell = static_cast<float>(p) / 8.0f + 1.0f;
  return static_cast<std::int16_t>(std::nearbyint(cell));
}

void ShowAnswer(std::int16_t row) {
  for (const MenuEntry& entry : MENU) {
    if (entry.row != row) continue;
    console::ClearScreen();
    // Rows 6 and 7 both have an empty answer, so the row number tells them apart.
    if (!entry.answer.empty()) {
      console::PrintText(entry.answer, PrintEnd::Newline);
    } else if (row == 6) {
      RunMouseTest();
    } else {
      console::EndProgram();
    }
    return;
  }
}

void ShowReturnBar() {
  console::Locate(24, 12);
  console::SetColors(kBrightWhite, kBlue);
  console::PrintText(kReturnBar, PrintEnd::Stay);
  // DrawMenu clears the screen before it sets colours, so black must be current again by then.
  console::SetColors(kBrightWhite, kBlack);
}

}  // namespace app
