// The whole program on a terminal, as main() and the test programs start it.
#pragma once

#include <functional>
#include <memory>

namespace terminal {
class InputSink;
class Terminal;
}  // namespace terminal

namespace app {

// Opens the terminal the program runs on, handing its input to the sink.
using TerminalOpener =
    std::function<std::unique_ptr<terminal::Terminal>(terminal::InputSink& sink)>;

// The whole program on the terminal `open` gives: wired, the memory failure
// report installed (from then on it has a terminal to be shown on), then
// `before_start` (the test programs' hooks; may be null), the terminal
// started and the program's flow run.  Does not return: the program ends
// through its end.
[[noreturn]] void RunProgram(const TerminalOpener& open, void (*before_start)() = nullptr);

}  // namespace app
