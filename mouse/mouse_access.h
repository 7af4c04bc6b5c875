// The program's only path to the mouse: the call routine built from its
// table of hexadecimal byte texts, the register contract and five operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mouse {

// The call routine as byte texts: four lines, items separated by commas,
// each line opening with one blank.
// clang-format off
inline constexpr std::array<std::string_view, 4> MOUSE_ROUTINE_HEX = {
    " 55,89,E5,8B,5E,0C,8B,07,50,8B,5E,0A,8B,07,50,8B",
    " 5E,08,8B,0F,8B,5E,06,8B,17,5B,58,1E,07,CD,33,53",
    " 8B,5E,0C,89,07,58,8B,5E,0A,89,07,8B,5E,08,89,0F",
    " 8B,5E,06,89,17,5D,CA,08,00",
};
// clang-format on

inline constexpr std::size_t kRoutineLength = 57;

// The built routine: exactly 57 bytes once BuildMouseRoutine has run.
extern std::string routine_image;

// What a mouse read fills, in this order.
struct MouseState {
  std::int16_t left_button = 0;   // -1 while down, else 0
  std::int16_t right_button = 0;  // -1 while down, else 0
  std::int16_t pixel_x = 0;       // driver coordinates, 8 per text cell
  std::int16_t pixel_y = 0;
};

// The driver behind the call routine: takes AX, BX, CX, DX and leaves in each
// what the register holds after the call.
using MouseDriver =
    std::function<void(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx)>;
// Installs the driver that CallMouseDriver reaches; an empty one means none.
void SetMouseDriver(MouseDriver driver);

// Fills routine_image from MOUSE_ROUTINE_HEX, item by item.  The table is read
// once: a second call finds the routine built and leaves it as it is.
void BuildMouseRoutine();

// Runs routine_image on the routine's machine (mouse/routine_machine.h) with the four values
// behind the four references it expects, and reads the four values back
// from there after its far return: what the routine hands to the driver and
// writes back decides what the driver gets and what comes back.  While
// routine_image is not built (not 57 bytes) the values stay as they are.
// A fault of the routine (an instruction it may not execute, an access
// outside its segment, more than kRoutineStepLimit instructions) goes to the
// fault report; should that return, the values stay as they are.
void CallMouseDriver(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx);

// Where a routine fault is reported: the program hands it to the console's
// failure report, which ends the program.  With none set, a fault throws
// std::logic_error.  A plain function, so that the mouse knows nothing of
// the console.
using RoutineFaultReport = void (*)(std::string_view report);
void SetRoutineFaultReport(RoutineFaultReport report);

// Function 0: the AX that comes back; non-zero means a mouse is there.
std::int16_t ResetMouse();
void ShowPointer();  // function 1
void HidePointer();  // function 2
// Function 3: buttons (-1 down, 0 up) from BX bits 0 and 1, x from CX, y from DX.
void ReadMouse(std::int16_t& left_button, std::int16_t& right_button, std::int16_t& pixel_x,
               std::int16_t& pixel_y);
// Function 4 with CX = x, DX = y; the caller's values stay as they are.
void MovePointer(std::int16_t x, std::int16_t y);

}  // namespace mouse
