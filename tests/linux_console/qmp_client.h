// QEMU's machine protocol (QMP) over its unix socket, with the JSON written
// by hand: only the few commands the tests send, and an answer is told by
// its "return" or "error" key.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tests/linux_console/line_socket.h"

namespace linux_console {

// One input event of `input-send-event`, as its JSON object.
std::string KeyEvent(std::string_view qcode, bool down);
std::string RelativeMotion(std::string_view axis, int units);  // axis "x" or "y"
std::string ButtonEvent(std::string_view button, bool down);   // "left", "right", "middle"

class QmpClient {
 public:
  // Connects, reads the greeting and leaves negotiation mode
  // (qmp_capabilities); false when any of it fails within `limit`.
  bool Connect(const std::string& path, std::chrono::milliseconds limit);

  // Sends the events as one `input-send-event`; the guest sees them
  // together, followed by one sync.
  bool SendEvents(const std::vector<std::string>& events);
  // Writes a picture of the VGA screen to `path` (PPM).
  bool ScreenDump(const std::string& path);
  // Ends QEMU at once.
  bool Quit();

  // The last answer or failure, for messages.
  const std::string& LastAnswer() const { return last_answer_; }

 private:
  // Sends a command object and waits for its answer, skipping events;
  // true when the answer is a "return".
  bool Execute(const std::string& command);

  LineSocket socket_;
  std::string last_answer_;
};

}  // namespace linux_console
