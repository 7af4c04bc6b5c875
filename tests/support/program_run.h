// Runs the whole program on the in-memory terminal and shows what it left.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/terminal_wiring.h"
#include "mouse/mouse_access.h"
#include "terminal/terminal.h"
#include "terminal/vt/vt_terminal.h"
#include "tests/support/memory_port.h"
#include "tests/support/mouse_reports.h"

namespace test_support {

class ProgramRun {
 public:
  enum class Outcome { kNotRun, kEnded, kScriptExhausted, kSpins };

  MemoryPort port;
  Outcome outcome = Outcome::kNotRun;
  int status = -1;

  // When set, the program reaches this driver instead of the one that
  // answers from the terminal's mouse reports.
  mouse::MouseDriver driver;

  // Wires a fresh program to `port` and starts the terminal.
  void Connect();
  // Runs `procedure` until it returns, the program ends, or it waits with
  // nothing left in the script.  Returns whether it returned.
  bool Call(const std::function<void()>& procedure);
  // Connect, then the whole program from its entry.
  void Run();

  // The characters of one row of the program's screen (1-based).
  static std::string Row(int row);
  // The colours of one row as runs (color_runs.h), e.g. "07x4 1Fx17 07x59".
  static std::string Colors(int row);
  // One cell's attribute as bg * 16 + fg.
  static int Attribute(int row, int column);
  // Whether every row from `first` to `last` is blank.
  static bool Blank(int first, int last);

  terminal::Terminal& Terminal() { return *terminal_; }

 private:
  app::ProgramInput input_;
  std::unique_ptr<terminal::Terminal> terminal_;
};

// Skips the start-up's confirmation: the first step types a key.
void ConfirmMouse(MemoryPort& port);

// A mouse driver that answers function 0 with -1 and function 3 from a list
// of (BX, CX, DX); past the end of the list it throws ScriptExhausted.
struct ScriptedMouse {
  struct Answer {
    std::int16_t bx, cx, dx;
  };
  std::vector<Answer> answers;
  std::size_t reads = 0;
  mouse::MouseDriver Driver();
};

}  // namespace test_support
