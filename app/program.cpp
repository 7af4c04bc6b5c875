/*
 * Holds the state that the menu, the start-up and the test screen share, and sets it back to its
 * start values on connecting, so a later run in the same process inherits no old click or key.
 */
#include "app/mausmenu.h"

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "mouse/terminal_driver.h"

namespace app {

std::int16_t has_mouse = 0;
mouse::MouseState current_mouse;
std::int16_t cell_column = 0;
std::int16_t cell_row = 0;
std::int16_t chosen_row = 0;
std::string last_key;

void ConnectProgram(terminal::Terminal& terminal) {
  console::ResetTextScreen();
  console::AttachTerminal(terminal);
  mouse::AttachTerminalDriver(terminal);
  mouse::SetMouseDriver(mouse::TerminalMouseDriver);
  mouse::SetRoutineFaultReport(console::ConsoleFailure);
  has_mouse = 0;
  current_mouse = {};
  cell_column = cell_row = chosen_row = 0;
  last_key.clear();
}

}  // namespace app
