// The terminal as the program uses it, on the Windows console: the same
// surface as the terminal build's (terminal.h), made of the console's
// pieces: records translated into keystrokes and mouse reports
// (windows/key_records.h, windows/mouse_records.h), the grid shown as
// rectangles of console cells (windows/console_screen.h), the idle rule.
// With no console it shows the screen on standard output as the terminal
// build's byte stream (display.h) and has no mouse.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/cell_grid.h"
#include "terminal/display.h"
#include "terminal/idle_rule.h"
#include "terminal/port.h"
#include "terminal/redirected_input.h"
#include "terminal/terminal_input.h"
#include "terminal/windows/console_port.h"
#include "terminal/windows/console_screen.h"
#include "terminal/windows/key_records.h"
#include "terminal/windows/mouse_records.h"

namespace terminal {

class Terminal {
 public:
  // `port` is a windows::ConsolePort.  Decoded input goes to `sink` for as
  // long as the terminal lives.
  Terminal(Port& port, InputSink& sink);

  // The grid to present and its version, which grows whenever a cell changes.
  void ShowScreen(const CellGrid* cells, const std::uint64_t* version);

  // The console's modes for the run, cursor hidden, the visible area
  // cleared; sent with the first present.
  void Start();

  // Whether there is a console.
  bool HasTerminal() const { return console_.HasTerminal(); }
  bool InputRedirected() const { return console_.InputRedirected(); }
  // The environment; TERM is what the console is for the mouse driver: set
  // (to "windows-console") when it has a mouse, else not set.
  std::optional<std::string> Env(const char* name) const;

  enum class LookFor { kKey, kMouse };
  // One look for input: reads every waiting record and presents the screen;
  // or, when the idle rule allows, waits in WaitForSingleObject until a
  // record comes, then reads.  `nothing_new`: true when the caller has
  // nothing new to return.  kKey also watches redirected standard input.
  void Look(LookFor what, const std::function<bool()>& nothing_new);

  // Redirected standard input, one byte at a time.
  using InputByte = RedirectedInput::Byte;
  InputByte TakeInputByte(std::uint8_t& byte) { return redirected_.Take(byte); }
  bool InputByteReady() { return redirected_.Ready(); }

  // Presents the screen, reads the records already waiting (their keys go
  // to the sink and do not end the wait), then blocks until a key goes down
  // (Shift, Ctrl, Alt and the lock keys too; its keystroke goes to the sink).
  // With no console: until standard input has a byte ready or is at its end.
  void WaitForKeyDown();

  // Discards every record waiting, without waiting.
  void DiscardInput() { console_.DiscardRecords(); }

  void SetMouseReporting(bool on);
  bool MouseReporting() const { return mouse_reporting_; }
  // The cell the mouse pointer is drawn over, or none while it is hidden.
  void SetPointer(std::optional<int> cell_index);

  // The way out, in two steps.  First: presents the screen and stops the
  // mouse (the console has no reports on their way).
  void StopMouseReporting();
  // Then: the pointer's cell shown in its own attribute, the cursor placed
  // on (row, column) (column 81 shows as 80), `unread_keys` (the bytes of
  // windows::RecordBytes) written back to the console input with the
  // records still waiting behind them, the console's modes, cursor and
  // palette restored; exits with `status`.
  [[noreturn]] void Finish(int row, int column, std::string_view unread_keys, int status);

  // How many times Look has waited (for tests and benchmarks).
  std::uint64_t IdleWaits() const { return idle_.Waits(); }

 private:
  struct ReadOutcome {
    bool any = false;       // a record was read
    bool key_down = false;  // one of them was a key going down
  };
  ReadOutcome ReadRecords();
  void TakeRecord(const windows::InputRecord& record, ReadOutcome& outcome);
  void WaitForInput(LookFor what);
  void FollowWindow();
  void PlaceAt(const windows::ConsoleWindow& window);
  bool HasChange() const;
  void Present();
  void PresentCells();
  void RepaintAll();
  bool WindowTooSmall() const;
  void ClearWindow();
  void ShowNotice();
  void UpdateEndCell();
  void WriteBackKeys(std::string_view unread_keys);
  [[noreturn]] void ConsoleGone();

  windows::ConsolePort& console_;
  InputSink& sink_;
  Display display_;  // only with no console
  IdleRule idle_;
  RedirectedInput redirected_;
  windows::ConsoleScreen screen_;
  windows::KeyRecords key_records_;
  windows::MouseRecords mouse_;
  windows::ConsoleWindow window_;
  const CellGrid* cells_ = nullptr;
  const std::uint64_t* version_ = nullptr;
  std::uint64_t presented_version_ = ~std::uint64_t{0};
  std::optional<int> pointer_;
  bool pointer_changed_ = true;
  bool repaint_ = true;  // the visible area is to be cleared and drawn anew
  bool notice_shown_ = false;
  bool mouse_reporting_ = false;
  // Kept between looks, so that a look allocates nothing.
  std::vector<windows::InputRecord> records_;
  std::vector<KeyEvent> keys_;
  std::vector<MouseReport> reports_;
};

}  // namespace terminal
