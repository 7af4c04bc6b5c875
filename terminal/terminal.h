// The terminal as the program's console and mouse driver use it: one
// surface, implemented by each back end (terminal/vt/: the VT back end;
// terminal/windows/: the Windows console) and chosen by open_terminal.h.
// Decoded input reaches the program through the InputSink the back end was
// built with (input_sink.h), never through this surface.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "terminal/cell_grid.h"
#include "terminal/input_events.h"

namespace terminal {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // The grid to present and its version, which grows whenever a cell changes.
  virtual void ShowScreen(const CellGrid* cells, const std::uint64_t* version) = 0;

  // Takes the terminal for the run and clears what it shows; all sent with
  // the first present.
  virtual void Start() = 0;

  // Whether standard input is something other than the terminal: keys then
  // come from it (TakeInputByte), the mouse still from the terminal.
  virtual bool InputRedirected() const = 0;

  enum class LookFor { kKey, kMouse };
  // One look for input: reads what is ready, hands it to the sink and
  // presents the screen; or, when the idle rule allows (idle_rule.h), waits
  // without a timer until input comes, then reads.  `nothing_new`: true
  // when the caller has nothing new to return.  kKey also watches
  // redirected standard input.
  virtual void Look(LookFor what, const std::function<bool()>& nothing_new) = 0;

  // Redirected standard input, one byte at a time.
  using InputByte = terminal::InputByte;
  virtual InputByte TakeInputByte(std::uint8_t& byte) = 0;
  virtual bool InputByteReady() = 0;

  // Presents the screen, then blocks until a key goes down after the call
  // began (with no terminal: until standard input has a byte ready or is at
  // its end), without spinning or waking on a timer.  Keys found meanwhile
  // go to the sink.
  virtual void WaitForKeyDown() = 0;

  // Discards all unread input, without waiting.
  virtual void DiscardInput() = 0;

  // How many mouse buttons the terminal reports, at most 2 counted; 0:
  // there is no mouse.
  virtual int MouseButtons() const = 0;
  virtual void SetMouseReporting(bool on) = 0;
  virtual bool MouseReporting() const = 0;
  // The cell the mouse pointer is drawn over, or none while it is hidden.
  virtual void SetPointer(std::optional<int> cell_index) = 0;

  // The way out, in two steps.  First: presents the screen and stops the
  // mouse, the reports still on their way drained (keys found there go to
  // the sink).
  virtual void StopMouseReporting() = 0;
  // Then: the pointer's cell shown in its own colours, the cursor placed on
  // (row, column) (column 81 shows as 80) and shown, `unread_keys` (the
  // program's, oldest first, each with its own back end's token) handed
  // back to the terminal's input ahead of what was never read, the
  // terminal's settings restored; exits with `status`.
  [[noreturn]] virtual void Finish(int row, int column, std::span<const KeyEvent> unread_keys,
                                   int status) = 0;

  // How many times Look has waited (for tests and benchmarks).
  virtual std::uint64_t IdleWaits() const = 0;
};

}  // namespace terminal
