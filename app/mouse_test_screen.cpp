/*
 * Reads the mouse and prints its buttons and raw pixel coordinates in a loop until a key arrives.
 * The screen is not cleared here: ShowAnswer does that first, and each pass prints over the one
 * before.
 */
#include <string_view>

#include "app/mausmenu.h"
#include "console/keyboard.h"
#include "console/text_screen.h"

namespace app {
namespace {

using console::PrintEnd;

constexpr std::string_view kHeading = "Maus-Test ... beenden mit beliebiger Tastatur-Taste";
constexpr std::string_view kLeftLabel = "  Linke Maustaste: ";
constexpr std::string_view kRightLabel = "Rechte Maustaste: ";
constexpr std::string_view kXLabel = "  X-Position: ";
constexpr std::string_view kYLabel = "Y-Position: ";

}  // namespace

void RunMouseTest() {
  for (;;) {
    mouse::ReadMouse(current_mouse.left_button, current_mouse.right_button, current_mouse.pixel_x,
                     current_mouse.pixel_y);
    console::Locate(5, 1);
    console::PrintText(kHeading, PrintEnd::Newline);
    console::PrintText("", PrintEnd::Newline);
    console::PrintText(kLeftLabel, PrintEnd::Stay);
    console::PrintNumber(current_mouse.left_button, PrintEnd::NextZone);
    console::PrintText(kRightLabel, PrintEnd::Stay);
    console::PrintNumber(current_mouse.right_button, PrintEnd::Newline);
    console::PrintText(kXLabel, PrintEnd::Stay);
    // NextZone lines up the second column: the X label takes 14 characters, so its number starts
    // at column 15, and the Y label starts at column 29.
    console::PrintNumber(current_mouse.pixel_x, PrintEnd::NextZone);
    console::PrintText(kYLabel, PrintEnd::Stay);
    console::PrintNumber(current_mouse.pixel_y, PrintEnd::Newline);
    // Polled after printing, so even a key already waiting leaves one full picture.
    if (!console::PollKey().empty()) return;
  }
}

}  // namespace app
