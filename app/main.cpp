// mausmenu: the mouse menu on the terminal it is started in.
#include "app/run_program.h"
#include "terminal/posix/posix_port.h"

int main() {
  terminal::PosixPort port;
  app::RunProgram(port);
}
