// mausmenu: the mouse menu on the terminal it is started in.
#include "app/mausmenu.h"
#include "app/terminal_wiring.h"
#include "console/failure.h"
#include "terminal/posix_port.h"

int main() {
  terminal::PosixPort port;
  app::ProgramInput input;
  terminal::Terminal terminal(port, input);
  app::ConnectProgram(terminal);
  // From here on the failure report has a terminal to be shown on.
  console::InstallMemoryFailureHandlers();
  terminal.Start();
  app::StartUp();
}
