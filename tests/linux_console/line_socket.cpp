// A line-carrying unix socket client: connect with retries, lines read with
// a limit through poll.
#include "tests/linux_console/line_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace linux_console {
namespace {

using Clock = std::chrono::steady_clock;

// Returns a connected descriptor that the caller owns, or -1.
int ConnectOnce(const std::string& path) {
  sockaddr_un address{};
  // `>=` keeps a byte for the terminating NUL, which the memcpy below copies along: with Linux's
  // 108-byte sun_path, 107 characters are the longest path.
  if (path.size() >= sizeof(address.sun_path)) return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
  // Each try makes a new socket, so a failed one is closed here or the retries would pile up
  // descriptors.
  close(fd);
  return -1;
}

}  // namespace

LineSocket::~LineSocket() {
  if (fd_ >= 0) close(fd_);
}

bool LineSocket::Connect(const std::string& path, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // Tries at least once, even with a limit of 0. After a timeout fd_ is -1, so Connected() stays
  // false.
  while ((fd_ = ConnectOnce(path)) < 0) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool LineSocket::WriteLine(std::string_view line) {
  std::string bytes(line);
  bytes += '\n';
  std::size_t written = 0;
  while (written < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // a false result instead of a SIGPIPE that would end the process.
    const ssize_t n = send(fd_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Takes only a complete line: from "a\r\nb" it returns "a" and keeps "b" until its newline
// arrives.
std::optional<std::string> LineSocket::TakeLine() {
  const std::size_t end = pending_.find('\n');
  if (end == std::string::npos) return std::nullopt;
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> LineSocket::ReadLine(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    // Looked at before poll, because one read can bring several lines and poll knows nothing of
    // those already in pending_.
    if (auto line = TakeLine()) return line;
    // Worked out anew on each round, so interruptions and partial lines do not stretch the limit.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{fd_, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    char buffer[8192];
    const ssize_t n = read(fd_, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

void LineSocket::Discard() {
  pending_.clear();
  char buffer[8192];
  pollfd ready{fd_, POLLIN, 0};
  // A poll timeout of 0 makes this stop as soon as nothing is waiting.
  while (poll(&ready, 1, 0) > 0 && read(fd_, buffer, sizeof(buffer)) > 0) {
  }
}

}  // namespace linux_console
