// The program once more, for the end-to-end tests of the crash handlers and
// of exhausted memory: with MAUSMENU_TEST_CRASH=segv or =abort it crashes on
// purpose at the first mouse look that finds the right button down (a right
// click does nothing else anywhere in the program); with =memory it
// allocates there until memory runs out, with =bad_alloc it asks for an
// impossible array, which throws past the new-handler.  Otherwise it is the
// program itself.
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "app/mausmenu.h"
#include "app/run_program.h"
#include "mouse/mouse_access.h"
#include "mouse/terminal_driver.h"
#include "terminal/open_terminal.h"

namespace {

// Kept where the compiler cannot tell the allocations are unused.
char* volatile last_block = nullptr;
int* volatile last_array = nullptr;
// Elements of 4 bytes: their size overflows, so new throws at once.
volatile std::size_t impossible_count = ~std::size_t{0} / 2;

[[noreturn]] void Crash(std::string_view how) {
  if (how == "segv") std::raise(SIGSEGV);
  if (how == "memory") {
    for (;;) last_block = new char[1 << 20];
  }
  if (how == "bad_alloc") last_array = new int[impossible_count];
  std::abort();
}

void InstallCrashHook() {
  const char* how = std::getenv("MAUSMENU_TEST_CRASH");
  if (how == nullptr) return;
  mouse::SetMouseDriver(
      [how](std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
        const std::int16_t function = ax;
        mouse::TerminalMouseDriver(ax, bx, cx, dx);
        if (function != 3 || (bx & 2) == 0) return;
        Crash(how);
      });
}

}  // namespace

int main() { app::RunProgram(terminal::OpenTerminal, InstallCrashHook); }
