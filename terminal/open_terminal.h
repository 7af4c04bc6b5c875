// The one place that chooses the back end: the only file of the program
// that names them.  Built for Windows, the Windows console (or, with no
// console, the VT back end with no terminal, its screen on standard output);
// everywhere else the VT back end.
#pragma once

#include <memory>

#include "terminal/input_sink.h"
#include "terminal/terminal.h"

namespace terminal {

namespace vt {
class VtPort;
}
namespace windows {
class ConsolePort;
}

// The terminal the program runs on, with its system port, handing decoded
// input to `sink` for as long as it lives.
std::unique_ptr<Terminal> OpenTerminal(InputSink& sink);

// The choice on the ports it is made between (tests give in-memory ones):
// the VT back end on `tty`; the Windows console back end on `console` when
// it has a console, else the VT back end with no terminal on its process
// part.  The terminal returned owns the port.
std::unique_ptr<Terminal> OpenOnTty(std::unique_ptr<vt::VtPort> tty, InputSink& sink);
std::unique_ptr<Terminal> OpenOnConsole(std::unique_ptr<windows::ConsolePort> console,
                                        InputSink& sink);

}  // namespace terminal
