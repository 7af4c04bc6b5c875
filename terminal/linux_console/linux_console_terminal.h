// The Linux console back end: the Terminal on a Linux virtual console, the
// keyboard in medium-raw mode (every key down, Shift, Ctrl and Alt alone
// included) read through the console's keymap, the mouse through gpm, the
// screen in the console's own escape sequences (the shared presenter in its
// Linux console colours).  Reaches the system only through its port.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "terminal/cell_grid.h"
#include "terminal/idle_rule.h"
#include "terminal/input_sink.h"
#include "terminal/linux_console/gpm_events.h"
#include "terminal/linux_console/key_codes.h"
#include "terminal/linux_console/keymap.h"
#include "terminal/linux_console/linux_console_port.h"
#include "terminal/presenter.h"
#include "terminal/redirected_input.h"
#include "terminal/terminal.h"

namespace terminal::linux_console {

class LinuxConsoleTerminal : public Terminal {
 public:
  LinuxConsoleTerminal(LinuxConsolePort& port, InputSink& sink);

  void ShowScreen(const CellGrid* cells, const std::uint64_t* version) override;
  // The keymap and LEDs read, medium-raw mode, gpm opened, the VGA palette
  // set, the cursor hidden, the screen cleared; sent with the first present.
  void Start() override;
  bool InputRedirected() const override { return port_.InputRedirected(); }
  void Look(LookFor what, const std::function<bool()>& nothing_new) override;
  InputByte TakeInputByte(std::uint8_t& byte) override { return redirected_.Take(byte); }
  bool InputByteReady() override { return redirected_.Ready(); }
  // Key codes waiting when it begins were pressed before: read, they do not
  // end the wait; a key going down after, a modifier alone included, does.
  void WaitForKeyDown() override;
  void DiscardInput() override;
  // 2 when gpm could be opened, else 0.
  int MouseButtons() const override { return mouse_open_ ? 2 : 0; }
  void SetMouseReporting(bool on) override;
  bool MouseReporting() const override { return mouse_reporting_; }
  void SetPointer(std::optional<int> cell_index) override;
  void StopMouseReporting() override;
  // The pointer's cell in its own colours, the cursor placed and shown, the
  // colours and the palette reset, the keys handed back as the bytes the
  // console would have sent, gpm closed, the keyboard mode, LEDs and tty
  // settings restored; exits with `status`.
  [[noreturn]] void Finish(int row, int column, std::span<const KeyEvent> unread_keys,
                           int status) override;
  std::uint64_t IdleWaits() const override { return idle_.Waits(); }

 private:
  struct ReadOutcome {
    bool any = false;
    bool key_down = false;
  };
  ReadOutcome ReadInput();
  void TakeKeyCode(std::uint8_t byte, ReadOutcome& outcome);
  void TakeMouse();
  void HandleSignals();
  void WaitForInput(LookFor what);
  [[noreturn]] void ConsoleGone();
  void SendEnd(int row, int column);

  // The screen (linux_console_screen.cpp).
  bool WindowTooSmall() const;
  bool HasChange() const;
  void RepaintAll();
  void Present();
  void UpdateSignalRestore();

  LinuxConsolePort& port_;
  InputSink& sink_;
  RedirectedInput redirected_;
  IdleRule idle_;
  Keymap keymap_;
  std::optional<KeyCodes> key_codes_;
  std::uint8_t leds_shown_ = 0;
  GpmEvents gpm_;
  bool mouse_open_ = false;
  bool mouse_reporting_ = false;
  std::vector<MouseReport> reports_;
  // The screen.
  const CellGrid* cells_ = nullptr;
  const std::uint64_t* version_ = nullptr;
  std::uint64_t presented_version_ = ~std::uint64_t{0};
  std::optional<int> pointer_;
  bool pointer_changed_ = true;
  ConsoleSize size_;
  PresenterState presenter_;
  bool repaint_ = true;
  bool notice_shown_ = false;
  std::string out_;
  // The signal handlers' restore and what it was built for.
  std::string signal_restore_;
  bool signal_restore_valid_ = false;
  std::optional<int> restore_pointer_;
  Cell restore_own_{};
  bool restore_notice_ = false;
};

}  // namespace terminal::linux_console
