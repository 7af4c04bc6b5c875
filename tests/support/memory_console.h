// An in-memory Windows console for tests: records released step by step as
// the program waits, a screen buffer the program's cells land in, and a
// record of the console's modes, the cursor, the records written back and
// how the program ended.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terminal/windows/console_port.h"

namespace test_support {

// Thrown by Exit: the program ended with `status`.
struct ConsoleProgramEnded {
  int status;
};
// Thrown when the program waits for records and the script has none left.
struct ConsoleScriptExhausted {};

class MemoryConsole final : public terminal::windows::ConsolePort {
 public:
  using ConsoleWindow = terminal::windows::ConsoleWindow;
  using InputRecord = terminal::windows::InputRecord;
  using ConsoleCell = terminal::windows::ConsoleCell;

  // One step of input, released when the program waits and none is left.
  struct Step {
    std::vector<InputRecord> records;
    std::optional<ConsoleWindow> window;  // the window changes first
  };

  // Set up before the run.
  bool has_console = true;
  bool input_redirected = false;
  std::map<std::string, std::string> env;
  int mouse_buttons = 2;
  ConsoleWindow window{0, 0, 80, 25};
  int buffer_columns = 80;
  int buffer_rows = 300;
  std::deque<Step> script;
  std::vector<InputRecord> waiting;  // records there before the program looks
  std::string input_unread;          // redirected standard input
  bool input_ended = false;
  bool console_gone = false;  // reading the records fails from then on

  // Observed during the run.
  std::vector<ConsoleCell> buffer;  // buffer_columns x buffer_rows, filled on first use
  std::vector<terminal::windows::CellRect> write_areas;  // every WriteCells, in order
  std::string standard_output;
  std::vector<terminal::windows::KeyRecord> written_back;
  std::optional<terminal::windows::EndCell> end_cell;
  bool mode_entered = false;  // between EnterConsoleMode and RestoreConsole
  bool restored = false;
  int cursor_x = -1, cursor_y = -1;        // where RestoreConsole left the cursor
  std::pair<int, int> end_cursor{-1, -1};  // the last SetEndCursor
  int record_waits = 0;                    // WaitForRecords calls
  int record_reads = 0;                    // ReadRecords calls

  // Script helpers: each adds one step.
  void Send(std::vector<InputRecord> records) { script.push_back({std::move(records), {}}); }
  void Resize(ConsoleWindow new_window);
  // The window moved or resized within the buffer, which sends no record,
  // then `records` come (they end a wait; none: the move alone does not).
  void MoveWindow(ConsoleWindow new_window, std::vector<InputRecord> records) {
    script.push_back({std::move(records), new_window});
  }

  // The cell at buffer column x, row y (from 0).
  ConsoleCell At(int x, int y);
  // Row y of the buffer from column x on, `count` cells, as UTF-8.
  std::string Text(int x, int y, int count);

  bool HasConsole() const override { return has_console; }
  bool InputRedirected() const override { return input_redirected; }
  std::optional<std::string> Env(const char* name) const override;
  terminal::ReadResult ReadInput(char* buffer, std::size_t capacity) override;
  bool InputReady() override { return !input_unread.empty() || input_ended; }
  void Write(std::string_view bytes) override { standard_output += bytes; }
  void Wait(bool watch_terminal, bool watch_input, int timeout_ms) override;
  [[noreturn]] void Exit(int status) override { throw ConsoleProgramEnded{status}; }

  void EnterConsoleMode() override { mode_entered = true; }
  void RestoreConsole(int x, int y) override;
  ConsoleWindow Window() override { return window; }
  int MouseButtons() const override { return mouse_buttons; }
  bool ReadRecords(std::vector<InputRecord>& records) override;
  void WaitForRecords() override;
  void DiscardRecords() override { waiting.clear(); }
  void WriteRecords(std::span<const terminal::windows::KeyRecord> records) override;
  void WriteCells(const terminal::windows::CellRect& area,
                  std::span<const ConsoleCell> cells) override;
  void SetEndCell(std::optional<terminal::windows::EndCell> cell) override { end_cell = cell; }
  void SetEndCursor(int x, int y) override { end_cursor = {x, y}; }

 private:
  void EnsureBuffer();
  void ReleaseStep();
};

}  // namespace test_support
