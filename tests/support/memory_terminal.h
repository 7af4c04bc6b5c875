// The VT back end over the in-memory port, showing a grid of its own, its input
// kept by a RecordingSink: the set-up of the tests of the Terminal itself,
// without the rest of the program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "terminal/cell_grid.h"
#include "terminal/vt/vt_terminal.h"
#include "tests/support/memory_port.h"
#include "tests/support/recording_sink.h"

namespace test_support {

struct MemoryTerminal {
  // `prepare` (may be empty) sets the port up before the terminal is built
  // on it.
  explicit MemoryTerminal(const std::function<void(MemoryPort&)>& prepare = {});

  // Shows `grid` and starts the terminal, as the program does.
  void Start();
  // A look for a key with nothing new to take: once nothing has changed
  // either, it waits for input (and the port's script goes on).
  void LookIdle();
  // The end (Terminal::Finish) with `unread_keys` still queued; the status
  // it ended with.
  int End(std::string_view unread_keys = {});

  MemoryPort port;
  RecordingSink input;
  terminal::vt::VtTerminal terminal;
  terminal::CellGrid grid{};
  std::uint64_t version = 0;
};

// MemoryTerminal as the base of a GoogleTest fixture; the fixture calls
// Start() in its SetUp, or its tests do once the port is set up.
class MemoryTerminalTest : public ::testing::Test, public MemoryTerminal {};

}  // namespace test_support
