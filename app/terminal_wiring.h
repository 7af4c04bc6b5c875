// Where the program meets the terminal, and the only file of the program's
// flow that knows it: the listener for the terminal's input, and the wiring
// of the text console and the mouse driver to a terminal.
#pragma once

#include "terminal/input_sink.h"
#include "terminal/terminal.h"

namespace app {

// The program's listener: keys go into the keyboard queue, mouse reports to
// the mouse driver that answers from them.
class ProgramInput final : public terminal::InputSink {
 public:
  void OnKey(const terminal::KeyEvent& key) override;
  void OnMouse(const terminal::MouseReport& report) override;
};

// Wires the text console and the mouse driver to `terminal` (built with a
// ProgramInput) and puts every part of the program back into its state at
// program start.
void ConnectProgram(terminal::Terminal& terminal);

}  // namespace app
