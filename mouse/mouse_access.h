// The program's only path to the mouse: the call routine built from its
// table of hexadecimal byte texts, the register contract and five operations.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "mouse/routine_cpu.h"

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

// Runs routine_image on the routine's machine (below) with the four values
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

// The routine's machine, as CallMouseDriver sets it up for every call.  One
// segment: CS, DS and SS hold kRoutineSegment; the four values lie at
// kValueOffsets (AX, BX, CX, DX), routine_image at kRoutineOffset; SP stands
// at kStackAtCall before the pushes, so the first push writes at FFFEh.
// The rest of the segment keeps what earlier calls left there, as memory does.
inline constexpr std::uint16_t kRoutineSegment = 0x1000;
inline constexpr std::array<std::uint16_t, 4> kValueOffsets = {0x0100, 0x0102, 0x0104, 0x0106};
inline constexpr std::uint16_t kRoutineOffset = 0x0200;
inline constexpr std::uint16_t kStackAtCall = 0x0000;
// The far call's return address, in the caller's code segment (ES holds that
// segment too at the call, so that the routine's ES = DS shows).
inline constexpr std::uint16_t kCallerSegment = 0x0800;
inline constexpr std::uint16_t kCallerReturnOffset = 0x0040;
// The routine runs 29 instructions; a run still going after this many ends
// with a fault instead of hanging the program.
inline constexpr int kRoutineStepLimit = 1000;
inline constexpr std::uint8_t kMouseInterrupt = 0x33;

// The machine of the latest call (tests look into it afterwards).
extern RoutineCpu routine_cpu;

// `cpu` as at the routine's first instruction: the four values and
// routine_image placed, the general registers 0, the references pushed (the
// AX reference first), then the return segment and offset; CS:IP on the
// image's first byte.
void EnterMouseRoutine(RoutineCpu& cpu, std::int16_t ax, std::int16_t bx, std::int16_t cx,
                       std::int16_t dx);

// What stands behind interrupt `vector`, run after StepRoutine stopped on
// it: for 33h the installed driver takes AX, BX, CX, DX and leaves its
// answers there; any other vector, or 33h with no driver, changes nothing.
// Ends with the iret.
void AnswerInterrupt(RoutineCpu& cpu, std::uint8_t vector);

// The fault report for a run that ended in `fault` with IP at `ip`, e.g.
// "Unzulaessiger Befehl im Mausaufruf an Position 12": the position counts
// the image's bytes from 1 (beyond 57 past its end, wrapping at 64 KiB).
// Made in `buffer`, without allocating.
inline constexpr std::size_t kFaultTextRoom = 80;
std::string_view RoutineFaultText(StepEnd fault, std::uint16_t ip, char (&buffer)[kFaultTextRoom]);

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
