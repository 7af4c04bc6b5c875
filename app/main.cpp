// mausmenu: the mouse menu on the terminal it is started in.
#include "app/mausmenu.h"
#include "terminal/posix_port.h"
#include "terminal/terminal.h"

int main() {
  terminal::PosixPort port;
  terminal::Terminal terminal(port);
  app::ConnectProgram(terminal);
  terminal.Start();
  app::StartUp();
}
