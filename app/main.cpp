// mausmenu: the mouse menu on the terminal it is started in (built for
// Windows, on the Windows console it is started in).
#include "app/run_program.h"
#include "console/failure.h"
#include "terminal/open_terminal.h"

int main() {
  console::InstallStartMemoryFailure();
  app::RunProgram(terminal::OpenTerminal);
}
