/*
 * Runs a program against an in-memory port and turns the exceptions that can stop it into an
 * outcome that a test can check. Connect must come before Call for code that needs the terminal,
 * and Run does both in that order. The screen readers take their cells from the shared
 * console::text_screen, so they show what the latest run left there.
 */
#include "tests/support/program_run.h"

#include "app/mausmenu.h"
#include "app/terminal_wiring.h"
#include "console/text_screen.h"
#include "tests/support/color_runs.h"

namespace test_support {

void ProgramRun::Connect() {
  terminal_ = std::make_unique<terminal::vt::VtTerminal>(port, input_);
  app::ConnectProgram(*terminal_);
  if (driver) {
    mouse::SetMouseDriver(driver);
    mouse::BuildMouseRoutine();  // the driver is reached only through the built routine
  }
  terminal_->Start();
}

void ProgramRun::Run() {
  Connect();
  Call([] { app::StartUp(); });
}

// A normal return leaves outcome and status as they were, so values from an earlier call stay.
// Exceptions other than these three pass on to the caller.
bool ProgramRun::Call(const std::function<void()>& procedure) {
  try {
    procedure();
    return true;
  } catch (const ProgramEnded& ended) {
    outcome = Outcome::kEnded;
    status = ended.status;
  } catch (const ScriptExhausted&) {
    outcome = Outcome::kScriptExhausted;
  } catch (const ProgramSpins&) {
    outcome = Outcome::kSpins;
  }
  return false;
}

std::string ProgramRun::Row(int row) {
  std::string text;
  for (int column = 1; column <= terminal::kColumns; ++column) {
    text += static_cast<char>(
        console::text_screen.cells[static_cast<std::size_t>(terminal::CellIndex(row, column))].ch);
  }
  return text;
}

std::string ProgramRun::Colors(int row) {
  std::vector<std::string> cells;
  for (int column = 1; column <= terminal::kColumns; ++column) {
    const terminal::Cell& cell =
        console::text_screen.cells[static_cast<std::size_t>(terminal::CellIndex(row, column))];
    cells.push_back(AttributeText(cell.fg, cell.bg));
  }
  return Runs(cells);
}

int ProgramRun::Attribute(int row, int column) {
  const terminal::Cell& cell =
      console::text_screen.cells[static_cast<std::size_t>(terminal::CellIndex(row, column))];
  return cell.bg * 16 + cell.fg;
}

bool ProgramRun::Blank(int first, int last) {
  for (int row = first; row <= last; ++row) {
    // A cell holding 00h is not blank here, since the row is compared with 20h characters.
    if (Row(row) != std::string(terminal::kColumns, ' ')) return false;
  }
  return true;
}

void ConfirmMouse(MemoryPort& port) { port.Type("k"); }

}  // namespace test_support

namespace test_support {

mouse::MouseDriver ScriptedMouse::Driver() {
  // The lambda keeps a pointer to this object, which must therefore stay in place while the driver
  // is in use.
  return [this](std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
    if (ax == 0) {
      ax = -1;
      bx = 2;
    } else if (ax == 3) {
      if (reads == answers.size()) throw ScriptExhausted{};
      const Answer& answer = answers[reads++];
      bx = answer.bx;
      cx = answer.cx;
      dx = answer.dx;
    }
  };
}

}  // namespace test_support
