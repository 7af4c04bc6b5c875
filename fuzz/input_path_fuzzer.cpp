// The whole input path: the terminal's bytes, arriving in pieces of any size
// at any time, read by the program's looks for keys and for the mouse, into
// the keyboard queue and the mouse driver.  The queue must stay within its
// room, the driver's answers on the screen, and nothing may crash or hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/terminal_wiring.h"
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "mouse/mouse_access.h"
#include "mouse/terminal_driver.h"
#include "terminal/vt/vt_port.h"
#include "terminal/vt/vt_terminal.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

struct Ended {};

// A terminal whose input is the fuzzer's data.  Each piece: one control
// byte (low 6 bits: length - 1; bits 6-7: time passing, 0 / 5 / 25 / 60 ms),
// then its bytes.  Once the data is used up, reading finds nothing and a
// wait ends the run.
class FuzzPort final : public terminal::vt::VtPort {
 public:
  FuzzPort(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool HasTerminal() const override { return true; }
  std::optional<std::string> Env(const char* name) const override {
    if (std::strcmp(name, "TERM") == 0) return std::string("xterm");
    return std::nullopt;
  }
  terminal::vt::WindowSize Size() override { return {80, 25}; }
  terminal::ReadResult ReadTerminal(char* buffer, std::size_t capacity) override {
    if (piece_left_ == 0 && !NextPiece()) return {terminal::ReadStatus::kNothing, 0};
    const std::size_t count = std::min({capacity, piece_left_, size_ - pos_});
    std::memcpy(buffer, data_ + pos_, count);
    pos_ += count;
    piece_left_ -= count;
    return {terminal::ReadStatus::kData, count};
  }
  int UnreadTerminalBytes() override { return static_cast<int>(size_ - pos_); }
  bool HandBack(std::string_view) override { return true; }
  void SetSignalRestore(std::string_view bytes) override { Check(bytes.size() < 256); }
  void Wait(bool, bool, int timeout_ms) override {
    if (pos_ >= size_) throw Ended{};
    if (timeout_ms > 0) now_ += timeout_ms;
  }
  std::int64_t NowMs() override { return now_; }
  [[noreturn]] void Exit(int) override { throw Ended{}; }

  bool UsedUp() const { return pos_ >= size_; }

 private:
  bool NextPiece() {
    if (pos_ >= size_) return false;
    const std::uint8_t control = data_[pos_++];
    static constexpr std::int64_t STEPS[] = {0, 5, 25, 60};
    now_ += STEPS[control >> 6];
    piece_left_ = std::min<std::size_t>((control & 63u) + 1u, size_ - pos_);
    return piece_left_ > 0;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::size_t piece_left_ = 0;
  std::int64_t now_ = 0;
};

void CheckMouse() {
  std::int16_t left = 0, right = 0, x = 0, y = 0;
  mouse::ReadMouse(left, right, x, y);
  Check(left == 0 || left == -1);
  Check(right == 0 || right == -1);
  Check(x >= 0 && x <= 632 && x % 8 == 0 && y >= 0 && y <= 192 && y % 8 == 0);
}

void CheckKey(const std::string& text) {
  Check(text.size() <= 1 || (text.size() == 2 && text[0] == '\0'));
  Check(console::QueuedKeys() <= console::kKeyQueueRoom);
}

// Looks for keys and for the mouse in turn, as the program does, until the
// data is used up.  A pause in the looks for keys lets the queue fill up.
void Drive(FuzzPort& port) {
  for (int look = 0; !port.UsedUp() && look < 100000; ++look) {
    CheckMouse();
    if (look % 7 == 0) CheckKey(console::PollKey());
    Check(console::QueuedKeys() <= console::kKeyQueueRoom);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzPort port(data, size);
  app::ProgramInput input;
  terminal::vt::VtTerminal terminal(port, input);
  app::ConnectProgram(terminal);
  mouse::BuildMouseRoutine();
  terminal.Start();
  try {
    Check(mouse::ResetMouse() == -1);
    mouse::ShowPointer();
    Drive(port);
  } catch (const Ended&) {
  }
  return 0;
}
