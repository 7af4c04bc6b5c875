// The terminal as the program uses it: input read and decoded, the screen
// presented at every look for input, the idle wait, and the way out.
// Knows nothing of the screen rules, the keyboard rules or the mouse driver:
// those reach it through the sinks and callbacks below.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "terminal/cell_grid.h"
#include "terminal/input_decoder.h"
#include "terminal/port.h"
#include "terminal/presenter.h"

namespace terminal {

// Mouse reporting on, in this order: press and release, motion with a button,
// motion without one, the SGR encoding.  Off is the reverse.
inline constexpr std::string_view kMouseReportingOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
inline constexpr std::string_view kMouseReportingOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

inline constexpr std::string_view kSmallWindowNotice =
    "Bitte das Fenster auf mindestens 80 x 24 Zeichen vergroessern";

class Terminal {
 public:
  explicit Terminal(Port& port);

  // Where decoded input goes.  Keys with an empty text are delivered too.
  std::function<void(const KeyEvent&)> on_key;
  std::function<void(const MouseReport&)> on_mouse;

  // The grid to present and its version, which grows whenever a cell changes.
  void ShowScreen(const CellGrid* cells, const std::uint64_t* version);

  // Raw mode, cursor hidden, the terminal's screen cleared.
  void Start();

  bool HasTerminal() const { return port_.HasTerminal(); }
  bool InputRedirected() const { return port_.InputRedirected(); }
  std::optional<std::string> Env(const char* name) const { return port_.Env(name); }

  enum class LookFor { kKey, kMouse };
  // One look for input: reads what is ready, presents the screen, and when
  // nothing has been new for two looks in a row and no cell has changed,
  // waits in poll until input, a signal or an ESC deadline, then reads once
  // more.  `nothing_new` is asked after the first read: true when the caller
  // has nothing new to return.  kKey also watches redirected standard input.
  void Look(LookFor what, const std::function<bool()>& nothing_new);

  // Redirected standard input, one byte at a time.
  enum class InputByte { kByte, kNone, kEnd };
  InputByte TakeInputByte(std::uint8_t& byte);
  bool InputByteReady();

  // Presents the screen, then blocks until bytes arrive at the terminal after
  // the call began (with no terminal: until standard input has a byte ready or
  // is at its end).  Reads nothing.
  void WaitForKeyDown();

  // Discards all unread input that has arrived at the terminal and in the
  // decoder, without waiting.
  void DiscardInput();

  void SetMouseReporting(bool on);
  bool MouseReporting() const { return mouse_reporting_; }
  // The cell the mouse pointer is drawn over, or none while it is hidden.
  void SetPointer(std::optional<int> cell_index);

  // The way out.  Presents the screen, places the cursor on (row, column)
  // (column 81 shows as 80), shows it, resets the colours, switches mouse
  // reporting off and drains the reports still on their way (keys found there
  // go to on_key), hands back the bytes `unread_keys()` gives, restores the
  // terminal settings and exits with `status`.
  [[noreturn]] void End(int row, int column, const std::function<std::string()>& unread_keys,
                        int status);

  // How many times Look has waited in poll (for tests and benchmarks).
  std::uint64_t IdleWaits() const { return idle_waits_; }

 private:
  bool ReadReady();
  void Dispatch();
  void HandleSignals();
  bool Present();
  void RepaintAll();
  void DrainMouseReports();
  void UpdateEmergencyRestore();
  [[noreturn]] void TerminalGone();

  Port& port_;
  InputDecoder decoder_;
  PresenterState presenter_;
  ColorMode color_mode_ = ColorMode::kIndexed16;
  const CellGrid* cells_ = nullptr;
  const std::uint64_t* version_ = nullptr;
  std::uint64_t presented_version_ = ~std::uint64_t{0};
  std::optional<int> pointer_;
  bool pointer_changed_ = true;
  bool small_window_ = false;
  bool mouse_reporting_ = false;
  bool previous_look_idle_ = false;
  bool draining_ = false;
  bool cursor_report_seen_ = false;
  std::uint64_t idle_waits_ = 0;
  std::vector<InputEvent> events_;
  std::string read_buffer_;
  std::string input_buffer_;
  std::size_t input_pos_ = 0;
  bool input_at_end_ = false;
  std::string out_;
};

}  // namespace terminal
