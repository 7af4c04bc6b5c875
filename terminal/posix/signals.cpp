#include "terminal/posix/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "terminal/posix/owed_answer.h"

namespace terminal::posix {
namespace {

// Room for the restore bytes, CAN included.
constexpr std::size_t kRestoreRoom = 512;
// Cancels a sequence cut off mid-way, so that the restore after it is read
// as it stands; outside a sequence terminals ignore it.
constexpr char kCancel = 0x18;

// The restore bytes in two slots: the program fills the one not in use and
// then switches, so that a handler always finds one whole.
struct RestoreSlot {
  char bytes[kRestoreRoom] = {};
  std::size_t length = 0;
};

// What the signal handlers need, kept where they can reach it with
// async-signal-safe calls only.
struct HandlerState {
  int tty_in = -1;
  // The handlers' own file description of the output, non-blocking (-1:
  // none); owned unless it is the program's own descriptor of a regular file.
  int restore_fd = -1;
  bool owns_restore_fd = false;
  bool have_settings = false;
  termios shell_settings{};   // as the shell had them at start
  sigset_t handled_mask{};    // blocked while any handler runs
  sigset_t ending_mask{};     // the handled signals that end the program
  sigset_t inherited_mask{};  // the mask the program started with
  RestoreSlot slots[2];
  volatile std::sig_atomic_t active_slot = 0;
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t continued = 0;
  int wake_pipe[2] = {-1, -1};  // a byte is written here on every signal that asks for work
};
HandlerState handler_state;
// Run by RestoreFromHandler before the settings (SetDeviceRestore).
std::atomic<DeviceRestore> device_restore{nullptr};

// Every catchable signal whose default action ends the process.  Each one
// restores the terminal, with all of these and the ones below blocked, and
// then ends the program by the same signal.
// clang-format off
constexpr int kEndingSignals[] = {
    SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
    SIGXCPU, SIGXFSZ, SIGSYS,  SIGTRAP, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// clang-format on
// The signals that leave requests for the program.
constexpr int kRequestSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

// Calls `act` for every signal this file handles: the ones above and the
// real-time signals, which also end the process by default.
template <typename Act>
void ForEachHandledSignal(Act act) {
  for (const int signal_number : kEndingSignals) act(signal_number, true);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    act(signal_number, true);
  }
#endif
  for (const int signal_number : kRequestSignals) act(signal_number, false);
}

// Blocked while any handler runs.
sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  ForEachHandledSignal([&set](int signal_number, bool) { sigaddset(&set, signal_number); });
  return set;
}

// Async-signal-safe once InstallHandlers has set the mask.
void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = handler_state.handled_mask;
  action.sa_flags = flags | SA_ONSTACK;
  ::sigaction(signal_number, &action, nullptr);
}

// A file description of its own for the file `fd` writes to, non-blocking,
// so that the handlers can never block on it and the flags of the one the
// shell shares stay as they are; -1 when none can be had.  A regular file
// never blocks, and a new description of it would write from its start: its
// own descriptor is kept (owned false).
int OpenRestoreFd(int fd, bool& owned) {
  owned = false;
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return -1;
  if (S_ISREG(info.st_mode)) return fd;
  const int own = OpenOwnDescription(fd, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  owned = own >= 0;
  return own;
}

// Async-signal-safe: writes what can be written now, without waiting;
// returns how many bytes went.
std::size_t WriteNow(int fd, const char* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t written = ::write(fd, bytes + done, length - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return done;
}

// Async-signal-safe: writes the rest as the terminal takes it within about
// a second, so that a terminal that has stopped reading cannot keep a
// handler from ending the program.
void WriteWithin(int fd, const char* bytes, std::size_t length) {
  for (int waits_left = 10; length > 0 && waits_left > 0; --waits_left) {
    pollfd entry{fd, POLLOUT, 0};
    ::poll(&entry, 1, 100);
    const std::size_t done = WriteNow(fd, bytes, length);
    bytes += done;
    length -= done;
  }
}

// Async-signal-safe: whether the program's process group is the
// terminal's foreground, or it has no terminal.  Stopped or in the
// background, the terminal is another job's: the stop restored it already,
// and a write or a change of its settings would only stop the program
// again (SIGTTOU) or write over the shell's screen.
bool TerminalInForeground() {
  if (handler_state.tty_in < 0) return true;
  const pid_t foreground = ::tcgetpgrp(handler_state.tty_in);
  return foreground < 0 || foreground == ::getpgrp();
}

// Async-signal-safe: puts the terminal back, when it is the program's.  The restore bytes go first,
// so that mouse reporting is off before the settings bring echo back; when
// the terminal has stopped reading they would not fit, so the output still
// unsent is discarded (its cut-off sequence ended by the CAN the restore
// begins with) and they go again whole.  The settings follow at once, so
// that even a SIGKILL while the rest waits leaves them as they were.
void RestoreFromHandler() {
  const int saved_errno = errno;
  if (!TerminalInForeground()) return;
  const RestoreSlot& slot = handler_state.slots[handler_state.active_slot];
  std::atomic_signal_fence(std::memory_order_acquire);
  std::size_t sent = 0;
  if (handler_state.restore_fd >= 0) {
    sent = WriteNow(handler_state.restore_fd, slot.bytes, slot.length);
    if (sent < slot.length) {
      ::tcflush(handler_state.restore_fd, TCOFLUSH);
      sent = WriteNow(handler_state.restore_fd, slot.bytes, slot.length);
    }
  }
  if (const DeviceRestore restore = device_restore.load()) restore();
  if (handler_state.have_settings)
    ::tcsetattr(handler_state.tty_in, TCSANOW, &handler_state.shell_settings);
  if (handler_state.restore_fd >= 0 && sent < slot.length) {
    WriteWithin(handler_state.restore_fd, slot.bytes + sent, slot.length - sent);
  }
  errno = saved_errno;
}

void OnEndingSignal(int signal_number) {
  RestoreFromHandler();
  // The handler was installed with SA_RESETHAND: the signal, raised again
  // and then let through alone, ends the program here.  Any other signal
  // that came meanwhile stays blocked, so the first one decides the end.
  ::raise(signal_number);
  sigset_t only_this;
  sigemptyset(&only_this);
  sigaddset(&only_this, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only_this, nullptr);
}

void WakeWaiter() {
  const int saved_errno = errno;
  const char byte = 1;
  if (handler_state.wake_pipe[1] >= 0) (void)!::write(handler_state.wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

// A stop while the terminal owes an answer to the program's question waits
// for it first (within the time it is owed), keeping what it reads for the
// program, so that the answer never reaches the shell; a signal that ends
// the program still ends it meanwhile.
void OnStop(int) {
  const int saved_errno = errno;
  if (TerminalInForeground()) WaitForOwedAnswer(handler_state.ending_mask);
  errno = saved_errno;
  RestoreFromHandler();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop_set;
  sigemptyset(&stop_set);
  sigaddset(&stop_set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop_set, nullptr);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  Install(SIGTSTP, OnStop, SA_RESTART);
  // Running again: continued, or never stopped at all (the system drops a
  // stop signal for a process group no shell controls).  Either way the
  // terminal modes come back as for SIGCONT.
  handler_state.continued = 1;
  WakeWaiter();
}

void OnContinue(int) {
  handler_state.continued = 1;
  WakeWaiter();
}
void OnResize(int) {
  handler_state.resized = 1;
  WakeWaiter();
}

void InstallHandlers() {
  static char alternate_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  ::sigaltstack(&stack, nullptr);
  handler_state.handled_mask = HandledSignals();
  handler_state.ending_mask = handler_state.handled_mask;
  for (const int signal_number : kRequestSignals)
    sigdelset(&handler_state.ending_mask, signal_number);
  ForEachHandledSignal([](int signal_number, bool ends) {
    if (ends) Install(signal_number, OnEndingSignal, static_cast<int>(SA_RESETHAND));
  });
  Install(SIGTSTP, OnStop, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
}

void ResetToDefault(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

int OpenOwnDescription(int fd, int flags) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  int own = ::open(path, flags);
  if (own < 0) {
    if (const char* name = ::ttyname(fd)) own = ::open(name, flags);
  }
  return own;
}

void EnableSignalHandling(int tty_in, const termios* shell_settings, int out) {
  handler_state.tty_in = tty_in;
  handler_state.restore_fd = OpenRestoreFd(out, handler_state.owns_restore_fd);
  handler_state.have_settings = tty_in >= 0 && shell_settings != nullptr;
  if (handler_state.have_settings) handler_state.shell_settings = *shell_settings;
  if (::pipe2(handler_state.wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
    handler_state.wake_pipe[0] = handler_state.wake_pipe[1] = -1;
  InstallHandlers();
  // A parent may have blocked them: a resize or a kill would never arrive.
  ::sigprocmask(SIG_UNBLOCK, &handler_state.handled_mask, &handler_state.inherited_mask);
}

void DisableSignalHandling() {
  ForEachHandledSignal([](int signal_number, bool) { ResetToDefault(signal_number); });
  ::sigprocmask(SIG_SETMASK, &handler_state.inherited_mask, nullptr);
  if (handler_state.owns_restore_fd) ::close(handler_state.restore_fd);
  handler_state.restore_fd = -1;
  handler_state.owns_restore_fd = false;
  for (int& fd : handler_state.wake_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void SetSignalRestoreBytes(std::string_view bytes) {
  const int next = 1 - handler_state.active_slot;
  RestoreSlot& slot = handler_state.slots[next];
  const std::size_t length = std::min(bytes.size(), kRestoreRoom - 1);
  slot.bytes[0] = kCancel;
  std::memcpy(slot.bytes + 1, bytes.data(), length);
  slot.length = length + 1;
  std::atomic_signal_fence(std::memory_order_release);
  handler_state.active_slot = next;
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
vt::PortSignals TakeSignalRequests() {
  vt::PortSignals signals;
  while (handler_state.resized || handler_state.continued) {
    if (handler_state.resized) {
      handler_state.resized = 0;
      signals.resized = true;
    }
    if (handler_state.continued) {
      handler_state.continued = 0;
      signals.continued = true;
    }
    char drained[64];
    while (handler_state.wake_pipe[0] >= 0 &&
           ::read(handler_state.wake_pipe[0], drained, sizeof drained) > 0) {
    }
  }
  return signals;
}

void SetDeviceRestore(DeviceRestore restore) { device_restore.store(restore); }

void ReinstallStopHandler() { Install(SIGTSTP, OnStop, SA_RESTART); }

int SignalWakeFd() { return handler_state.wake_pipe[0]; }

}  // namespace terminal::posix
