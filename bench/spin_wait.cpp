// The spinning reference for idle CPU time: waits for input on standard
// input the way a program without an idle wait would, by polling without
// blocking, for the number of milliseconds given as its argument.
#include <poll.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>

namespace {

std::int64_t NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t duration_ms = argc > 1 ? std::atoll(argv[1]) : 1000;
  const std::int64_t end = NowNs() + duration_ms * 1000000;
  std::uint64_t looks = 0;
  while (NowNs() < end) {
    pollfd entry{0, POLLIN, 0};
    if (::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0) break;
    ++looks;
  }
  return looks > 0 ? 0 : 1;
}
