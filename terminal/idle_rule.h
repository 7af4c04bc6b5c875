// When a look for input may wait in poll instead of returning at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace terminal {

// A look waits only when it has nothing new, the look before it had nothing
// new either, and no cell of the screen has changed since: the program has
// then gone once round a loop that, without new input, repeats itself.
// The look decides before it reads: the wait's poll ends at once when input
// is there, and the read after it then finds what the read before would
// have found, so the read that could not change anything is saved.
class IdleRule {
 public:
  // Asked at the start of a look.  True: wait now (counted).
  bool MayWait(bool nothing_new, bool screen_unchanged) {
    if (!(nothing_new && previous_look_idle_ && screen_unchanged)) return false;
    ++waits_;
    return true;
  }
  // At the end of every look: whether it had nothing new.
  void AfterLook(bool nothing_new) { previous_look_idle_ = nothing_new; }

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
