/*
 * Hands keys to the keyboard queue and mouse reports to the mouse driver, and ties both to one
 * terminal. The text screen is reset before the terminal is attached, and RunProgram starts the
 * terminal only afterwards.
 */
#include "app/terminal_wiring.h"

#include "app/mausmenu.h"
#include "console/failure.h"
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "mouse/terminal_driver.h"

namespace app {

void ProgramInput::OnKey(const terminal::KeyEvent& key) { console::QueueKey(key); }

void ProgramInput::OnMouse(const terminal::MouseReport& report) { mouse::TakeMouseReport(report); }

void ConnectProgram(terminal::Terminal& terminal) {
  console::ResetTextScreen();
  console::AttachTerminal(terminal);
  mouse::AttachTerminalDriver(terminal);
  mouse::SetMouseDriver(mouse::TerminalMouseDriver);
  mouse::SetRoutineFaultReport(console::ConsoleFailure);
  ResetProgramState();
}

}  // namespace app
