/*
 * Drives a VtTerminal over a MemoryPort so that tests can start it, let it idle and end it.
 */
#include "tests/support/memory_terminal.h"

#include <string>
#include <vector>

namespace test_support {
namespace {

MemoryPort& Prepared(MemoryPort& port, const std::function<void(MemoryPort&)>& prepare) {
  if (prepare) prepare(port);
  return port;
}

}  // namespace

// `port` and `input` are declared before `terminal`, so both exist when `prepare` runs and the
// terminal is built.
MemoryTerminal::MemoryTerminal(const std::function<void(MemoryPort&)>& prepare)
    : terminal(Prepared(port, prepare), input) {}

void MemoryTerminal::Start() {
  terminal.ShowScreen(&grid, &version);
  terminal.Start();
}

void MemoryTerminal::LookIdle() {
  terminal.Look(terminal::Terminal::LookFor::kKey, [] { return true; });
}

int MemoryTerminal::End(std::string_view unread_keys) {
  std::vector<terminal::KeyEvent> keys;
  if (!unread_keys.empty()) keys.push_back({"", std::string(unread_keys)});
  try {
    // Finish ends through the port's Exit, whose exception carries the status.
    terminal.Finish(1, 1, keys, 0);
  } catch (const ProgramEnded& ended) {
    return ended.status;
  }
}

}  // namespace test_support
