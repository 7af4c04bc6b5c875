// The seam between the program and the Windows console: the process's Port
// (environment, redirected standard input, standard output when there is
// no console, the clock, the exit) and the console API the program needs,
// in plain values (console_records.h).  The real one is Win32Console
// (console_win32.h); tests use an in-memory console fed with records.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "terminal/port.h"
#include "terminal/windows/console_records.h"

namespace terminal::windows {

// The console window's visible area, in buffer coordinates.
struct ConsoleWindow {
  int left = 0;
  int top = 0;
  int columns = 80;
  int rows = 25;
  bool operator==(const ConsoleWindow&) const = default;
};

// A cell to write as it is at an end the port handles on its own (the
// window closed, a crash): the pointer's cell in its own attribute.
struct EndCell {
  int x = 0;
  int y = 0;
  ConsoleCell cell;
  bool operator==(const EndCell&) const = default;
};

// Every console function has a neutral body, as the Port's have.
class ConsolePort : public Port {
 public:
  // Whether there is a console (CONIN$ and CONOUT$).
  virtual bool HasConsole() const { return false; }

  // The input mode for the run (mouse and window records, no line input,
  // no echo, no processed Ctrl+C, QuickEdit off), the cursor hidden and the
  // VGA palette where the console takes it.  What it found is kept for
  // RestoreConsole and for the ends the port handles itself.
  virtual void EnterConsoleMode() {}
  // Puts back the modes, the cursor (shown, its own size, at `x`, `y` in
  // buffer coordinates) and the palette found by EnterConsoleMode.
  virtual void RestoreConsole(int /*x*/, int /*y*/) {}

  virtual ConsoleWindow Window() { return {}; }
  virtual int MouseButtons() const { return 0; }

  // Appends every record waiting, without waiting.  False when the console
  // input failed: it is gone.
  virtual bool ReadRecords(std::vector<InputRecord>& /*records*/) { return true; }
  // Blocks, without a time limit, until a record is waiting.
  virtual void WaitForRecords() {}
  // Drops every record waiting.
  virtual void DiscardRecords() {}
  // Appends `records` to the console's input, for whatever reads next.
  virtual void WriteRecords(std::span<const KeyRecord> /*records*/) {}

  // Writes `cells`, row by row, to `area` (buffer coordinates).
  virtual void WriteCells(const CellRect& /*area*/, std::span<const ConsoleCell> /*cells*/) {}
  // The cell the port's own ends write back; none: no cell.
  virtual void SetEndCell(std::optional<EndCell> /*cell*/) {}
  // Where the port's own ends leave the cursor (buffer coordinates): the
  // start of the picture's last row.
  virtual void SetEndCursor(int /*x*/, int /*y*/) {}
};

}  // namespace terminal::windows
