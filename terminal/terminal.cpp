#include "terminal/terminal.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace terminal {
namespace {

// Colours reset, cursor shown: what every way out leaves behind.
constexpr std::string_view kCursorShown = "\x1b[0m\x1b[?25h";
// Cursor hidden while the program runs.
constexpr std::string_view kCursorHidden = "\x1b[?25l";
// Colours reset, cursor home, whole screen erased.
constexpr std::string_view kEraseAll = "\x1b[0m\x1b[H\x1b[2J";
// How long the end waits for the answer to ESC [ 6 n.
constexpr std::int64_t kDrainMs = 200;
// At most this much input is read in one look, so a flood cannot starve
// the screen; the rest is read at the next look.
constexpr std::size_t kReadPerLook = 64 * 1024;

// A window below 80x24 gets the notice; 0x0 means the size is unknown.
bool IsSmall(WindowSize size) {
  if (size.columns <= 0 && size.rows <= 0) return false;
  return size.columns < kColumns || size.rows < kRows - 1;
}

void AppendCursorPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

}  // namespace

Terminal::Terminal(Port& port) : port_(port) {
  const auto colorterm = port_.Env("COLORTERM");
  color_mode_ = ColorModeFromColorterm(colorterm ? colorterm->c_str() : nullptr);
  read_buffer_.resize(4096);
}

void Terminal::ShowScreen(const CellGrid* cells, const std::uint64_t* version) {
  cells_ = cells;
  version_ = version;
  presented_version_ = ~std::uint64_t{0};
}

void Terminal::Start() {
  if (port_.HasTerminal()) port_.EnterRawMode();
  out_ += kCursorHidden;
  RepaintAll();
  UpdateEmergencyRestore();
}

void Terminal::UpdateEmergencyRestore() {
  std::string restore;
  if (mouse_reporting_) restore += kMouseReportingOff;
  restore += "\x1b[25;1H";
  restore += kCursorShown;
  port_.SetEmergencyRestore(restore);
}

void Terminal::SetMouseReporting(bool on) {
  if (on == mouse_reporting_) return;
  mouse_reporting_ = on;
  out_ += on ? kMouseReportingOn : kMouseReportingOff;
  UpdateEmergencyRestore();
}

void Terminal::SetPointer(std::optional<int> cell_index) {
  if (cell_index == pointer_) return;
  pointer_ = cell_index;
  pointer_changed_ = true;
}

// Reads what the terminal has ready, up to kReadPerLook, and hands the
// decoded events on.  Settles a pending ESC whose time has run out when the
// read found nothing.  Returns whether anything new came in.
bool Terminal::ReadReady() {
  if (!port_.HasTerminal()) return false;
  bool got_bytes = false;
  std::size_t total = 0;
  while (total < kReadPerLook) {
    const ReadResult result = port_.ReadTerminal(read_buffer_.data(), read_buffer_.size());
    if (result.status == ReadStatus::kEnd) TerminalGone();
    if (result.status == ReadStatus::kNothing || result.count == 0) break;
    decoder_.Feed(std::string_view(read_buffer_.data(), result.count), port_.NowMs(), events_);
    Dispatch();
    got_bytes = true;
    total += result.count;
    if (result.count < read_buffer_.size()) break;
  }
  if (got_bytes) return true;
  const auto deadline = decoder_.Deadline();
  if (!deadline) return false;
  const std::int64_t now = port_.NowMs();
  if (now < *deadline) return false;
  decoder_.Expire(now, events_);
  Dispatch();
  return true;
}

void Terminal::Dispatch() {
  for (const InputEvent& event : events_) {
    if (const auto* key = std::get_if<KeyEvent>(&event)) {
      if (on_key) on_key(*key);
    } else if (const auto* report = std::get_if<MouseReport>(&event)) {
      if (on_mouse && !draining_) on_mouse(*report);
    } else {
      cursor_report_seen_ = true;
    }
  }
  events_.clear();
}

void Terminal::HandleSignals() {
  const PortSignals signals = port_.TakeSignals();
  if (signals.continued) {
    if (port_.HasTerminal()) port_.EnterRawMode();
    out_ += kCursorHidden;
    if (mouse_reporting_) out_ += kMouseReportingOn;
  }
  if (signals.resized || signals.continued) RepaintAll();
}

// Forgets what the terminal shows and erases it, so that the next present
// sends every cell; in a window below 80x24 shows the notice instead.
void Terminal::RepaintAll() {
  const WindowSize size = port_.Size();
  small_window_ = IsSmall(size);
  // At 80x24 row 25 is never sent: a cursor move there would land on row 24.
  presenter_.rows = size.rows == kRows - 1 ? kRows - 1 : kRows;
  out_ += kEraseAll;
  presenter_.shown_valid = false;
  presenter_.cursor_index = -1;
  presenter_.sgr.reset();
  if (small_window_) {
    const auto width = static_cast<std::size_t>(std::max(size.columns, 0));
    out_ += kSmallWindowNotice.substr(0, std::min(width, kSmallWindowNotice.size()));
  }
}

// Sends what changed, and anything else waiting to go out, in one write.
// Returns whether a cell of the screen changed since the last present.
bool Terminal::Present() {
  bool changed = false;
  if (cells_ != nullptr) {
    changed = *version_ != presented_version_ || pointer_changed_;
    if ((changed || !presenter_.shown_valid) && !small_window_) {
      PresentFrame(*cells_, pointer_, color_mode_, presenter_, out_);
      presented_version_ = *version_;
      pointer_changed_ = false;
    }
  }
  if (!out_.empty()) {
    port_.Write(out_);
    out_.clear();
  }
  return changed;
}

void Terminal::Look(LookFor what, const std::function<bool()>& nothing_new) {
  HandleSignals();
  const bool read_new = ReadReady();
  const bool screen_changed = Present();
  const bool idle_now = !read_new && nothing_new();
  if (!(idle_now && previous_look_idle_ && !screen_changed)) {
    previous_look_idle_ = idle_now;
    return;
  }
  int timeout_ms = -1;
  if (const auto deadline = decoder_.Deadline()) {
    timeout_ms = static_cast<int>(std::clamp<std::int64_t>(*deadline - port_.NowMs(), 0, 1000));
  }
  ++idle_waits_;
  const bool watch_input = what == LookFor::kKey && port_.InputRedirected();
  port_.Wait(port_.HasTerminal(), watch_input, timeout_ms);
  HandleSignals();
  ReadReady();
  previous_look_idle_ = nothing_new();
}

Terminal::InputByte Terminal::TakeInputByte(std::uint8_t& byte) {
  if (input_pos_ == input_buffer_.size() && !input_at_end_) {
    input_buffer_.resize(4096);
    const ReadResult result = port_.ReadInput(input_buffer_.data(), input_buffer_.size());
    input_buffer_.resize(result.status == ReadStatus::kData ? result.count : 0);
    input_pos_ = 0;
    if (result.status == ReadStatus::kEnd) input_at_end_ = true;
  }
  if (input_pos_ < input_buffer_.size()) {
    byte = static_cast<std::uint8_t>(input_buffer_[input_pos_++]);
    return InputByte::kByte;
  }
  return input_at_end_ ? InputByte::kEnd : InputByte::kNone;
}

bool Terminal::InputByteReady() {
  return input_pos_ < input_buffer_.size() || input_at_end_ || port_.InputReady();
}

void Terminal::WaitForKeyDown() {
  Present();
  if (!port_.HasTerminal()) {
    while (!InputByteReady()) {
      port_.Wait(false, true, -1);
      HandleSignals();
      Present();
    }
    return;
  }
  const int unread_at_start = port_.UnreadTerminalBytes();
  for (;;) {
    HandleSignals();
    Present();
    const int unread = port_.UnreadTerminalBytes();
    if (unread < 0) TerminalGone();
    if (unread > unread_at_start) return;
    // Bytes already waiting keep poll from blocking; then look again every
    // 50 ms instead of spinning.
    port_.Wait(true, false, unread_at_start > 0 ? 50 : -1);
  }
}

void Terminal::DiscardInput() {
  if (!port_.HasTerminal()) return;
  for (;;) {
    const ReadResult result = port_.ReadTerminal(read_buffer_.data(), read_buffer_.size());
    if (result.status != ReadStatus::kData || result.count == 0) break;
  }
  decoder_ = InputDecoder{};
  events_.clear();
}

// Switches mouse reporting off and reads until the terminal answers
// ESC [ 6 n, or 200 ms pass: mouse reports still on their way are dropped,
// keys found there go to on_key.
void Terminal::DrainMouseReports() {
  out_ += kMouseReportingOff;
  mouse_reporting_ = false;
  out_ += "\x1b[6n";
  Present();
  draining_ = true;
  cursor_report_seen_ = false;
  decoder_.ExpectCursorReport(true);
  const std::int64_t give_up = port_.NowMs() + kDrainMs;
  while (!cursor_report_seen_) {
    ReadReady();
    const std::int64_t now = port_.NowMs();
    if (cursor_report_seen_ || now >= give_up) break;
    port_.Wait(true, false, static_cast<int>(give_up - now));
  }
  decoder_.ExpectCursorReport(false);
  draining_ = false;
}

void Terminal::End(int row, int column, const std::function<std::string()>& unread_keys,
                   int status) {
  Present();
  AppendCursorPosition(out_, row, std::min(column, kColumns));
  out_ += kCursorShown;
  presenter_.cursor_index = -1;
  presenter_.sgr.reset();
  if (mouse_reporting_ && port_.HasTerminal()) {
    DrainMouseReports();
  } else if (mouse_reporting_) {
    out_ += kMouseReportingOff;
    mouse_reporting_ = false;
  }
  Present();
  if (port_.HasTerminal()) {
    std::string keys = unread_keys();
    keys += decoder_.Pending();
    // Handed back while the terminal is still raw, so nothing echoes them.
    if (!keys.empty()) port_.HandBack(keys);
    port_.RestoreMode();
  }
  port_.Exit(status);
  std::abort();  // Exit does not return
}

// Reading the terminal failed or found its end: whatever of the restore a
// terminal still there can take is sent, then the settings go back.
void Terminal::TerminalGone() {
  std::string restore;
  if (mouse_reporting_) restore += kMouseReportingOff;
  restore += kCursorShown;
  port_.Write(restore);
  port_.RestoreMode();
  port_.Exit(1);
  std::abort();  // Exit does not return
}

}  // namespace terminal
