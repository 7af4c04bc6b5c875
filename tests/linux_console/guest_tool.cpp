// A helper inside the test machine, for what busybox cannot do:
//   guest_tool type DEVICE TEXT   puts TEXT into the terminal's input queue
//                                 (TIOCSTI), as if typed on its keyboard
//   guest_tool kbmode DEVICE      prints the console's keyboard mode
//                                 (KDGKBMODE: 0 raw, 1 xlate, 2 medium-raw,
//                                 3 unicode, 4 off)
//   guest_tool kbmode DEVICE N    sets it to N (KDSKBMODE)
// Exits 1 with a message on standard error when a call fails, 2 on a wrong
// command line.
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "guest_tool: %s: %s\n", what, std::strerror(errno));
  return 1;
}

int TypeText(int fd, std::string_view text) {
  for (char byte : text) {
    if (ioctl(fd, TIOCSTI, &byte) != 0) return Fail("TIOCSTI");
  }
  return 0;
}

int SetKeyboardMode(int fd, std::string_view mode) {
  if (mode.size() != 1 || mode[0] < '0' || mode[0] > '4') {
    std::fprintf(stderr, "guest_tool: a keyboard mode is 0 to 4\n");
    return 2;
  }
  if (ioctl(fd, KDSKBMODE, mode[0] - '0') != 0) return Fail("KDSKBMODE");
  return 0;
}

int PrintKeyboardMode(int fd) {
  int mode = 0;
  if (ioctl(fd, KDGKBMODE, &mode) != 0) return Fail("KDGKBMODE");
  std::printf("%d\n", mode);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view verb = argc > 2 ? argv[1] : "";
  if (!((verb == "type" && argc == 4) || (verb == "kbmode" && (argc == 3 || argc == 4)))) {
    std::fprintf(stderr, "usage: guest_tool type DEVICE TEXT | kbmode DEVICE [MODE]\n");
    return 2;
  }
  const int fd = open(argv[2], O_RDWR | O_NOCTTY);
  if (fd < 0) return Fail(argv[2]);
  int status = 0;
  if (verb == "type") {
    status = TypeText(fd, argv[3]);
  } else {
    status = argc == 4 ? SetKeyboardMode(fd, argv[3]) : PrintKeyboardMode(fd);
  }
  close(fd);
  return status;
}
