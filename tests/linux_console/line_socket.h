// A connection to a unix stream socket that carries lines: QEMU's QMP
// socket and the guest agent's virtio console both speak one message a line.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace linux_console {

class LineSocket {
 public:
  LineSocket() = default;
  ~LineSocket();
  LineSocket(const LineSocket&) = delete;
  LineSocket& operator=(const LineSocket&) = delete;

  // Connects to the socket at `path`, trying again until `limit` has passed
  // (the socket appears when QEMU has started).
  bool Connect(const std::string& path, std::chrono::milliseconds limit);
  bool Connected() const { return fd_ >= 0; }

  // Writes `line` and a '\n'.
  bool WriteLine(std::string_view line);
  // The next line without its "\n" or "\r\n", or nothing when none came
  // within `limit` or the peer closed.
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit);
  // Drops what has arrived and not been read.
  void Discard();

 private:
  std::optional<std::string> TakeLine();

  int fd_ = -1;
  std::string pending_;
};

}  // namespace linux_console
