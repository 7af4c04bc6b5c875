// mausmenu: the mouse menu on the terminal it is started in.
#include "app/terminal_wiring.h"
#include "terminal/posix/posix_port.h"

int main() {
  terminal::PosixPort port;
  app::RunProgram(port);
}
