// The console failure, the end for an argument out of range.  Declared apart
// from the keyboard so that the text screen can report one without knowing
// the keyboard; defined with the program's end in keyboard.cpp.
#pragma once

#include <string_view>

namespace console {

// A console failure: on a new line `what`, an empty line, the prompt to
// press a key; queued keys discarded, one key awaited, status 0.
[[noreturn]] void ConsoleFailure(std::string_view what);

}  // namespace console
