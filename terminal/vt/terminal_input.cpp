#include "terminal/vt/terminal_input.h"

#include <algorithm>
#include <string_view>
#include <variant>

namespace terminal::vt {
namespace {

// At most this much input is read in one look, so a flood cannot starve
// the screen; the rest is read at the next look.
constexpr std::size_t kReadPerLook = 64 * 1024;
// What one read asks for.
constexpr std::size_t kReadChunk = 4096;

}  // namespace

TerminalInput::TerminalInput(VtPort& port, InputSink& sink) : port_(port), sink_(sink) {
  read_buffer_.resize(kReadChunk);
  // One read gives at most one event per byte, and one settled before them:
  // decoding never allocates room for events.
  events_.reserve(kReadChunk + 1);
}

TerminalInput::Outcome TerminalInput::ReadReady() {
  if (!port_.HasTerminal()) return Outcome::kNothingNew;
  bool got_bytes = DeliverKept();
  std::size_t total = 0;
  emptied_ = false;
  while (total < kReadPerLook) {
    const ReadResult result = port_.ReadTerminal(read_buffer_.data(), read_buffer_.size());
    if (result.status == ReadStatus::kEnd) return Outcome::kGone;
    emptied_ = result.count < read_buffer_.size();
    if (result.status == ReadStatus::kNothing || result.count == 0) break;
    decoder_.Feed(std::string_view(read_buffer_.data(), result.count), port_.NowMs(), events_);
    Dispatch();
    got_bytes = true;
    total += result.count;
    if (emptied_) break;
  }
  if (got_bytes) return Outcome::kNew;
  const auto deadline = decoder_.Deadline();
  if (!deadline) return Outcome::kNothingNew;
  const std::int64_t now = port_.NowMs();
  if (now < *deadline) return Outcome::kNothingNew;
  decoder_.Expire(now, events_);
  Dispatch();
  return Outcome::kNew;
}

void TerminalInput::Dispatch(bool discarding) {
  for (InputEvent& event : events_) {
    if (const auto* answer = std::get_if<CursorReport>(&event)) {
      if (!cursor_report_) {
        cursor_report_ = *answer;
        cursor_report_ms_ = port_.NowMs();
      }
      continue;
    }
    const bool is_key = std::holds_alternative<KeyEvent>(event);
    if (discarding || (!is_key && draining_)) continue;
    if (is_key) ++keys_read_;
    if (keeping_) {
      kept_.push_back(std::move(event));
    } else {
      Deliver(event);
    }
  }
  events_.clear();
}

// A key or a mouse report, counted already, to the sink.
void TerminalInput::Deliver(const InputEvent& event) {
  if (const auto* key = std::get_if<KeyEvent>(&event)) {
    sink_.OnKey(*key);
  } else if (const auto* report = std::get_if<MouseReport>(&event)) {
    if (!draining_) sink_.OnMouse(*report);
  }
}

// What was kept back goes on, oldest first, once keeping is over; its room
// is given back, since a paste may have made it large.
bool TerminalInput::DeliverKept() {
  if (keeping_ || kept_.empty()) return false;
  for (const InputEvent& event : kept_) Deliver(event);
  std::vector<InputEvent>().swap(kept_);
  return true;
}

std::string TerminalInput::KeptKeyBytes() const {
  std::string bytes;
  for (const InputEvent& event : kept_) {
    if (const auto* key = std::get_if<KeyEvent>(&event)) bytes += HandBackBytes(*key);
  }
  return bytes;
}

void TerminalInput::Discard() {
  // What a read cut short (by a failure report) left undelivered goes too,
  // and what was kept back; keeping ends, so that the report's key (it may
  // interrupt the key wait) is read as any look reads it.
  events_.clear();
  std::vector<InputEvent>().swap(kept_);
  keeping_ = false;
  if (!port_.HasTerminal()) return;
  for (;;) {
    const ReadResult result = port_.ReadTerminal(read_buffer_.data(), read_buffer_.size());
    if (result.status != ReadStatus::kData || result.count == 0) break;
    decoder_.Feed(std::string_view(read_buffer_.data(), result.count), port_.NowMs(), events_);
    Dispatch(true);
  }
  decoder_.DropPending();
}

std::string TerminalInput::TakeUnreadBytes(std::size_t most) {
  std::string bytes;
  most = std::min(most, kReadPerLook);
  while (port_.HasTerminal() && bytes.size() < most) {
    const std::size_t room = std::min(read_buffer_.size(), most - bytes.size());
    const ReadResult result = port_.ReadTerminal(read_buffer_.data(), room);
    if (result.status != ReadStatus::kData || result.count == 0) break;
    bytes.append(read_buffer_.data(), result.count);
  }
  return bytes;
}

void TerminalInput::AwaitCursorReport() {
  cursor_report_.reset();
  decoder_.ExpectCursorReport(true);
  decoder_.RecogniseLateCursorReport(false);
}

void TerminalInput::RecogniseLateCursorReport() {
  decoder_.ExpectCursorReport(false);
  decoder_.RecogniseLateCursorReport(true);
  decoder_.HoldEscUntil(std::nullopt);
}

void TerminalInput::StopAwaitingCursorReport() {
  decoder_.ExpectCursorReport(false);
  decoder_.RecogniseLateCursorReport(false);
  decoder_.HoldEscUntil(std::nullopt);
}

void TerminalInput::SetDraining(bool draining) {
  draining_ = draining;
  if (draining) {
    AwaitCursorReport();
  } else {
    StopAwaitingCursorReport();
  }
}

}  // namespace terminal::vt
