/*
 * Prepares the mouse routine, resets the mouse and then either ends the program after a key press
 * or goes on to the menu.
 */
#include <string_view>

#include "app/mausmenu.h"
#include "console/keyboard.h"
#include "console/text_screen.h"

namespace app {
namespace {

constexpr std::string_view kNoMouse = "Maus nicht gefunden";
constexpr std::string_view kMouseFound = " Maus gefunden und initialisiert";
constexpr std::string_view kPressAnyKey = " ... weiter mit beliebiger Taste";

[[noreturn]] void EndWithoutMouse() {
  console::PrintText(kNoMouse, console::PrintEnd::Newline);
  console::WaitKeyPress();
  console::EndProgram();
}

}  // namespace

void StartUp() {
  mouse::BuildMouseRoutine();
  console::ClearScreen();
  has_mouse = mouse::ResetMouse();
  // Does not return, so everything below can rely on a mouse being there.
  if (has_mouse == 0) EndWithoutMouse();
  console::PrintText(kMouseFound, console::PrintEnd::Newline);
  console::PrintText(kPressAnyKey, console::PrintEnd::Newline);
  while (console::PollKey().empty()) {
  }
  // The pointer is shown only once the key has been taken.
  mouse::ShowPointer();
  RunMenu();
}

}  // namespace app
