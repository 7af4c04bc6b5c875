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
  OwningVtTerminal(std::unique_ptr<vt::VtPort> tty, InputSink& sink)
      : PortsOf<TtyPorts>{{std::move(tty)}}, VtTerminal(*ports.tty, sink) {}
};

// The console port's process part, seen as a tty port with no terminal.
struct NoConsolePorts {
  explicit NoConsolePorts(std::unique_ptr<windows::ConsolePort> port)
      : console(std::move(port)), no_terminal(*console) {}
  std::unique_ptr<windows::ConsolePort> console;
  vt::NoTerminalPort no_terminal;
};
class NoConsoleVtTerminal final : private PortsOf<NoConsolePorts>, public vt::VtTerminal {
 public:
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

}  // namespace

std::unique_ptr<Terminal> OpenOnTty(std::unique_ptr<vt::VtPort> tty, InputSink& sink) {
  return std::make_unique<OwningVtTerminal>(std::move(tty), sink);
}

std::unique_ptr<Terminal> OpenOnConsole(std::unique_ptr<windows::ConsolePort> console,
                                        InputSink& sink) {
  if (!console->HasConsole())
    return std::make_unique<NoConsoleVtTerminal>(std::move(console), sink);
  return std::make_unique<OwningConsoleTerminal>(std::move(console), sink);
}

std::unique_ptr<Terminal> OpenTerminal(InputSink& sink) {
#ifdef _WIN32
  return OpenOnConsole(std::make_unique<windows::Win32Console>(), sink);
#else
  return OpenOnTty(std::make_unique<posix::PosixPort>(), sink);
#endif
}

}  // namespace terminal
