// Each back end over its in-memory port, driven by what a user does and
// read back as what the user sees: the set-up of the tests that hold every
// back end to the same promises (tests/terminal/terminal_contract_test.cpp)
// and run the program's flows on each (tests/app/).
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/input_sink.h"
#include "terminal/terminal.h"

namespace test_support {

class BackEndDouble {
 public:
  virtual ~BackEndDouble() = default;

  // Set up before Open.
  virtual void SetWindow(int columns, int rows) = 0;
  virtual void SetNoMouse() = 0;
  // Standard input is redirected and holds `bytes`, then its end.
  virtual void RedirectInput(const std::string& bytes) = 0;

  // Input, one step each, released as the program waits.
  virtual void TypeKey(char key) = 0;  // a printable ASCII key
  // The pointer to cell (column, row), the left button held or not.
  virtual void Mouse(int column, int row, bool left_held) = 0;
  // A key that has arrived and is never read.
  virtual void KeyNeverRead(char key) = 0;

  // The back end on its port, its input going to `sink`.
  virtual std::unique_ptr<terminal::Terminal> Open(terminal::InputSink& sink) = 0;

  enum class Outcome { kReturned, kEnded, kScriptExhausted };
  // Runs `procedure` until it returns, the program ends (its status in
  // `status`) or it waits with no input left.
  virtual Outcome Call(const std::function<void()>& procedure, int& status) = 0;

  // What the user sees: `count` characters of a row from column 1 (ASCII;
  // anything else as '?'), a cell's colours as a PC attribute.
  virtual std::string ShownText(int row, int count) = 0;
  virtual int ShownAttribute(int row, int column) = 0;
  // The keys handed back at the end, oldest first, as their characters.
  virtual std::string HandedBack() = 0;
};

// A back end by name, and how to make a fresh double of it.
struct BackEndMaker {
  std::string name;
  std::function<std::unique_ptr<BackEndDouble>()> make;
  std::unique_ptr<BackEndDouble> operator()() const { return make(); }
};
// Printed as its name where a parameterised test fails.
inline void PrintTo(const BackEndMaker& maker, std::ostream* out) { *out << maker.name; }
std::vector<BackEndMaker> EveryBackEnd();
std::unique_ptr<BackEndDouble> VtBackEnd();
std::unique_ptr<BackEndDouble> WindowsConsoleBackEnd();

}  // namespace test_support
