/*
 * Hands out bytes from a buffer that one port read refills, only once it is used up.
 */
#include "terminal/redirected_input.h"

namespace terminal {

RedirectedInput::Byte RedirectedInput::Take(std::uint8_t& byte) {
  if (pos_ == buffer_.size() && !at_end_) {
    buffer_.resize(4096);
    const ReadResult result = port_.ReadInput(buffer_.data(), buffer_.size());
    // Without data the buffer ends empty, so the call falls through to kEnd or kNone.
    buffer_.resize(result.status == ReadStatus::kData ? result.count : 0);
    pos_ = 0;
    if (result.status == ReadStatus::kEnd) at_end_ = true;
  }
  if (pos_ < buffer_.size()) {
    byte = static_cast<std::uint8_t>(buffer_[pos_++]);
    return Byte::kByte;
  }
  return at_end_ ? Byte::kEnd : Byte::kNone;
}

bool RedirectedInput::Ready() { return pos_ < buffer_.size() || at_end_ || port_.InputReady(); }

}  // namespace terminal
