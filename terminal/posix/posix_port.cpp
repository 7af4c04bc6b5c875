#include "terminal/posix/posix_port.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terminal/posix/owed_answer.h"
#include "terminal/posix/signals.h"

namespace terminal::posix {
namespace {

// The terminal settings as the shell had them at start, read once: put
// back by RestoreMode and by the signal handlers.
struct ShellSettings {
  bool valid = false;
  termios settings{};
};
ShellSettings shell_settings;

// Every byte arrives: where the file description is non-blocking (a shell
// may leave it so, and it is shared, so its flags stay) and the terminal
// has fallen behind, the write waits until it takes more.
void WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd entry{fd, POLLOUT, 0};
      ::poll(&entry, 1, -1);
      continue;
    }
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

bool SameDevice(int fd_a, int fd_b) {
  struct stat a {
  }, b{};
  return ::fstat(fd_a, &a) == 0 && ::fstat(fd_b, &b) == 0 && a.st_rdev == b.st_rdev;
}

// poll() once without waiting; the returned events, 0 for none.
short PollNow(int fd) {
  pollfd entry{fd, POLLIN, 0};
  if (::poll(&entry, 1, 0) <= 0) return 0;
  return entry.revents;
}

ReadResult ReadReadyBytes(int fd, char* buffer, std::size_t capacity) {
  const short events = PollNow(fd);
  if (events == 0) return {ReadStatus::kNothing, 0};
  if ((events & POLLIN) == 0) return {ReadStatus::kEnd, 0};  // hang-up, error, closed
  const ssize_t count = ::read(fd, buffer, capacity);
  if (count > 0) return {ReadStatus::kData, static_cast<std::size_t>(count)};
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return {ReadStatus::kNothing, 0};
  return {ReadStatus::kEnd, 0};
}

// A standard stream that is closed is opened on /dev/null, so that no file
// the program opens takes its number: closed input reads as at its end.
void OpenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

// A file description of its own for reading the terminal `fd`, non-blocking,
// so that no read can wait, even while a stop has put the shell's settings
// back, and the flags of the one the shell shares stay; -1 when none opens.
int OpenOwnReadFd(int fd) {
  return OpenOwnDescription(fd, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

PosixPort::PosixPort() {
  OpenClosedStandardStreams();
  if (::isatty(STDIN_FILENO)) {
    tty_in_ = STDIN_FILENO;
    input_redirected_ = false;
    const int access = ::fcntl(STDIN_FILENO, F_GETFL) & O_ACCMODE;
    if (::isatty(STDOUT_FILENO) && SameDevice(STDIN_FILENO, STDOUT_FILENO)) {
      tty_out_ = STDOUT_FILENO;
    } else if (access == O_RDWR) {
      tty_out_ = STDIN_FILENO;
    } else if (const char* name = ::ttyname(STDIN_FILENO)) {
      tty_out_ = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
      owns_tty_out_ = tty_out_ >= 0;
    }
    if (tty_out_ < 0) tty_out_ = STDOUT_FILENO;
  } else {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      tty_in_ = tty_out_ = fd;
      owns_tty_in_ = true;
    }
  }
  if (tty_in_ >= 0) read_fd_ = OpenOwnReadFd(tty_in_);
  owns_read_fd_ = read_fd_ >= 0;
  if (!owns_read_fd_) read_fd_ = tty_in_;
  SetOwedAnswerInput(read_fd_);
  shell_settings.valid = tty_in_ >= 0 && ::tcgetattr(tty_in_, &shell_settings.settings) == 0;
  EnableSignalHandling(tty_in_, shell_settings.valid ? &shell_settings.settings : nullptr,
                       tty_out_ >= 0 ? tty_out_ : STDOUT_FILENO);
}

PosixPort::~PosixPort() {
  DisableSignalHandling();
  SetOwedAnswerInput(-1);
  SetAnswerOwedUntil(kNoAnswerOwed);
  if (owns_read_fd_) ::close(read_fd_);
  if (owns_tty_out_) ::close(tty_out_);
  if (owns_tty_in_) ::close(tty_in_);
}

std::optional<std::string> PosixPort::Env(const char* name) const {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Takes the environment's LC_CTYPE only for as long as it reads its
// codeset; the program itself runs in the C locale.
std::optional<std::string> PosixPort::LocaleCodeset() const {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return std::nullopt;
  const char* codeset = ::nl_langinfo(CODESET);
  std::optional<std::string> result;
  if (codeset != nullptr) result = std::string(codeset);
  std::setlocale(LC_CTYPE, "C");
  return result;
}

void PosixPort::EnterRawMode() {
  if (!shell_settings.valid) return;
  termios raw = shell_settings.settings;
  // No break signal, no CR->NL, no parity checks, no stripping, no XON/XOFF.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON |
                                        IXOFF | PARMRK);
  // No output processing: "\n" is not turned into "\r\n".
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // No echo, no line editing, no signals from Ctrl+C / Ctrl+Z / Ctrl+\, no Ctrl+V.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  // read() never waits: it returns what is there, or 0 at once.  poll()
  // still reports input from the first byte on.
  raw.c_cc[VMIN] = kRawVmin;
  raw.c_cc[VTIME] = 0;
  raw_ = ::tcsetattr(tty_in_, TCSANOW, &raw) == 0;
  wake_bytes_ = 1;
  // Refused with EIO: a background process no shell can stop (an orphaned
  // one), which cannot use the terminal.  At the start this comes before
  // anything is written, so it ends having drawn and asked nothing; after a
  // continue the terminal is no longer the program's either.  A background
  // process that can be stopped is stopped inside tcsetattr instead, and
  // goes on from there once it is in the foreground.
  if (!raw_ && errno == EIO && ::tcgetpgrp(tty_in_) != ::getpgrp()) Exit(kNotInForegroundStatus);
}

void PosixPort::RestoreMode() {
  // TCSANOW, not TCSAFLUSH: keys not yet read stay for whatever reads next.
  if (shell_settings.valid) ::tcsetattr(tty_in_, TCSANOW, &shell_settings.settings);
  raw_ = false;
}

vt::WindowSize PosixPort::Size() {
  winsize size{};
  if (tty_out_ < 0 || ::ioctl(tty_out_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

ReadResult PosixPort::ReadTerminal(char* buffer, std::size_t capacity) {
  if (tty_in_ < 0) return {ReadStatus::kEnd, 0};
  // What a stop handler read while it waited for an answer came first.
  if (KeptInputBytes() > 0) return {ReadStatus::kData, TakeKeptInput(buffer, capacity)};
  // Only where no description of its own opened can a read wait (in the
  // shell's settings): then poll() comes first.
  if (!raw_ || !owns_read_fd_) return ReadReadyBytes(read_fd_, buffer, capacity);
  // In raw mode read() does not wait, so no poll() is needed before it.  It
  // finds 0 bytes both when none are there and when the terminal has hung
  // up; the latter is known from the last wait's poll.
  const ssize_t count = ::read(read_fd_, buffer, capacity);
  if (count > 0) return {ReadStatus::kData, static_cast<std::size_t>(count)};
  if (count == 0) return {hung_up_ ? ReadStatus::kEnd : ReadStatus::kNothing, 0};
  if (errno == EINTR || errno == EAGAIN) return {ReadStatus::kNothing, 0};
  return {ReadStatus::kEnd, 0};
}

ReadResult PosixPort::ReadInput(char* buffer, std::size_t capacity) {
  return ReadReadyBytes(STDIN_FILENO, buffer, capacity);
}

int PosixPort::UnreadTerminalBytes() {
  if (tty_in_ < 0) return -1;
  if ((PollNow(tty_in_) & (POLLHUP | POLLERR | POLLNVAL)) != 0) return -1;
  int count = 0;
  if (::ioctl(tty_in_, FIONREAD, &count) != 0) return -1;
  return count + static_cast<int>(KeptInputBytes());
}

bool PosixPort::InputReady() { return PollNow(STDIN_FILENO) != 0; }

void PosixPort::Write(std::string_view bytes) {
  const int fd = tty_out_ >= 0 ? tty_out_ : STDOUT_FILENO;
  WriteAll(fd, bytes.data(), bytes.size());
}

bool PosixPort::HandBack(std::string_view bytes) {
  for (const char byte : bytes) {
    if (::ioctl(tty_in_, TIOCSTI, &byte) != 0) return false;
  }
  return true;
}

void PosixPort::SetSignalRestore(std::string_view bytes) { SetSignalRestoreBytes(bytes); }

void PosixPort::OweAnswerUntil(std::optional<std::int64_t> until_ms) {
  SetAnswerOwedUntil(until_ms ? *until_ms : kNoAnswerOwed);
}

void PosixPort::Wait(bool watch_terminal, bool watch_input, int timeout_ms) {
  // The wake pipe makes a signal that arrives just before poll() still end it.
  pollfd entries[4];
  nfds_t count = 0;
  if (SignalWakeFd() >= 0) entries[count++] = {SignalWakeFd(), POLLIN, 0};
  if (watch_terminal && tty_in_ >= 0) entries[count++] = {tty_in_, POLLIN, 0};
  if (watch_terminal && extra_wait_fd_ >= 0) entries[count++] = {extra_wait_fd_, POLLIN, 0};
  if (watch_input && tty_in_ != STDIN_FILENO) entries[count++] = {STDIN_FILENO, POLLIN, 0};
  // Bytes a stop handler kept are input waiting already.
  if (watch_terminal && KeptInputBytes() >= static_cast<std::size_t>(wake_bytes_)) timeout_ms = 0;
  if (::poll(entries, count, timeout_ms) <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    if (entries[i].fd == tty_in_ && (entries[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      hung_up_ = true;
    }
  }
}

bool PosixPort::SetWakeBytes(int bytes) {
#ifdef __linux__
  // Linux's poll() on a non-canonical terminal with VTIME 0 reports input
  // only once VMIN bytes are waiting.  The bytes a stop handler kept are
  // counted as waiting (UnreadTerminalBytes) but are not the terminal's:
  // Wait counts them itself.
  if (!raw_ || bytes < 1 || bytes > kMostWakeBytes) return false;
  const int kept = static_cast<int>(std::min<std::size_t>(KeptInputBytes(), kKeptInputRoom));
  const int terminal_bytes = std::max(1, bytes - kept);
  termios settings{};
  if (::tcgetattr(tty_in_, &settings) != 0) return false;
  settings.c_cc[VMIN] = static_cast<cc_t>(terminal_bytes == 1 ? kRawVmin : terminal_bytes);
  settings.c_cc[VTIME] = 0;
  if (::tcsetattr(tty_in_, TCSANOW, &settings) != 0) return false;
  wake_bytes_ = bytes;
  return true;
#else
  (void)bytes;
  return false;
#endif
}

std::int64_t PosixPort::NowMs() { return MonotonicMs(); }

// Called at every look, so it makes no system call unless a signal came.
vt::PortSignals PosixPort::TakeSignals() { return TakeSignalRequests(); }

void PosixPort::Exit(int status) { std::exit(status); }

}  // namespace terminal::posix
