// The console failures: the end for an argument out of range and for
// exhausted memory.  Declared apart from the keyboard so that the text
// screen can report one without knowing the keyboard.  The memory failure
// is defined in failure.cpp; ConsoleFailure, which waits for a key and ends
// the program, with the keyboard in keyboard.cpp (defined here it would
// make failure and text_screen include each other).
#pragma once

#include <string_view>

namespace console {

// A console failure: on a new line `what`, an empty line, the prompt to
// press a key; queued keys discarded, one key awaited, status 0.
[[noreturn]] void ConsoleFailure(std::string_view what);

// Exhausted memory: the console failure "Nicht genuegend Speicher", made
// without allocating.  Should the report itself fail, the program ends as
// by a crash (SIGABRT), which still restores the terminal.
[[noreturn]] void MemoryFailure();

// Too little memory to start: until InstallMemoryFailureHandlers, a failed
// allocation ends the program at once with the one line "Nicht genuegend
// Speicher" on standard error and status 1, and no text of the runtime's.
// The first step of main.
void InstallStartMemoryFailure();

// Makes every failed allocation end with MemoryFailure: as the new-handler,
// and in a terminate handler for a std::bad_alloc thrown past it.
void InstallMemoryFailureHandlers();

}  // namespace console
