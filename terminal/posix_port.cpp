#include "terminal/posix_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace terminal {
namespace {

// What the signal handlers need, kept where they can reach it with
// async-signal-safe calls only.
struct SignalShared {
  int tty_in = -1;
  int out = STDOUT_FILENO;
  bool have_settings = false;
  termios settings{};               // as found at start
  char restore[256] = {};           // bytes that undo our terminal modes
  volatile std::sig_atomic_t restore_length = 0;
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t continued = 0;
  int wake_pipe[2] = {-1, -1};      // a byte is written here on every signal that asks for work
};
SignalShared shared;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE,
                                  SIGSEGV, SIGBUS, SIGFPE, SIGILL,  SIGABRT};

void WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Async-signal-safe: writes what the terminal takes within about a second,
// without blocking, so that a terminal that has stopped reading cannot keep
// a handler from ending the program.
void WriteFromHandler(int fd, const char* bytes, std::size_t length) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return;
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int waits_left = 10;
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN && waits_left-- > 0) {
      pollfd entry{fd, POLLOUT, 0};
      ::poll(&entry, 1, 100);
    } else {
      break;
    }
  }
  ::fcntl(fd, F_SETFL, flags);  // the shell shares this file description
}

// Async-signal-safe: writes the restore bytes and puts the settings back.
void RestoreFromHandler() {
  const int saved_errno = errno;
  WriteFromHandler(shared.out, shared.restore, static_cast<std::size_t>(shared.restore_length));
  if (shared.have_settings) ::tcsetattr(shared.tty_in, TCSANOW, &shared.settings);
  errno = saved_errno;
}

void OnEndingSignal(int signal_number) {
  RestoreFromHandler();
  // The handler was installed with SA_RESETHAND: the signal, raised again,
  // ends the program once this handler returns.
  ::raise(signal_number);
}

void WakeWaiter() {
  const int saved_errno = errno;
  const char byte = 1;
  if (shared.wake_pipe[1] >= 0) (void)!::write(shared.wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void OnStop(int) {
  RestoreFromHandler();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop_set;
  sigemptyset(&stop_set);
  sigaddset(&stop_set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop_set, nullptr);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction again {};
  again.sa_handler = OnStop;
  sigemptyset(&again.sa_mask);
  again.sa_flags = SA_RESTART | SA_ONSTACK;
  ::sigaction(SIGTSTP, &again, nullptr);
  // Running again: continued, or never stopped at all (the system drops a
  // stop signal for a process group no shell controls).  Either way the
  // terminal modes come back as for SIGCONT.
  shared.continued = 1;
  WakeWaiter();
}

void OnContinue(int) {
  shared.continued = 1;
  WakeWaiter();
}
void OnResize(int) {
  shared.resized = 1;
  WakeWaiter();
}

void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags | SA_ONSTACK;
  ::sigaction(signal_number, &action, nullptr);
}

void InstallHandlers() {
  static char alternate_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  ::sigaltstack(&stack, nullptr);
  for (const int signal_number : kEndingSignals) Install(signal_number, OnEndingSignal, static_cast<int>(SA_RESETHAND));
  Install(SIGTSTP, OnStop, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
}

bool SameDevice(int fd_a, int fd_b) {
  struct stat a {}, b {};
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
  shared.tty_in = tty_in_;
  shared.out = tty_out_ >= 0 ? tty_out_ : STDOUT_FILENO;
  shared.have_settings = tty_in_ >= 0 && ::tcgetattr(tty_in_, &shared.settings) == 0;
  if (::pipe2(shared.wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) shared.wake_pipe[0] = shared.wake_pipe[1] = -1;
  InstallHandlers();
}

PosixPort::~PosixPort() {
  if (owns_tty_out_) ::close(tty_out_);
  if (owns_tty_in_) ::close(tty_in_);
}

std::optional<std::string> PosixPort::Env(const char* name) const {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void PosixPort::EnterRawMode() {
  if (!shared.have_settings) return;
  termios raw = shared.settings;
  // No break signal, no CR->NL, no parity checks, no stripping, no XON/XOFF.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF | PARMRK);
  // No output processing: "\n" is not turned into "\r\n".
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // No echo, no line editing, no signals from Ctrl+C / Ctrl+Z / Ctrl+\, no Ctrl+V.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  // read() returns once one byte is there; it is only called after poll().
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(tty_in_, TCSANOW, &raw);
}

void PosixPort::RestoreMode() {
  // TCSANOW, not TCSAFLUSH: keys not yet read stay for whatever reads next.
  if (shared.have_settings) ::tcsetattr(tty_in_, TCSANOW, &shared.settings);
}

WindowSize PosixPort::Size() {
  winsize size{};
  if (tty_out_ < 0 || ::ioctl(tty_out_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

ReadResult PosixPort::ReadTerminal(char* buffer, std::size_t capacity) {
  if (tty_in_ < 0) return {ReadStatus::kEnd, 0};
  return ReadReadyBytes(tty_in_, buffer, capacity);
}

ReadResult PosixPort::ReadInput(char* buffer, std::size_t capacity) {
  return ReadReadyBytes(STDIN_FILENO, buffer, capacity);
}

int PosixPort::UnreadTerminalBytes() {
  if (tty_in_ < 0) return -1;
  if ((PollNow(tty_in_) & (POLLHUP | POLLERR | POLLNVAL)) != 0) return -1;
  int count = 0;
  if (::ioctl(tty_in_, FIONREAD, &count) != 0) return -1;
  return count;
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

void PosixPort::SetEmergencyRestore(std::string_view bytes) {
  const std::size_t length = bytes.size() < sizeof shared.restore ? bytes.size() : sizeof shared.restore;
  shared.restore_length = 0;
  std::memcpy(shared.restore, bytes.data(), length);
  shared.restore_length = static_cast<std::sig_atomic_t>(length);
}

void PosixPort::Wait(bool watch_terminal, bool watch_input, int timeout_ms) {
  // The wake pipe makes a signal that arrives just before poll() still end it.
  pollfd entries[3];
  nfds_t count = 0;
  if (shared.wake_pipe[0] >= 0) entries[count++] = {shared.wake_pipe[0], POLLIN, 0};
  if (watch_terminal && tty_in_ >= 0) entries[count++] = {tty_in_, POLLIN, 0};
  if (watch_input && tty_in_ != STDIN_FILENO) entries[count++] = {STDIN_FILENO, POLLIN, 0};
  ::poll(entries, count, timeout_ms);
}

std::int64_t PosixPort::NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Called at every look, so it makes no system call unless a signal came.
// A handler sets its flag before it writes to the wake pipe and runs to its
// end before this code goes on, so the pipe holds bytes only while a flag is
// set, and emptying it whenever a flag is seen keeps poll from waking at once.
PortSignals PosixPort::TakeSignals() {
  PortSignals signals;
  if (!shared.resized && !shared.continued) return signals;
  char drained[64];
  while (shared.wake_pipe[0] >= 0 && ::read(shared.wake_pipe[0], drained, sizeof drained) > 0) {
  }
  if (shared.resized) {
    shared.resized = 0;
    signals.resized = true;
  }
  if (shared.continued) {
    shared.continued = 0;
    signals.continued = true;
  }
  return signals;
}

void PosixPort::Exit(int status) { std::exit(status); }

}  // namespace terminal
