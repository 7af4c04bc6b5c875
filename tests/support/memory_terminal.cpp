/*
 * Builds a Terminal on a prepared port and drives it directly. Start must come after `prepare` has
 * run, which the constructor ensures by calling it while initialising `terminal`.
 */
#include "tests/support/memory_terminal.h"

namespace test_support {
namespace {

MemoryPort& Prepared(MemoryPort& port, const std::function<void(MemoryPort&)>& prepare) {
  if (prepare) prepare(port);
  return port;
}

}  // namespace

MemoryTerminal::MemoryTerminal(const std::function<void(MemoryPort&)>& prepare)
    : terminal(Prepared(port, prepare), input) {}

void MemoryTerminal::Start() {
  terminal.ShowScreen(&grid, &version);
  terminal.Start();
}

void MemoryTerminal::LookIdle() {
  terminal.Look(terminal::Terminal::LookFor::kKey, [] { return true; });
}

}  // namespace test_support
