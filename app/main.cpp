// mausmenu: the mouse menu on the terminal it is started in.
#include "app/mausmenu.h"
#include "terminal/posix_port.h"
#include "terminal/terminal.h"

#if MAUSMENU_CRASH_HOOKS
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "mouse/mouse_access.h"
#include "mouse/terminal_driver.h"

namespace {

// Test builds only: with MAUSMENU_TEST_CRASH=segv or =abort the program
// crashes on purpose at the first mouse look that finds the right button
// down (a right click does nothing else anywhere in the program).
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
#endif

int main() {
  terminal::PosixPort port;
  terminal::Terminal terminal(port);
  app::ConnectProgram(terminal);
#if MAUSMENU_CRASH_HOOKS
  InstallCrashHook();
#endif
  terminal.Start();
  app::StartUp();
}
