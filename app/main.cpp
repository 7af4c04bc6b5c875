// mausmenu: the mouse menu on the terminal it is started in; built for
// Windows, on the console it is started in.
#include "app/terminal_wiring.h"
#ifdef _WIN32
#include "terminal/windows/console_win32.h"
using SystemPort = terminal::windows::Win32Console;
#else
#include "terminal/posix/posix_port.h"
using SystemPort = terminal::PosixPort;
#endif

int main() {
  SystemPort port;
  app::RunProgram(port);
}
