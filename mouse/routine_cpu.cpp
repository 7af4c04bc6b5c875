#include "mouse/routine_cpu.h"

namespace mouse {
namespace {

// INT clears TF (bit 8) and IF (bit 9) for its handler.
constexpr std::uint16_t kTrapAndInterruptFlags = 0x0300;

constexpr StepResult kNotAllowed{StepEnd::kNotAllowed};
constexpr StepResult kOutsideSegment{StepEnd::kOutsideSegment};
constexpr StepResult kNext{StepEnd::kNext};

std::uint8_t FetchByte(const RoutineCpu& cpu, std::uint16_t& ip) {
  const std::uint8_t byte = cpu.memory[ip];
  ip = static_cast<std::uint16_t>(ip + 1);
  return byte;
}

std::uint16_t FetchWord(const RoutineCpu& cpu, std::uint16_t& ip) {
  const std::uint16_t word = ReadWord(cpu, ip);
  ip = static_cast<std::uint16_t>(ip + 2);
  return word;
}

bool Reaches(const RoutineCpu& cpu, SegmentRegister segment_register) {
  return cpu.sregs[segment_register] == cpu.segment;
}

std::uint16_t PopWord(RoutineCpu& cpu) {
  std::uint16_t& sp = cpu.regs[kSP];
  const std::uint16_t value = ReadWord(cpu, sp);
  sp = static_cast<std::uint16_t>(sp + 2);
  return value;
}

// push r16 reads the register after the decrement: push SP stores the new SP.
StepResult PushRegister(RoutineCpu& cpu, Register pushed, std::uint16_t next_ip) {
  if (!Reaches(cpu, kSS)) return kOutsideSegment;
  std::uint16_t& sp = cpu.regs[kSP];
  sp = static_cast<std::uint16_t>(sp - 2);
  WriteWord(cpu, sp, cpu.regs[pushed]);
  cpu.ip = next_ip;
  return kNext;
}

// pop r16 stores after the increment: pop SP leaves the popped value in SP.
StepResult PopRegister(RoutineCpu& cpu, Register popped, std::uint16_t next_ip) {
  if (!Reaches(cpu, kSS)) return kOutsideSegment;
  const std::uint16_t value = PopWord(cpu);
  cpu.regs[popped] = value;
  cpu.ip = next_ip;
  return kNext;
}

StepResult PushSegment(RoutineCpu& cpu, SegmentRegister pushed, std::uint16_t next_ip) {
  if (!Reaches(cpu, kSS)) return kOutsideSegment;
  PushWord(cpu, cpu.sregs[pushed]);
  cpu.ip = next_ip;
  return kNext;
}

StepResult PopSegment(RoutineCpu& cpu, SegmentRegister popped, std::uint16_t next_ip) {
  if (!Reaches(cpu, kSS)) return kOutsideSegment;
  cpu.sregs[popped] = PopWord(cpu);
  cpu.ip = next_ip;
  return kNext;
}

// 89 /r (to r/m) and 8B /r (to reg).  ModRM: mod in bits 7-6, reg in 5-3,
// r/m in 2-0.  Memory operands: [BX] through DS, [BP+disp8] through SS.
StepResult Move(RoutineCpu& cpu, bool to_register, std::uint16_t ip) {
  const std::uint8_t modrm = FetchByte(cpu, ip);
  const unsigned mod = modrm >> 6;
  const unsigned reg = (modrm >> 3) & 7u;
  const unsigned rm = modrm & 7u;
  if (mod == 3) {
    const unsigned destination = to_register ? reg : rm;
    const unsigned source = to_register ? rm : reg;
    if (destination != kBP || source != kSP) return kNotAllowed;
    cpu.regs[kBP] = cpu.regs[kSP];
    cpu.ip = ip;
    return kNext;
  }
  std::uint16_t offset = 0;
  SegmentRegister segment_register = kDS;
  if (mod == 0 && rm == 7) {
    offset = cpu.regs[kBX];
  } else if (mod == 1 && rm == 6) {
    const auto displacement = static_cast<std::int8_t>(FetchByte(cpu, ip));
    offset = static_cast<std::uint16_t>(cpu.regs[kBP] + displacement);
    segment_register = kSS;
  } else {
    return kNotAllowed;
  }
  if (!Reaches(cpu, segment_register)) return kOutsideSegment;
  if (to_register) {
    cpu.regs[reg] = ReadWord(cpu, offset);
  } else {
    WriteWord(cpu, offset, cpu.regs[reg]);
  }
  cpu.ip = ip;
  return kNext;
}

// CD ib: FLAGS pushed, TF and IF cleared, CS and the return IP pushed.  IP
// is left on the next instruction; the handler's iret pops it back anyway.
StepResult Interrupt(RoutineCpu& cpu, std::uint16_t ip) {
  const std::uint8_t vector = FetchByte(cpu, ip);
  if (!Reaches(cpu, kSS)) return kOutsideSegment;
  PushWord(cpu, cpu.flags);
  cpu.flags = static_cast<std::uint16_t>(cpu.flags & ~kTrapAndInterruptFlags);
  PushWord(cpu, cpu.sregs[kCS]);
  PushWord(cpu, ip);
  cpu.ip = ip;
  return {StepEnd::kInterrupt, vector};
}

// CA iw: pops IP and CS, then releases iw more bytes of stack.  Landing in
// the segment runs on there; landing anywhere but the exit address outside
// it would run code this machine does not have.
StepResult FarReturn(RoutineCpu& cpu, std::uint16_t ip) {
  const std::uint16_t released = FetchWord(cpu, ip);
  if (!Reaches(cpu, kSS)) return kOutsideSegment;
  const std::uint16_t sp = cpu.regs[kSP];
  const std::uint16_t new_ip = ReadWord(cpu, sp);
  const std::uint16_t new_cs = ReadWord(cpu, static_cast<std::uint16_t>(sp + 2));
  const bool at_exit = new_cs == cpu.exit_segment && new_ip == cpu.exit_offset;
  if (!at_exit && new_cs != cpu.segment) return kOutsideSegment;
  cpu.regs[kSP] = static_cast<std::uint16_t>(sp + 4 + released);
  cpu.sregs[kCS] = new_cs;
  cpu.ip = new_ip;
  return at_exit ? StepResult{StepEnd::kReturned} : kNext;
}

}  // namespace

void ReturnFromInterrupt(RoutineCpu& cpu) {
  cpu.ip = PopWord(cpu);
  cpu.sregs[kCS] = PopWord(cpu);
  cpu.flags = PopWord(cpu);
}

namespace {

// StepRoutine's body, inlined into RunRoutine's loop.
inline StepResult Step(RoutineCpu& cpu) {
  std::uint16_t ip = cpu.ip;
  const std::uint8_t opcode = FetchByte(cpu, ip);
  // clang-format off
  switch (opcode) {
    case 0x06: case 0x0E: case 0x16: case 0x1E:
      return PushSegment(cpu, static_cast<SegmentRegister>(opcode >> 3), ip);
    case 0x07: case 0x17: case 0x1F:
      return PopSegment(cpu, static_cast<SegmentRegister>(opcode >> 3), ip);
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57:
      return PushRegister(cpu, static_cast<Register>(opcode & 7), ip);
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F:
      return PopRegister(cpu, static_cast<Register>(opcode & 7), ip);
    case 0x89:
      return Move(cpu, false, ip);
    case 0x8B:
      return Move(cpu, true, ip);
    case 0xCD:
      return Interrupt(cpu, ip);
    case 0xCA:
      return FarReturn(cpu, ip);
    default:
      return kNotAllowed;
  }
  // clang-format on
}

}  // namespace

StepResult StepRoutine(RoutineCpu& cpu) { return Step(cpu); }

// The budget is counted in a local: every byte the routine stores could
// alias `steps_left` as far as the compiler knows.
StepResult RunRoutine(RoutineCpu& cpu, int& steps_left) {
  int budget = steps_left;
  StepResult result{StepEnd::kStepLimit};
  while (budget > 0) {
    result = Step(cpu);
    if (result.end == StepEnd::kNotAllowed || result.end == StepEnd::kOutsideSegment) break;
    --budget;
    if (result.end != StepEnd::kNext) break;
    result = {StepEnd::kStepLimit};
  }
  steps_left = budget;
  return result;
}

}  // namespace mouse
