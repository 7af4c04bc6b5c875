// The inside of CallMouseDriver, for the tests that follow the call routine
// step by step: the 8086 machine it runs the routine on, how it is set up
// for a call, what answers the routine's interrupt, and the fault texts.
// The program needs none of it (mouse/mouse_access.h is its path to the
// mouse); the definitions live in mouse/mouse_access.cpp beside the call
// they make up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mouse/routine_cpu.h"

namespace mouse {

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

}  // namespace mouse
