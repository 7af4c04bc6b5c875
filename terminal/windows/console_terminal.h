// The Windows console back end: the Terminal over the Windows console's own
// API, made of its pieces: records translated into keystrokes and mouse
// reports (key_records.h, mouse_records.h), the grid shown as rectangles of
// console cells (console_screen.h), the idle rule, redirected standard
// input.  Built only where there is a console: with none the chooser takes
// the VT back end with no terminal (open_terminal.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "terminal/cell_grid.h"
#include "terminal/idle_rule.h"
#include "terminal/input_sink.h"
#include "terminal/redirected_input.h"
#include "terminal/terminal.h"
#include "terminal/windows/console_port.h"
#include "terminal/windows/console_screen.h"
#include "terminal/windows/key_records.h"
#include "terminal/windows/mouse_records.h"

namespace terminal::windows {

class ConsoleTerminal : public Terminal {
 public:
  // `console` has a console.  Decoded input goes to `sink` for as long as
  // the terminal lives.
  ConsoleTerminal(ConsolePort& console, InputSink& sink);

  // The grid to present and its version, which grows whenever a cell changes.
  void ShowScreen(const CellGrid* cells, const std::uint64_t* version) override;

  // The console's modes for the run, cursor hidden, the visible area
  // cleared; sent with the first present.
  void Start() override;

  bool InputRedirected() const override { return console_.InputRedirected(); }

  // One look for input: reads every waiting record and presents the screen;
  // or, when the idle rule allows, waits in WaitForSingleObject until a
  // record comes, then reads.  `nothing_new`: true when the caller has
  // nothing new to return.  kKey also watches redirected standard input.
  void Look(LookFor what, const std::function<bool()>& nothing_new) override;

  // Redirected standard input, one byte at a time.
  InputByte TakeInputByte(std::uint8_t& byte) override { return redirected_.Take(byte); }
  bool InputByteReady() override { return redirected_.Ready(); }

  // Presents the screen, reads the records already waiting (their keys go
  // to the sink and do not end the wait), then blocks until a key goes down
  // (Shift, Ctrl, Alt and the lock keys too; its keystroke goes to the sink).
  void WaitForKeyDown() override;

  // Discards every record waiting, without waiting.
  void DiscardInput() override { console_.DiscardRecords(); }

  // The console's button count, at most 2 counted.
  int MouseButtons() const override;
  void SetMouseReporting(bool on) override;
  bool MouseReporting() const override { return mouse_reporting_; }
  // The cell the mouse pointer is drawn over, or none while it is hidden.
  void SetPointer(std::optional<int> cell_index) override;

  // The way out, in two steps.  First: presents the screen and stops the
  // mouse (the console has no reports on their way).
  void StopMouseReporting() override;
  // Then: the pointer's cell shown in its own attribute, the cursor placed
  // on (row, column) (column 81 shows as 80), the key records of
  // `unread_keys` written back to the console input with the records still
  // waiting behind them, the console's modes, cursor and palette restored;
  // exits with `status`.
  [[noreturn]] void Finish(int row, int column, std::span<const KeyEvent> unread_keys,
                           int status) override;

  // How many times Look has waited (for tests and benchmarks).
  std::uint64_t IdleWaits() const override { return idle_.Waits(); }

 private:
  struct ReadOutcome {
    bool any = false;       // a record was read
    bool key_down = false;  // one of them was a key going down
  };
  ReadOutcome ReadRecords();
  void TakeRecord(const InputRecord& record, ReadOutcome& outcome);
  void WaitForInput(LookFor what);
  void FollowWindow();
  void PlaceAt(const ConsoleWindow& window);
  bool HasChange() const;
  void Present();
  void PresentCells();
  void RepaintAll();
  bool WindowTooSmall() const;
  void ClearWindow();
  void ShowNotice();
  void UpdateEndCell();
  void WriteBackKeys(std::span<const KeyEvent> unread_keys);
  [[noreturn]] void ConsoleGone();

  ConsolePort& console_;
  InputSink& sink_;
  IdleRule idle_;
  RedirectedInput redirected_;
  ConsoleScreen screen_;
  KeyRecords key_records_;
  MouseRecords mouse_;
  ConsoleWindow window_;
  const CellGrid* cells_ = nullptr;
  const std::uint64_t* version_ = nullptr;
  std::uint64_t presented_version_ = ~std::uint64_t{0};
  std::optional<int> pointer_;
  bool pointer_changed_ = true;
  bool repaint_ = true;  // the visible area is to be cleared and drawn anew
  bool notice_shown_ = false;
  bool mouse_reporting_ = false;
  // Kept between looks, so that a look allocates nothing.
  std::vector<InputRecord> records_;
  std::vector<KeyEvent> keys_;
  std::vector<MouseReport> reports_;
};

}  // namespace terminal::windows
