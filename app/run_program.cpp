// The program on a terminal, from the wiring to its end.
#include "app/run_program.h"

#include "app/mausmenu.h"
#include "app/terminal_wiring.h"
#include "console/failure.h"

namespace app {

void RunProgram(const TerminalOpener& open, void (*before_start)()) {
  ProgramInput input;
  const std::unique_ptr<terminal::Terminal> terminal = open(input);
  ConnectProgram(*terminal);
  console::InstallMemoryFailureHandlers();
  if (before_start != nullptr) before_start();
  terminal->Start();
  StartUp();
}

}  // namespace app
