// The signal handlers: every signal that ends the program, and a stop from
// outside, first put the terminal back with async-signal-safe calls; a
// window resize and a continue after a stop are left as requests for the
// program, which its waits notice through the wake descriptor.
#pragma once

#include <termios.h>

#include <string_view>

#include "terminal/vt/vt_port.h"

namespace terminal::posix {

// Installs the handlers, on an alternate stack, each with all of them
// blocked while it runs.  `tty_in` is the terminal (-1: none) whose
// settings, as the shell had them (`shell_settings`, nullptr: none), the
// handlers put back; `out` is where they write the restore bytes, through
// a non-blocking file description of their own opened now, so that the
// flags of the one the shell shares never change.  The signals handled are
// unblocked, whatever mask the program inherited.
void EnableSignalHandling(int tty_in, const termios* shell_settings, int out);
// Puts back the default actions and the inherited signal mask, and closes
// the wake descriptor.
void DisableSignalHandling();

// The bytes a handler writes when it restores the terminal, after a CAN
// (18h) that ends any sequence its output was cut off in; at most 511 are
// kept.  Safe against a handler that interrupts it: the handler finds the
// bytes before or after, whole.
void SetSignalRestoreBytes(std::string_view bytes);

// A restore of the device's own that every handler that restores the
// terminal runs first (the Linux console's keyboard mode and lock flags);
// it must be async-signal-safe.  nullptr: none.
using DeviceRestore = void (*)();
void SetDeviceRestore(DeviceRestore restore);
// Installs the stop handler again, after a library replaced it (libgpm
// installs its own when it connects).
void ReinstallStopHandler();

// The requests signals have left since the last call, and clears them.
// Makes no system call unless one was left.
vt::PortSignals TakeSignalRequests();

// Readable whenever a request is waiting, so that a signal that arrives just
// before poll() still ends it; -1 when there is none.
int SignalWakeFd();

// A file description of its own for the file `fd` refers to, opened with
// `flags` (through /proc/self/fd, else by the terminal's name), so that
// its flags are its own; -1 when none opens.
int OpenOwnDescription(int fd, int flags);

}  // namespace terminal::posix
