// The mouse through libgpm, or none where the build lacks it.
#include <poll.h>

#include <cstdlib>
#include <optional>
#include <string>

#ifdef MAUSMENU_HAVE_GPM
#include <gpm.h>
#endif

#include "terminal/linux_console/console_system_linux.h"
#include "terminal/posix/signals.h"

namespace terminal::linux_console {

#ifdef MAUSMENU_HAVE_GPM
// Motion, drags, presses and releases, all of them the program's: gpm
// draws no pointer and does no selection of its own.  libgpm takes a TERM
// beginning with "xterm" for an xterm and then talks no gpm at all, so
// TERM is hidden from it while it connects.
bool LinuxConsoleSystem::OpenMouse() {
  Gpm_Connect connect{};
  connect.eventMask = GPM_MOVE | GPM_DRAG | GPM_DOWN | GPM_UP;
  connect.defaultMask = 0;
  connect.minMod = 0;
  connect.maxMod = static_cast<unsigned short>(~0);
  const char* term = std::getenv("TERM");
  const std::optional<std::string> saved_term =
      term ? std::optional<std::string>(term) : std::nullopt;
  ::setenv("TERM", "linux", 1);
  const int opened = Gpm_Open(&connect, 0);
  if (saved_term) {
    ::setenv("TERM", saved_term->c_str(), 1);
  } else {
    ::unsetenv("TERM");
  }
  // libgpm puts its own stop handler in place of the program's.
  posix::ReinstallStopHandler();
  mouse_open_ = opened >= 0 && gpm_fd >= 0;
  if (!mouse_open_) {
    if (opened >= 0) Gpm_Close();
    return false;
  }
  tty_->SetExtraWaitFd(gpm_fd);
  return true;
}

std::optional<GpmEvent> LinuxConsoleSystem::ReadMouse() {
  if (!mouse_open_) return std::nullopt;
  pollfd entry{gpm_fd, POLLIN, 0};
  if (::poll(&entry, 1, 0) <= 0) return std::nullopt;
  Gpm_Event event{};
  if (Gpm_GetEvent(&event) != 1) {
    CloseMouse();  // gpm went away: no mouse from now on
    return std::nullopt;
  }
  return GpmEvent{static_cast<unsigned>(event.type),
                  static_cast<unsigned>(event.buttons),
                  event.x,
                  event.y,
                  event.dx,
                  event.dy};
}

void LinuxConsoleSystem::CloseMouse() {
  if (!mouse_open_) return;
  tty_->SetExtraWaitFd(-1);
  Gpm_Close();
  mouse_open_ = false;
}
#else
bool LinuxConsoleSystem::OpenMouse() { return false; }
std::optional<GpmEvent> LinuxConsoleSystem::ReadMouse() { return std::nullopt; }
void LinuxConsoleSystem::CloseMouse() {}
#endif

}  // namespace terminal::linux_console
