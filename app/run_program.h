// The whole program on a terminal's port, as main() and the test programs
// start it.
#pragma once

namespace terminal {
class Port;
}

namespace app {

// The whole program on `port`: wired, the memory failure report installed
// (from then on it has a terminal to be shown on), then `before_start` (the
// test programs' hooks; may be null), the terminal started and the
// program's flow run.  Does not return: the program ends through its end.
[[noreturn]] void RunProgram(terminal::Port& port, void (*before_start)() = nullptr);

}  // namespace app
