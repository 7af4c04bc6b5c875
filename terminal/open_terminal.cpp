/*
 * Picks the back end and ties each terminal to the port it runs on in one object. The owning
 * classes inherit their ports first and their terminal second; bases are built in that order and
 * destroyed in reverse, so the port the terminal refers to exists from its constructor to its
 * destructor. Ownership travels by unique_ptr from the Open functions into that first base.
 */
#include "terminal/open_terminal.h"

#include <utility>

#include "terminal/vt/vt_port.h"
#include "terminal/vt/vt_terminal.h"
#include "terminal/windows/console_port.h"
#include "terminal/windows/console_terminal.h"
#ifdef _WIN32
#include "terminal/windows/console_win32.h"
#else
#include "terminal/posix/posix_port.h"
#endif
#ifdef MAUSMENU_LINUX_CONSOLE
#include "terminal/linux_console/console_system_linux.h"
#include "terminal/linux_console/linux_console_terminal.h"
#endif

namespace terminal {
namespace {

// The ports a back end runs on, built before it and ending after it.
template <typename Ports>
struct PortsOf {
  Ports ports;
};

struct TtyPorts {
  std::unique_ptr<vt::VtPort> tty;
};
class OwningVtTerminal final : private PortsOf<TtyPorts>, public vt::VtTerminal {
 public:
  // The terminal is given *ports.tty, not *tty: the parameter is empty once the first base has
  // been built.
  OwningVtTerminal(std::unique_ptr<vt::VtPort> tty, InputSink& sink)
      : PortsOf<TtyPorts>{{std::move(tty)}}, VtTerminal(*ports.tty, sink) {}
};

// The console port's process part, seen as a tty port with no terminal.
struct NoConsolePorts {
  explicit NoConsolePorts(std::unique_ptr<windows::ConsolePort> port)
      : console(std::move(port)), no_terminal(*console) {}
  // Declared before no_terminal because members are built in this order and no_terminal's
  // initializer dereferences console.
  std::unique_ptr<windows::ConsolePort> console;
  vt::NoTerminalPort no_terminal;
};
class NoConsoleVtTerminal final : private PortsOf<NoConsolePorts>, public vt::VtTerminal {
 public:
  // The NoConsolePorts temporary is built in place inside the base, so no_terminal is neither
  // copied nor moved.
  NoConsoleVtTerminal(std::unique_ptr<windows::ConsolePort> console, InputSink& sink)
      : PortsOf<NoConsolePorts>{NoConsolePorts(std::move(console))},
        VtTerminal(ports.no_terminal, sink) {}
};

struct ConsolePorts {
  std::unique_ptr<windows::ConsolePort> console;
};
class OwningConsoleTerminal final : private PortsOf<ConsolePorts>, public windows::ConsoleTerminal {
 public:
  OwningConsoleTerminal(std::unique_ptr<windows::ConsolePort> console, InputSink& sink)
      : PortsOf<ConsolePorts>{{std::move(console)}}, ConsoleTerminal(*ports.console, sink) {}
};

#ifdef MAUSMENU_LINUX_CONSOLE
struct LinuxConsolePorts {
  std::unique_ptr<linux_console::LinuxConsolePort> console;
};
class OwningLinuxConsoleTerminal final : private PortsOf<LinuxConsolePorts>,
                                         public linux_console::LinuxConsoleTerminal {
 public:
  OwningLinuxConsoleTerminal(std::unique_ptr<linux_console::LinuxConsolePort> console,
                             InputSink& sink)
      : PortsOf<LinuxConsolePorts>{{std::move(console)}},
        LinuxConsoleTerminal(*ports.console, sink) {}
};
#endif

}  // namespace

std::unique_ptr<Terminal> OpenOnTty(std::unique_ptr<vt::VtPort> tty, InputSink& sink) {
  return std::make_unique<OwningVtTerminal>(std::move(tty), sink);
}

std::unique_ptr<Terminal> OpenOnConsole(std::unique_ptr<windows::ConsolePort> console,
                                        InputSink& sink) {
  // console must not be null, and it is asked before either return moves it away.
  if (!console->HasConsole())
    return std::make_unique<NoConsoleVtTerminal>(std::move(console), sink);
  return std::make_unique<OwningConsoleTerminal>(std::move(console), sink);
}

std::unique_ptr<Terminal> OpenTerminal(InputSink& sink) {
#ifdef _WIN32
  return OpenOnConsole(std::make_unique<windows::Win32Console>(), sink);
#else
  // One tty port is made and then handed on: to LinuxConsoleSystem on a virtual console, otherwise
  // to the VT back end.
  auto tty = std::make_unique<posix::PosixPort>();
#ifdef MAUSMENU_LINUX_CONSOLE
  // A Linux virtual console, told by its keyboard ioctl, not by TERM.
  if (linux_console::IsLinuxConsole(tty->TerminalFd())) {
    // This branch has to return, since tty is empty after the move and OpenOnTty below would
    // receive a null port.
    return std::make_unique<OwningLinuxConsoleTerminal>(
        std::make_unique<linux_console::LinuxConsoleSystem>(std::move(tty)), sink);
  }
#endif
  return OpenOnTty(std::move(tty), sink);
#endif
}

}  // namespace terminal
