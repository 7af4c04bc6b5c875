// The keyboard queue, PollKey, WaitKeyPress and the program's end.
#pragma once

#include <string>
#include <string_view>

#include "console/failure.h"
#include "terminal/input_events.h"

namespace terminal {
class Terminal;
}

namespace console {

// Room in the keyboard queue; keys beyond it are dropped.
inline constexpr std::size_t kKeyQueueRoom = 256;

// Connects the console to the terminal: the text screen is what the
// terminal presents, and the keyboard reads it.  Empties the queue.
void AttachTerminal(terminal::Terminal& terminal);

// A keystroke from the terminal joins the queue, also one with no key text
// (a combination that gives nothing, a character with no code page 437
// byte): it is the user's, handed back at the end in its place.  One beyond
// the room is dropped.
void QueueKey(const terminal::KeyEvent& key);

// Takes the oldest keystroke: "" when none is waiting (or for a combination
// that has no key text), one character, or "\0" and the PC extended code.
// With redirected standard input: its next byte; at its end the program ends.
std::string PollKey();

// Blocks until a key goes down after the call began; takes nothing.
void WaitKeyPress();

// Ends the program with status 0; the screen keeps what it shows, the
// cursor shows where the last output left it, queued keys are handed back.
[[noreturn]] void EndProgram();

// How many keystrokes are queued (for tests).
std::size_t QueuedKeys();

}  // namespace console
