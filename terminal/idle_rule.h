// When a look for input may wait in poll instead of returning at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace terminal {

// A look waits only when it found nothing new, the look before it found
// nothing new either, and no cell of the screen changed: the program has
// then gone once round a loop that, without new input, repeats itself.
class IdleRule {
 public:
  // Asked once per look after reading and presenting.  True: wait now.
  bool MayWait(bool nothing_new, bool screen_changed) {
    if (!(nothing_new && previous_look_idle_ && !screen_changed)) {
      previous_look_idle_ = nothing_new;
      return false;
    }
    ++waits_;
    return true;
  }
  // After the wait and the read that follows it.
  void AfterWait(bool nothing_new) { previous_look_idle_ = nothing_new; }

  // How many times a look has waited (for tests and benchmarks).
  std::uint64_t Waits() const { return waits_; }

  // The poll limit: until a pending ESC's deadline (at most a second), or
  // none (-1).
  static int TimeoutMs(std::optional<std::int64_t> deadline, std::int64_t now_ms) {
    if (!deadline) return -1;
    return static_cast<int>(std::clamp<std::int64_t>(*deadline - now_ms, 0, 1000));
  }

 private:
  bool previous_look_idle_ = false;
  std::uint64_t waits_ = 0;
};

}  // namespace terminal
