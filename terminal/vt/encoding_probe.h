// How the program tells whether the terminal decodes UTF-8: it writes ä in
// UTF-8 at the start of row 2 and asks where the cursor went.  One cell
// means UTF-8, two an 8-bit terminal.  Until the answer, and without one, the
// locale decides.  Pure rules; the asking is the terminal's (terminal.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/glyphs.h"
#include "terminal/vt/vt_port.h"

namespace terminal::vt {

// The cursor to row 2, column 1; C3 A4 (ä in UTF-8); ESC [ 6 n; the row
// erased again (ESC [ 2 K), so that nothing of the question stays on the
// screen.  Sent on the erased screen, never over the user's.  Asked from
// row 2, so that its answer ESC [ 2 ; c R, however late or often it comes,
// never has the form of a key (F3 with a modifier is ESC [ 1 ; m R).
inline constexpr std::string_view kEncodingProbe = "\x1b[2H\xC3\xA4\x1b[6n\x1b[2K";
// How long the answer is awaited after the probe was written.
inline constexpr std::int64_t kEncodingProbeMs = 200;
// How long after the probe was written a later answer is still recognised
// (never taken for a key); a terminal that has not answered by then counts
// as one that never answers, and nothing more is read to look for it.
inline constexpr std::int64_t kLateProbeAnswerMs = 2000;

// Whether the answer from a window of `size` can tell: it needs row 2 (from
// row 1 the answer has the form of Shift+F3) and 3 columns (in fewer the
// two cells of an 8-bit terminal stop at the edge like the one of UTF-8).
// A size of 0x0 is unknown and counts as 80x25.
bool EncodingProbeFits(WindowSize size);

// The encoding the locale's codeset (port.h, LocaleCodeset) stands for:
// Latin-1 for ISO-8859-1 and ISO-8859-15, UTF-8 for anything else, none
// included (the C locale mostly means "not set" on a UTF-8 terminal).
Encoding EncodingFromCodeset(const std::optional<std::string>& codeset);

// The encoding the answer's column shows: 2 is UTF-8 (ä took one cell),
// any other column an 8-bit terminal (each byte a cell).
Encoding EncodingFromProbeColumn(int column);

}  // namespace terminal::vt
