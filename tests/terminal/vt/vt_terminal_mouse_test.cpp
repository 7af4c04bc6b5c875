// Whether the VT back end has a mouse: a terminal, and a TERM that reports.
#include <gtest/gtest.h>

#include <optional>

#include "terminal/vt/vt_terminal.h"
#include "tests/support/memory_port.h"
#include "tests/support/memory_terminal.h"

namespace {

using test_support::MemoryPort;
using test_support::MemoryTerminal;

TEST(VtTerminalMouse, NeedsATerminalAndAUsableTerm) {
  struct Case {
    bool has_terminal;
    std::optional<const char*> term;
    int buttons;
  };
  // clang-format off
  const Case cases[] = {
      {true, std::nullopt, 0},  {true, "", 0},        {true, "dumb", 0},
      {true, "linux", 0},       {true, "xterm-256color", 2}, {true, "screen", 2},
      {false, "xterm-256color", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    MemoryTerminal t([&c](MemoryPort& port) {
      port.has_terminal = c.has_terminal;
      port.env.erase("TERM");
      if (c.term) port.env["TERM"] = *c.term;
    });
    EXPECT_EQ(t.terminal.MouseButtons(), c.buttons)
        << "terminal " << c.has_terminal << ", TERM " << (c.term ? *c.term : "unset");
  }
}

}  // namespace
