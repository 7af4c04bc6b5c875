// The program once more, for the end-to-end tests of the crash handlers:
// with MAUSMENU_TEST_CRASH=segv or =abort it crashes on purpose at the first
// mouse look that finds the right button down (a right click does nothing
// else anywhere in the program).  Otherwise it is the program itself.
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "app/mausmenu.h"
#include "app/terminal_wiring.h"
#include "console/failure.h"
#include "mouse/mouse_access.h"
#include "mouse/terminal_driver.h"
#include "terminal/posix_port.h"

namespace {

void InstallCrashHook() {
  const char* how = std::getenv("MAUSMENU_TEST_CRASH");
  if (how == nullptr) return;
  const bool segv = std::string_view(how) == "segv";
  mouse::SetMouseDriver([segv](std::int16_t& ax, std::int16_t& bx, std::int16_t& cx,
                               std::int16_t& dx) {
    const std::int16_t function = ax;
    mouse::TerminalMouseDriver(ax, bx, cx, dx);
    if (function != 3 || (bx & 2) == 0) return;
    if (segv) std::raise(SIGSEGV);
    std::abort();
  });
}

}  // namespace

int main() {
  terminal::PosixPort port;
  app::ProgramInput input;
  terminal::Terminal terminal(port, input);
  app::ConnectProgram(terminal);
  // From here on the failure report has a terminal to be shown on.
  console::InstallMemoryFailureHandlers();
  InstallCrashHook();
  terminal.Start();
  app::StartUp();
}
