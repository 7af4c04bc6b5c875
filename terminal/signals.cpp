#include "terminal/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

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

constexpr int kRequestSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

void ResetToDefault(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void EnableSignalHandling(int tty_in, int out) {
  shared.tty_in = tty_in;
  shared.out = out;
  shared.have_settings = tty_in >= 0 && ::tcgetattr(tty_in, &shared.settings) == 0;
  if (::pipe2(shared.wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) shared.wake_pipe[0] = shared.wake_pipe[1] = -1;
  InstallHandlers();
}

void DisableSignalHandling() {
  for (const int signal_number : kEndingSignals) ResetToDefault(signal_number);
  for (const int signal_number : kRequestSignals) ResetToDefault(signal_number);
  for (int& fd : shared.wake_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void SetSignalRestoreBytes(std::string_view bytes) {
  const std::size_t length = bytes.size() < sizeof shared.restore ? bytes.size() : sizeof shared.restore;
  shared.restore_length = 0;
  std::memcpy(shared.restore, bytes.data(), length);
  shared.restore_length = static_cast<std::sig_atomic_t>(length);
}

// The wake pipe must hold a byte exactly while a flag is set: a byte with
// no flag would end every wait at once (the idle program spins), a flag with
// no byte would let a wait sleep through its request.  A handler sets its
// flag and then writes its byte, and runs whole between two steps of this
// code.  So the flags are taken first, the pipe emptied after, and the
// flags looked at once more: a signal that came between taking and emptying
// left its flag set (its byte was emptied with the others), and is taken in
// the next round.  Once a round ends with no flag set, every flag set later
// comes with a byte written later, and no byte is left without its flag.
PortSignals TakeSignalRequests() {
  PortSignals signals;
  while (shared.resized || shared.continued) {
    if (shared.resized) {
      shared.resized = 0;
      signals.resized = true;
    }
    if (shared.continued) {
      shared.continued = 0;
      signals.continued = true;
    }
    char drained[64];
    while (shared.wake_pipe[0] >= 0 && ::read(shared.wake_pipe[0], drained, sizeof drained) > 0) {
    }
  }
  return signals;
}

int SignalWakeFd() { return shared.wake_pipe[0]; }

}  // namespace terminal
