// The program on a terminal, from the wiring to its end.
#include "app/run_program.h"

#include "app/mausmenu.h"
#include "app/terminal_wiring.h"
#include "console/failure.h"

namespace app {

void RunProgram(terminal::Port& port, void (*before_start)()) {
  ProgramInput input;
  terminal::Terminal terminal(port, input);
  ConnectProgram(terminal);
  console::InstallMemoryFailureHandlers();
  if (before_start != nullptr) before_start();
  terminal.Start();
  StartUp();
}

}  // namespace app
