// A real-mode 8086 reduced to the instructions that a far-callable routine
// like the mouse call routine uses, over one 64 KiB segment that holds the
// routine, its data and its stack.  Pure: no I/O.  An interrupt is handed
// back to the caller, which stands in for whatever sits behind the vector.
//
// The instructions it executes, and nothing else:
//   50+r / 58+r     push r16 / pop r16 (AX CX DX BX SP BP SI DI)
//   06 0E 16 1E     push ES / CS / SS / DS
//   07 17 1F        pop ES / SS / DS       (0F, the 8086's pop CS, is refused)
//   89 /r, 8B /r    mov r/m16,r16 and mov r16,r/m16 with r/m = [BX] (mod 00,
//                   r/m 111) or [BP+disp8] (mod 01, r/m 110); with mod 11 only
//                   mov BP,SP (89 E5 or 8B EC)
//   CD ib           int imm8
//   CA iw           retf imm16
// as an 8086 executes them: push SP stores SP after its decrement, pop SP
// leaves the popped value, disp8 is sign-extended, and every offset (IP, SP,
// effective addresses, the second byte of a word) wraps within the segment.
#pragma once

#include <array>
#include <cstdint>

namespace mouse {

// The 8086's register numbers, as the instruction encodings use them.
enum Register : std::uint8_t { kAX, kCX, kDX, kBX, kSP, kBP, kSI, kDI };
enum SegmentRegister : std::uint8_t { kES, kCS, kSS, kDS };

// FLAGS as an 8086 pushes it with interrupts enabled: bits 12-15 and bit 1
// always read as 1, IF (bit 9) set.
inline constexpr std::uint16_t kFlagsAtCall = 0xF202;

struct RoutineCpu {
  std::array<std::uint16_t, 8> regs{};   // indexed by Register
  std::array<std::uint16_t, 4> sregs{};  // indexed by SegmentRegister
  std::uint16_t ip = 0;
  std::uint16_t flags = kFlagsAtCall;
  // The selector of the one segment there is.  CS always holds it while the
  // routine runs; a data or stack access through DS or SS holding any other
  // selector would reach memory this machine does not have, and faults.
  std::uint16_t segment = 0;
  // The caller's return address: a far return that lands here ends the run.
  std::uint16_t exit_segment = 0;
  std::uint16_t exit_offset = 0;
  std::array<std::uint8_t, 0x10000> memory{};
};

enum class StepEnd : std::uint8_t {
  kNext,            // executed; the next instruction is at CS:IP
  kInterrupt,       // int executed up to its handler: FLAGS, CS and IP are
                    // pushed; the caller acts as the handler, then calls
                    // ReturnFromInterrupt
  kReturned,        // a far return landed on the exit address
  kNotAllowed,      // not one of the instructions above
  kOutsideSegment,  // an access through DS or SS not holding the segment, or
                    // a far return to another segment than the exit's
  kStepLimit,       // RunRoutine only: the step budget ran out
};

// How a step or a run ended.  On a fault (kNotAllowed, kOutsideSegment,
// kStepLimit) nothing has changed and IP stands on the instruction concerned.
struct StepResult {
  StepEnd end = StepEnd::kNext;
  std::uint8_t vector = 0;  // with kInterrupt: the interrupt's number
};

// Executes the instruction at CS:IP.
StepResult StepRoutine(RoutineCpu& cpu);

// Steps until an interrupt, the far return to the exit address or a fault.
// Every executed instruction costs one of `steps_left`; with none left the
// run stops before the next one with kStepLimit.
StepResult RunRoutine(RoutineCpu& cpu, int& steps_left);

// The handler's iret: pops IP, CS and FLAGS.
void ReturnFromInterrupt(RoutineCpu& cpu);

// A word at `offset` in the segment, low byte first; the high byte of a word
// at FFFFh is the one at 0000h, as on an 8086.
inline std::uint16_t ReadWord(const RoutineCpu& cpu, std::uint16_t offset) {
  const std::uint8_t low = cpu.memory[offset];
  const std::uint8_t high = cpu.memory[static_cast<std::uint16_t>(offset + 1)];
  return static_cast<std::uint16_t>(low | high << 8);
}

inline void WriteWord(RoutineCpu& cpu, std::uint16_t offset, std::uint16_t value) {
  cpu.memory[offset] = static_cast<std::uint8_t>(value);
  cpu.memory[static_cast<std::uint16_t>(offset + 1)] = static_cast<std::uint8_t>(value >> 8);
}

// SP -= 2, then the word at SS:SP; the caller makes sure SS holds the segment.
inline void PushWord(RoutineCpu& cpu, std::uint16_t value) {
  std::uint16_t& sp = cpu.regs[kSP];
  sp = static_cast<std::uint16_t>(sp - 2);
  WriteWord(cpu, sp, value);
}

}  // namespace mouse
