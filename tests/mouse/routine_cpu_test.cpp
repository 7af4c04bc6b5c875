// The routine's 8086 core: each instruction form it executes, the forms it
// refuses, the segment it keeps to, the wraparound of its offsets, its step
// budget.
#include "mouse/routine_cpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace mouse {
namespace {

// The one segment the routine may touch. kOtherSegment stands for whatever lies outside it, and
// code is placed at kCodeAt unless a case says otherwise.
constexpr std::uint16_t kSegment = 0x1000;
constexpr std::uint16_t kOtherSegment = 0x2000;
constexpr std::uint16_t kCodeAt = 0x0100;

// Where a case expects a value after its step.
struct Change {
  enum Kind { kRegister, kSegmentRegister, kWord, kIp, kFlags } kind;
  std::uint16_t at;  // register number or memory offset; unused for IP and FLAGS
  std::uint16_t value;
};
Change Reg(Register r, std::uint16_t value) { return {Change::kRegister, r, value}; }
Change Seg(SegmentRegister r, std::uint16_t value) { return {Change::kSegmentRegister, r, value}; }
Change Word(std::uint16_t offset, std::uint16_t value) { return {Change::kWord, offset, value}; }
Change Ip(std::uint16_t value) { return {Change::kIp, 0, value}; }

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    char item[4];
    std::snprintf(item, sizeof item, "%02X ", byte);
    text += item;
  }
  return text;
}

// The machine every case starts from: distinct values in every register,
// all segment registers on the one segment except ES, known words at [BX],
// around BP and on the stack (a far return address into the segment).
std::unique_ptr<RoutineCpu> StartingCpu() {
  auto cpu = std::make_unique<RoutineCpu>();
  // Numbered as the 8086 encodes them: AX, CX, DX, BX, SP, BP, SI, DI. So BX is 0300h, SP 0400h
  // and BP 0500h.
  cpu->regs = {0x1111, 0x2222, 0x3333, 0x0300, 0x0400, 0x0500, 0x5555, 0x6666};
  // In encoding order ES, CS, SS, DS. Only ES differs, so a push of ES can be told from a push of
  // the other three.
  cpu->sregs = {kOtherSegment, kSegment, kSegment, kSegment};
  cpu->segment = kSegment;
  // A far return to 0800:0040 ends the run. This segment differs from both selectors above, so the
  // exit cannot be confused with an address in the routine.
  cpu->exit_segment = 0x0800;
  cpu->exit_offset = 0x0040;
  cpu->ip = kCodeAt;
  // The offsets follow from the registers: 0300h is [BX], 0504h is [BP+4] and 04FEh is [BP-2].
  WriteWord(*cpu, 0x0300, 0xAAAA);
  WriteWord(*cpu, 0x0504, 0xBBBB);
  WriteWord(*cpu, 0x04FE, 0xCCCC);
  // SP points here, so a pop reads 0123h, while a far return takes 0123h as IP and the next word
  // as CS, landing at 1000:0123.
  WriteWord(*cpu, 0x0400, 0x0123);
  WriteWord(*cpu, 0x0402, kSegment);
  return cpu;
}

void Place(RoutineCpu& cpu, std::uint16_t at, const std::vector<std::uint8_t>& code) {
  // `at` is 16 bits wide and wraps, so code placed at FFFFh goes on at 0000h. IP is left for the
  // caller to set.
  for (const std::uint8_t byte : code) cpu.memory[at++] = byte;
}

// `after` equals `before` with `changes` applied: registers, IP, FLAGS and
// the whole segment compared.
void ExpectChanged(const RoutineCpu& before, const RoutineCpu& after,
                   const std::vector<Change>& changes, const std::string& label) {
  // Changes are applied to the copy in list order, so a later one overrides an earlier one for the
  // same place. Callers rely on this when they put the usual IP first.
  auto expected = std::make_unique<RoutineCpu>(before);
  for (const Change& change : changes) {
    switch (change.kind) {
      case Change::kRegister: expected->regs[change.at] = change.value; break;
      case Change::kSegmentRegister: expected->sregs[change.at] = change.value; break;
      case Change::kWord: WriteWord(*expected, change.at, change.value); break;
      case Change::kIp: expected->ip = change.value; break;
      case Change::kFlags: expected->flags = change.value; break;
    }
  }
  EXPECT_EQ(after.regs, expected->regs) << label;
  EXPECT_EQ(after.sregs, expected->sregs) << label;
  EXPECT_EQ(after.ip, expected->ip) << label;
  EXPECT_EQ(after.flags, expected->flags) << label;
  // A plain comparison keeps a mismatch from printing both memories byte by byte; the label tells
  // which case failed.
  EXPECT_TRUE(after.memory == expected->memory) << label << ": memory differs";
}

// Changes are relative to StartingCpu with the code placed in it; whatever is not listed must stay
// as it was.
struct FormCase {
  const char* form;
  std::vector<std::uint8_t> code;
  std::vector<Change> changes;  // IP moves past the code unless a change says otherwise
  StepEnd end = StepEnd::kNext;
};

// The numbers come from the starting machine. A push lowers SP from 0400h to 03FEh before it
// writes, and push sp stores that new 03FEh, where processors from the 80286 on store the old
// value. A disp8 of FEh is -2, so [bp-2] reads 04FEh. retf 4 pops two words and then drops 4
// bytes, 0400h + 4 + 4 = 0408h; its CS is not listed because the popped value equals the old one.
// int pushes three words, which puts SP at 03FAh.
TEST(RoutineCpu, ExecutesEachFormAsAn8086) {
  // clang-format off
  const FormCase cases[] = {
      {"push ax", {0x50}, {Reg(kSP, 0x03FE), Word(0x03FE, 0x1111)}},
      {"push di", {0x57}, {Reg(kSP, 0x03FE), Word(0x03FE, 0x6666)}},
      {"push sp stores the decremented SP", {0x54}, {Reg(kSP, 0x03FE), Word(0x03FE, 0x03FE)}},
      {"push bp", {0x55}, {Reg(kSP, 0x03FE), Word(0x03FE, 0x0500)}},
      {"pop bx", {0x5B}, {Reg(kBX, 0x0123), Reg(kSP, 0x0402)}},
      {"pop sp leaves the popped value", {0x5C}, {Reg(kSP, 0x0123)}},
      {"pop si", {0x5E}, {Reg(kSI, 0x0123), Reg(kSP, 0x0402)}},
      {"push es", {0x06}, {Reg(kSP, 0x03FE), Word(0x03FE, kOtherSegment)}},
      {"push cs", {0x0E}, {Reg(kSP, 0x03FE), Word(0x03FE, kSegment)}},
      {"push ss", {0x16}, {Reg(kSP, 0x03FE), Word(0x03FE, kSegment)}},
      {"push ds", {0x1E}, {Reg(kSP, 0x03FE), Word(0x03FE, kSegment)}},
      {"pop es", {0x07}, {Seg(kES, 0x0123), Reg(kSP, 0x0402)}},
      {"pop ss", {0x17}, {Seg(kSS, 0x0123), Reg(kSP, 0x0402)}},
      {"pop ds", {0x1F}, {Seg(kDS, 0x0123), Reg(kSP, 0x0402)}},
      {"mov ax,[bx]", {0x8B, 0x07}, {Reg(kAX, 0xAAAA)}},
      {"mov dx,[bx]", {0x8B, 0x17}, {Reg(kDX, 0xAAAA)}},
      {"mov [bx],cx", {0x89, 0x0F}, {Word(0x0300, 0x2222)}},
      {"mov [bx],bx", {0x89, 0x1F}, {Word(0x0300, 0x0300)}},
      {"mov bx,[bp+4]", {0x8B, 0x5E, 0x04}, {Reg(kBX, 0xBBBB)}},
      {"mov ax,[bp-2]: disp8 is signed", {0x8B, 0x46, 0xFE}, {Reg(kAX, 0xCCCC)}},
      {"mov [bp+4],dx", {0x89, 0x56, 0x04}, {Word(0x0504, 0x3333)}},
      {"mov bp,sp as 89 E5", {0x89, 0xE5}, {Reg(kBP, 0x0400)}},
      {"mov bp,sp as 8B EC", {0x8B, 0xEC}, {Reg(kBP, 0x0400)}},
      {"retf 4 into the segment runs on there",
       {0xCA, 0x04, 0x00},
       {Reg(kSP, 0x0408), Ip(0x0123)}},
      {"int 21h pushes FLAGS, CS, IP and clears IF",
       {0xCD, 0x21},
       {Reg(kSP, 0x03FA), Word(0x03FE, kFlagsAtCall), Word(0x03FC, kSegment),
        Word(0x03FA, kCodeAt + 2), {Change::kFlags, 0, 0xF002}},
       StepEnd::kInterrupt},
  };
  // clang-format on
  for (const FormCase& c : cases) {
    const std::unique_ptr<RoutineCpu> cpu = StartingCpu();
    Place(*cpu, kCodeAt, c.code);
    const auto before = std::make_unique<RoutineCpu>(*cpu);
    const StepResult result = StepRoutine(*cpu);
    const std::string label = std::string(c.form) + " (" + Hex(c.code) + ")";
    EXPECT_EQ(result.end, c.end) << label;
    // This default comes first so that a case's own Ip, as for retf 4, replaces it. For int 21h it
    // stands: the step leaves IP after the instruction and does not go through an interrupt
    // vector.
    std::vector<Change> changes = {Ip(static_cast<std::uint16_t>(kCodeAt + c.code.size()))};
    changes.insert(changes.end(), c.changes.begin(), c.changes.end());
    ExpectChanged(*before, *cpu, changes, label);
  }
}

// The int pushes three words and clears IF; the return pops them, so SP is back at 0400h and FLAGS
// are as before, and neither appears among the expected changes.
TEST(RoutineCpu, TheInterruptsReturnRestoresIpCsAndFlags) {
  const std::unique_ptr<RoutineCpu> cpu = StartingCpu();
  Place(*cpu, kCodeAt, {0xCD, 0x33});
  const auto before = std::make_unique<RoutineCpu>(*cpu);
  const StepResult result = StepRoutine(*cpu);
  EXPECT_EQ(result.vector, 0x33);
  ReturnFromInterrupt(*cpu);
  // The frame stays below SP, as on a PC.
  ExpectChanged(*before, *cpu,
                {Ip(kCodeAt + 2), Word(0x03FE, kFlagsAtCall), Word(0x03FC, kSegment),
                 Word(0x03FA, kCodeAt + 2)},
                "int 33h, then iret");
}

// Refused: the step reports it and changes nothing, IP included.
TEST(RoutineCpu, RefusesEveryOtherForm) {
  // clang-format off
  const std::vector<std::uint8_t> cases[] = {
      {0x00, 0x00},              // add [bx+si],al
      {0x0F},                    // the 8086's pop cs
      {0x26, 0x8B, 0x07},        // ES: prefix
      {0x3E, 0x8B, 0x07},        // DS: prefix
      {0x88, 0x07},              // mov [bx],al
      {0x8A, 0x07},              // mov al,[bx]
      {0x8B, 0x47, 0x02},        // mov ax,[bx+2]
      {0x8B, 0x86, 0x04, 0x00},  // mov ax,[bp+4] with disp16
      {0x8B, 0x06, 0x00, 0x01},  // mov ax,[0100h]
      {0x8B, 0x04},              // mov ax,[si]
      {0x8B, 0x00},              // mov ax,[bx+si]
      {0x8B, 0x4F, 0x00},        // mov cx,[bx+0]
      {0x89, 0xD8},              // mov ax,bx
      {0x8B, 0xC3},              // mov ax,bx
      {0x89, 0xEC},              // mov sp,bp
      {0x8B, 0xE5},              // mov sp,bp
      {0x8C, 0xD8},              // mov ax,ds
      {0x8E, 0xC0},              // mov es,ax
      {0xFF, 0xF0},              // push ax, long form (FF /6)
      {0x8F, 0xC0},              // pop ax, long form
      {0x9C},                    // pushf
      {0x90},                    // nop
      {0xCB},                    // retf
      {0xC3},                    // ret
      {0xC2, 0x08, 0x00},        // ret 8
      {0xCC},                    // int3
      {0xCE},                    // into
      {0xCF},                    // iret
      {0xEB, 0xFE},              // jmp $
      {0xE8, 0x00, 0x00},        // call
      {0xF4},                    // hlt
      {0xFF, 0xFF},              // FF /7, no 8086 instruction
  };
  // clang-format on
  for (const std::vector<std::uint8_t>& code : cases) {
    // DS and SS hold the segment here, so a refusal can come only from the instruction's form and
    // not from where its data lies.
    const std::unique_ptr<RoutineCpu> cpu = StartingCpu();
    Place(*cpu, kCodeAt, code);
    const auto before = std::make_unique<RoutineCpu>(*cpu);
    EXPECT_EQ(StepRoutine(*cpu).end, StepEnd::kNotAllowed) << Hex(code);
    // With an empty list the whole state must match: IP is still 0100h even for the longer forms,
    // and a refused push, pop or return has not moved SP.
    ExpectChanged(*before, *cpu, {}, Hex(code));
  }
}

// Memory through DS ([BX]) or SS ([BP+disp8], the stack) exists only while
// that register holds the segment; ES and CS never matter for data.
TEST(RoutineCpu, DataAndStackStayInTheOneSegment) {
  struct Case {
    const char* form;
    std::vector<std::uint8_t> code;
    // What matters is the register the access goes through. mov bp,sp runs with SS elsewhere
    // because it reads no memory, and push ds depends on SS, not on the value in DS.
    SegmentRegister moved;  // this one holds another selector
    StepEnd end;
  };
  // clang-format off
  const Case cases[] = {
      {"mov ax,[bx] with DS elsewhere", {0x8B, 0x07}, kDS, StepEnd::kOutsideSegment},
      {"mov [bx],ax with DS elsewhere", {0x89, 0x07}, kDS, StepEnd::kOutsideSegment},
      {"mov ax,[bp+4] with DS elsewhere", {0x8B, 0x46, 0x04}, kDS, StepEnd::kNext},
      {"mov ax,[bp+4] with SS elsewhere", {0x8B, 0x46, 0x04}, kSS, StepEnd::kOutsideSegment},
      {"mov [bp+4],ax with SS elsewhere", {0x89, 0x46, 0x04}, kSS, StepEnd::kOutsideSegment},
      {"mov ax,[bx] with SS elsewhere", {0x8B, 0x07}, kSS, StepEnd::kNext},
      {"push ax with SS elsewhere", {0x50}, kSS, StepEnd::kOutsideSegment},
      {"pop ax with SS elsewhere", {0x58}, kSS, StepEnd::kOutsideSegment},
      {"push ds with SS elsewhere", {0x1E}, kSS, StepEnd::kOutsideSegment},
      {"pop es with SS elsewhere", {0x07}, kSS, StepEnd::kOutsideSegment},
      {"int 33h with SS elsewhere", {0xCD, 0x33}, kSS, StepEnd::kOutsideSegment},
      {"retf 8 with SS elsewhere", {0xCA, 0x08, 0x00}, kSS, StepEnd::kOutsideSegment},
      {"mov bp,sp with SS elsewhere", {0x89, 0xE5}, kSS, StepEnd::kNext},
      {"push ax with DS elsewhere", {0x50}, kDS, StepEnd::kNext},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::unique_ptr<RoutineCpu> cpu = StartingCpu();
    Place(*cpu, kCodeAt, c.code);
    cpu->sregs[c.moved] = kOtherSegment;
    const auto before = std::make_unique<RoutineCpu>(*cpu);
    EXPECT_EQ(StepRoutine(*cpu).end, c.end) << c.form;
    // A stopped step may leave no trace: push ax with SS at 2000h has to keep SP at 0400h and IP
    // at 0100h. Steps that run are checked here only for how they end.
    if (c.end == StepEnd::kOutsideSegment) ExpectChanged(*before, *cpu, {}, c.form);
  }
}

TEST(RoutineCpu, AFarReturnEndsTheRunOnlyAtTheExitAddress) {
  struct Case {
    const char* where;
    std::uint16_t ip, cs;
    StepEnd end;
  };
  // clang-format off
  const Case cases[] = {
      {"the exit address", 0x0040, 0x0800, StepEnd::kReturned},
      {"the exit's segment, another offset", 0x0041, 0x0800, StepEnd::kOutsideSegment},
      {"the exit's offset, another segment", 0x0040, 0x0801, StepEnd::kOutsideSegment},
      {"the routine's own segment", 0x0040, kSegment, StepEnd::kNext},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::unique_ptr<RoutineCpu> cpu = StartingCpu();
    Place(*cpu, kCodeAt, {0xCA, 0x08, 0x00});
    // These replace the return address StartingCpu left at SP, IP in the lower word and CS above
    // it.
    WriteWord(*cpu, 0x0400, c.ip);
    WriteWord(*cpu, 0x0402, c.cs);
    const auto before = std::make_unique<RoutineCpu>(*cpu);
    EXPECT_EQ(StepRoutine(*cpu).end, c.end) << c.where;
    if (c.end == StepEnd::kOutsideSegment) {
      // Both words have to be judged before either is stored: an address that matches the exit in
      // only one half leaves SP, CS and IP untouched.
      ExpectChanged(*before, *cpu, {}, c.where);
    } else {
      // SP passes the two popped words and 8 more bytes, 0400h + 4 + 8 = 040Ch. At the exit
      // address, too, the return is carried out in full, so the machine ends with CS:IP at
      // 0800:0040.
      ExpectChanged(*before, *cpu, {Ip(c.ip), Seg(kCS, c.cs), Reg(kSP, 0x040C)}, c.where);
    }
  }
}

// Offsets wrap at 64 KiB as on an 8086: SP, IP, effective addresses and the
// second byte of a word at FFFFh.
TEST(RoutineCpu, OffsetsWrapWithinTheSegment) {
  struct Case {
    const char* what;
    std::uint16_t code_at;
    std::vector<std::uint8_t> code;
    std::vector<Change> setup;
    std::vector<Change> changes;
  };
  // clang-format off
  const Case cases[] = {
      {"push with SP 0 writes at FFFEh", kCodeAt, {0x50}, {Reg(kSP, 0x0000)},
       {Reg(kSP, 0xFFFE), Word(0xFFFE, 0x1111)}},
      {"pop with SP FFFEh leaves SP 0", kCodeAt, {0x58}, {Reg(kSP, 0xFFFE), Word(0xFFFE, 0x4242)},
       {Reg(kSP, 0x0000), Reg(kAX, 0x4242)}},
      {"a word at FFFFh ends at 0000h", kCodeAt, {0x8B, 0x07},
       {Reg(kBX, 0xFFFF), Word(0xFFFF, 0x9988)}, {Reg(kAX, 0x9988)}},
      {"BP FFFEh + 4 is 0002h", kCodeAt, {0x8B, 0x46, 0x04},
       {Reg(kBP, 0xFFFE), Word(0x0002, 0x7777)}, {Reg(kAX, 0x7777)}},
      {"BP 0 - 2 is FFFEh", kCodeAt, {0x89, 0x4E, 0xFE}, {Reg(kBP, 0x0000)},
       {Word(0xFFFE, 0x2222)}},
      {"an instruction across FFFFh", 0xFFFF, {0x8B, 0x07}, {}, {Reg(kAX, 0xAAAA), Ip(0x0001)}},
      {"retf 8 with SP FFF8h leaves SP 4", kCodeAt, {0xCA, 0x08, 0x00},
       {Reg(kSP, 0xFFF8), Word(0xFFF8, 0x0040), Word(0xFFFA, 0x0800)},
       {Reg(kSP, 0x0004), Ip(0x0040), Seg(kCS, 0x0800)}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::unique_ptr<RoutineCpu> cpu = StartingCpu();
    cpu->ip = c.code_at;
    // In the case at FFFFh the opcode lies at FFFFh and its second byte at 0000h, so the
    // instruction fetch has to wrap just as Place does.
    Place(*cpu, c.code_at, c.code);
    for (const Change& change : c.setup) {
      if (change.kind == Change::kRegister) cpu->regs[change.at] = change.value;
      if (change.kind == Change::kWord) WriteWord(*cpu, change.at, change.value);
    }
    const auto before = std::make_unique<RoutineCpu>(*cpu);
    StepRoutine(*cpu);
    // The cast wraps the sum as IP does: FFFFh + 2 gives 0001h. SP wraps likewise in the retf
    // case, where FFF8h + 4 + 8 gives 0004h.
    std::vector<Change> changes = {Ip(static_cast<std::uint16_t>(c.code_at + c.code.size()))};
    changes.insert(changes.end(), c.changes.begin(), c.changes.end());
    ExpectChanged(*before, *cpu, changes, c.what);
  }
}

// The code is a push at 0100h, int 10h at 0101h and four pushes from 0103h to 0106h. Both runs
// draw on the same budget of 4: the first push and the int use two steps, then two more pushes use
// the rest and leave IP at 0105h.
TEST(RoutineCpu, RunStopsAtInterruptsAndWhenItsStepsRunOut) {
  const std::unique_ptr<RoutineCpu> cpu = StartingCpu();
  Place(*cpu, kCodeAt, {0x50, 0xCD, 0x10, 0x50, 0x50, 0x50, 0x50});
  int steps_left = 4;
  StepResult result = RunRoutine(*cpu, steps_left);
  EXPECT_EQ(result.end, StepEnd::kInterrupt);
  EXPECT_EQ(result.vector, 0x10);
  EXPECT_EQ(steps_left, 2) << "push and int counted";
  // IP already stands past the int. This call takes the interrupt's frame off the stack, SP from
  // 03F8h back to 03FEh, and restores IF before the run goes on.
  ReturnFromInterrupt(*cpu);
  result = RunRoutine(*cpu, steps_left);
  EXPECT_EQ(result.end, StepEnd::kStepLimit);
  EXPECT_EQ(steps_left, 0);
  EXPECT_EQ(cpu->ip, kCodeAt + 5) << "stopped before the third push after the int";
  EXPECT_EQ(RunRoutine(*cpu, steps_left).end, StepEnd::kStepLimit) << "and stays stopped";
  EXPECT_EQ(cpu->ip, kCodeAt + 5);
}

// The push uses one of the 10 steps. hlt at 0101h uses none and IP stays on it, so a caller can
// find the byte that was refused.
TEST(RoutineCpu, RunStopsOnARefusedFormWithoutCountingIt) {
  const std::unique_ptr<RoutineCpu> cpu = StartingCpu();
  Place(*cpu, kCodeAt, {0x50, 0xF4});
  int steps_left = 10;
  EXPECT_EQ(RunRoutine(*cpu, steps_left).end, StepEnd::kNotAllowed);
  EXPECT_EQ(steps_left, 9);
  EXPECT_EQ(cpu->ip, kCodeAt + 1);
}

}  // namespace
}  // namespace mouse
