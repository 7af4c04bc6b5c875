// The program's own flow: start-up and mouse detection, the menu loop with
// its answers, the mouse test screen.
#pragma once

#include <cstdint>
#include <string>

#include "mouse/mouse_access.h"

namespace app {

// The program's state, kept in one place.
extern std::int16_t has_mouse;           // what ResetMouse answered; non-zero: a mouse is there
extern mouse::MouseState current_mouse;  // written by ReadMouse only
extern std::int16_t cell_column;         // the text cell under the pointer
extern std::int16_t cell_row;
extern std::int16_t chosen_row;  // the accepted entry's row, 3 to 7
extern std::string last_key;     // the key taken at the return bar

// Puts the program's own state back as it is at program start.
void ResetProgramState();

// The program entry; ends only through EndProgram.
[[noreturn]] void StartUp();

[[noreturn]] void RunMenu();
void DrawMenu();
std::int16_t WaitForSelection();
// The 1-based text cell for driver coordinate p: p / 8 + 1, rounded half to even.
std::int16_t PixelToCell(std::int16_t p);
void ShowAnswer(std::int16_t row);
void ShowReturnBar();
void RunMouseTest();

}  // namespace app
