// The Windows console as the program's port: CONIN$ and CONOUT$ opened
// directly (redirected standard handles do not hide the console), the
// console API behind ConsolePort, and the ends the port takes on its own:
// Ctrl+Break and Ctrl+C ignored, the window closed (or logoff, shutdown)
// and a crash restoring the console before the process ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/windows/console_port.h"

namespace terminal::windows {

class Win32Console final : public ConsolePort {
 public:
  // Opens the console and installs the handlers for the ends above.
  Win32Console();
  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;
  ~Win32Console() override;

  bool HasConsole() const override;
  bool InputRedirected() const override;
  std::optional<std::string> Env(const char* name) const override;
  ReadResult ReadInput(char* buffer, std::size_t capacity) override;
  bool InputReady() override;
  // To standard output; the program writes bytes only with no console.
  void Write(std::string_view bytes) override;
  void Wait(bool watch_terminal, bool watch_input, int timeout_ms) override;
  std::int64_t NowMs() override;
  [[noreturn]] void Exit(int status) override;

  void EnterConsoleMode() override;
  void RestoreConsole(int x, int y) override;
  ConsoleWindow Window() override;
  int MouseButtons() const override;
  bool ReadRecords(std::vector<InputRecord>& records) override;
  void WaitForRecords() override;
  void DiscardRecords() override;
  void WriteRecords(std::span<const KeyRecord> records) override;
  void WriteCells(const CellRect& area, std::span<const ConsoleCell> cells) override;
  void SetEndCell(std::optional<EndCell> cell) override;
  void SetEndCursor(int x, int y) override;

  // The restore of the ends the port takes on its own: the end cell, the
  // cursor at the start of the grid's bottom row, modes, cursor and
  // palette.  Once only; safe to call from the console's handler thread.
  void EmergencyRestore();

 private:
  // Everything in the console API's own types: the handles, what
  // EnterConsoleMode found, the buffers set aside at start.
  struct State;
  void RestoreSaved(int x, int y);

  std::unique_ptr<State> state_;
  std::atomic<bool> entered_{false};
  std::atomic<bool> restored_{false};
};

}  // namespace terminal::windows
