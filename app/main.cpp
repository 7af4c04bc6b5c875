// mausmenu: the mouse menu on the terminal it is started in.
#include "app/terminal_wiring.h"
#include "console/failure.h"
#include "terminal/posix/posix_port.h"

int main() {
  console::InstallStartMemoryFailure();
  terminal::PosixPort port;
  app::RunProgram(port);
}
