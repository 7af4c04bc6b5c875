/*
 * Builds the bytes that undo the terminal modes in one appending function, which the
 * string-returning form wraps, so both yield the same sequence.
 */
#include "terminal/vt/control_sequences.h"

namespace terminal::vt {
namespace {

// Colours reset, cursor shown: what every way out leaves behind.
constexpr std::string_view kColorsResetCursorShown = "\x1b[0m\x1b[?25h";

}  // namespace

std::string RestoreBytes(bool mouse_reporting, const EndPicture& picture,
                         std::optional<CursorPlace> cursor) {
  std::string bytes;
  AppendRestoreBytes(bytes, mouse_reporting, picture, cursor);
  return bytes;
}

void AppendRestoreBytes(std::string& out, bool mouse_reporting, const EndPicture& picture,
                        std::optional<CursorPlace> cursor) {
  if (mouse_reporting) out += kMouseReportingOff;
  // Goes before the cursor move and colour reset, because drawing this cell changes both position
  // and colours.
  out += picture.pointer_cell;
  if (picture.notice) {
    // The erase acts on the cursor's row, so the move comes first.
    AppendCursorMove(out, 1, 1);
    out += kEraseLine;
  } else if (cursor) {
    AppendCursorMove(out, cursor->row, cursor->column);
  }
  out += kColorsResetCursorShown;
}

}  // namespace terminal::vt
