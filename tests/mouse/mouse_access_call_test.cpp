// CallMouseDriver runs the call routine: its steps one position group at a
// time, the register contract end to end, interrupts other than 33h, and
// the fault report for a routine that leaves its forms, in the program too.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mouse/mouse_access.h"
#include "mouse/routine_cpu.h"
#include "mouse/routine_machine.h"
#include "tests/support/program_run.h"

namespace mouse {
namespace {

using Registers = std::array<std::int16_t, 4>;  // AX, BX, CX, DX

// SP after the far call: four references and the return address pushed.
constexpr auto kSpAtEntry = static_cast<std::uint16_t>(kStackAtCall - 12);

// The built routine with some bytes changed for one test, and the faults it
// reported; puts the built routine and an empty driver back afterwards.
class Routine : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildMouseRoutine();
    built_ = routine_image;
    reports().clear();
    SetRoutineFaultReport([](std::string_view report) { reports().emplace_back(report); });
  }
  void TearDown() override {
    routine_image = built_;
    SetMouseDriver(nullptr);
    SetRoutineFaultReport(nullptr);
  }
  // Position counts from 1, as in the routine's table.
  static void Change(std::size_t position, std::uint8_t byte) {
    routine_image[position - 1] = static_cast<char>(byte);
  }
  static std::vector<std::string>& reports() {
    static std::vector<std::string> made;
    return made;
  }
  // A driver that records what it receives and answers `answer`.
  void AnswerWith(Registers answer) {
    SetMouseDriver(
        [this, answer](std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
          received.push_back({ax, bx, cx, dx});
          ax = answer[0];
          bx = answer[1];
          cx = answer[2];
          dx = answer[3];
        });
  }

  std::vector<Registers> received;

 private:
  std::string built_;
};

// What the machine holds after a group of positions has run.
struct GroupState {
  int first, last;  // positions in routine_image
  const char* step;
  std::uint16_t ax, bx, cx, dx, sp, bp, es;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> words;  // offset, word
};

constexpr std::uint16_t kValueAx = kValueOffsets[0], kValueBx = kValueOffsets[1],
                        kValueCx = kValueOffsets[2], kValueDx = kValueOffsets[3];

// Entry with AX 3, BX 2222h, CX 3333h, DX 4444h; the driver answers 7AAAh,
// 7BBBh, 7CCCh, 7DDDh.  The caller's BP is 0 and its ES 0800h.  The stack
// at entry: FFF4h return offset, FFF6h return segment, FFF8h the DX
// reference, FFFAh CX, FFFCh BX, FFFEh AX.
TEST_F(Routine, EachPositionGroupDoesWhatTheTableSays) {
  const std::uint16_t ds = kRoutineSegment;
  const std::uint16_t es_at_call = kCallerSegment;
  // clang-format off
  const GroupState groups[] = {
      {1, 1, "save BP", 0, 0, 0, 0, 0xFFF2, 0, es_at_call, {{0xFFF2, 0}}},
      {2, 3, "BP = SP", 0, 0, 0, 0, 0xFFF2, 0xFFF2, es_at_call, {}},
      {4, 9, "push the value behind BP+12", 3, kValueAx, 0, 0, 0xFFF0, 0xFFF2, es_at_call,
       {{0xFFF0, 3}}},
      {10, 15, "push the value behind BP+10", 0x2222, kValueBx, 0, 0, 0xFFEE, 0xFFF2, es_at_call,
       {{0xFFEE, 0x2222}}},
      {16, 20, "CX = the value behind BP+8", 0x2222, kValueCx, 0x3333, 0, 0xFFEE, 0xFFF2,
       es_at_call, {}},
      {21, 25, "DX = the value behind BP+6", 0x2222, kValueDx, 0x3333, 0x4444, 0xFFEE, 0xFFF2,
       es_at_call, {}},
      {26, 27, "pop BX, then AX", 3, 0x2222, 0x3333, 0x4444, 0xFFF2, 0xFFF2, es_at_call, {}},
      {28, 29, "ES = DS", 3, 0x2222, 0x3333, 0x4444, 0xFFF2, 0xFFF2, ds, {}},
      {30, 31, "int 33h", 0x7AAA, 0x7BBB, 0x7CCC, 0x7DDD, 0xFFF2, 0xFFF2, ds, {}},
      {32, 32, "push the returned BX", 0x7AAA, 0x7BBB, 0x7CCC, 0x7DDD, 0xFFF0, 0xFFF2, ds,
       {{0xFFF0, 0x7BBB}}},
      {33, 37, "store AX through BP+12", 0x7AAA, kValueAx, 0x7CCC, 0x7DDD, 0xFFF0, 0xFFF2, ds,
       {{kValueAx, 0x7AAA}, {kValueBx, 0x2222}}},
      {38, 43, "pop BX into AX, store it through BP+10", 0x7BBB, kValueBx, 0x7CCC, 0x7DDD,
       0xFFF2, 0xFFF2, ds, {{kValueBx, 0x7BBB}, {kValueCx, 0x3333}}},
      {44, 48, "store CX through BP+8", 0x7BBB, kValueCx, 0x7CCC, 0x7DDD, 0xFFF2, 0xFFF2, ds,
       {{kValueCx, 0x7CCC}, {kValueDx, 0x4444}}},
      {49, 53, "store DX through BP+6", 0x7BBB, kValueDx, 0x7CCC, 0x7DDD, 0xFFF2, 0xFFF2, ds,
       {{kValueDx, 0x7DDD}}},
      {54, 54, "restore BP", 0x7BBB, kValueDx, 0x7CCC, 0x7DDD, kSpAtEntry, 0, ds, {}},
      {55, 57, "far return, releasing the references", 0x7BBB, kValueDx, 0x7CCC, 0x7DDD,
       kStackAtCall, 0, ds,
       {{kValueAx, 0x7AAA}, {kValueBx, 0x7BBB}, {kValueCx, 0x7CCC}, {kValueDx, 0x7DDD}}},
  };
  // clang-format on
  AnswerWith({0x7AAA, 0x7BBB, 0x7CCC, 0x7DDD});
  const auto cpu = std::make_unique<RoutineCpu>();
  EnterMouseRoutine(*cpu, 3, 0x2222, 0x3333, 0x4444);
  ASSERT_EQ(cpu->regs[kSP], kSpAtEntry);
  bool returned = false;
  for (const GroupState& group : groups) {
    const auto end_offset = static_cast<std::uint16_t>(kRoutineOffset + group.last);
    for (int steps = 0; steps < 10 && !returned && cpu->ip != end_offset; ++steps) {
      const StepResult result = StepRoutine(*cpu);
      ASSERT_NE(result.end, StepEnd::kNotAllowed) << "at position " << group.first;
      if (result.end == StepEnd::kInterrupt) AnswerInterrupt(*cpu, result.vector);
      returned = result.end == StepEnd::kReturned;
    }
    const std::string label = "positions " + std::to_string(group.first) + "-" +
                              std::to_string(group.last) + ": " + group.step;
    EXPECT_EQ(cpu->regs[kAX], group.ax) << label;
    EXPECT_EQ(cpu->regs[kBX], group.bx) << label;
    EXPECT_EQ(cpu->regs[kCX], group.cx) << label;
    EXPECT_EQ(cpu->regs[kDX], group.dx) << label;
    EXPECT_EQ(cpu->regs[kSP], group.sp) << label;
    EXPECT_EQ(cpu->regs[kBP], group.bp) << label;
    EXPECT_EQ(cpu->sregs[kES], group.es) << label;
    EXPECT_EQ(cpu->sregs[kDS], ds) << label;
    EXPECT_EQ(cpu->sregs[kSS], ds) << label;
    for (const auto& [offset, word] : group.words) {
      EXPECT_EQ(ReadWord(*cpu, offset), word) << label << ", word at " << offset;
    }
    if (group.last == 31) {
      EXPECT_EQ(received, (std::vector<Registers>{{3, 0x2222, 0x3333, 0x4444}})) << label;
    }
  }
  EXPECT_TRUE(returned);
  EXPECT_EQ(cpu->sregs[kCS], kCallerSegment);
  EXPECT_EQ(cpu->ip, kCallerReturnOffset);
}

// Four values in, the driver's four out; the far return leaves SP where it
// was before the references were pushed, ES on DS, BP as the caller had it.
TEST_F(Routine, TheContractEndToEnd) {
  struct Case {
    Registers in, answer, out;
  };
  // clang-format off
  const Case cases[] = {
      {{3, 0, 0, 0}, {3, 3, 632, 192}, {3, 3, 632, 192}},
      {{0, 0, 0, 0}, {-1, 2, 0, 0}, {-1, 2, 0, 0}},
      {{11, -22, 333, -4444}, {11, -22, 333, -4444}, {11, -22, 333, -4444}},
      {{-32768, 32767, -1, 1}, {32767, -32768, 1, -1}, {32767, -32768, 1, -1}},
  };
  // clang-format on
  for (const Case& c : cases) {
    received.clear();
    AnswerWith(c.answer);
    Registers values = c.in;
    CallMouseDriver(values[0], values[1], values[2], values[3]);
    EXPECT_EQ(received, std::vector<Registers>{c.in});
    EXPECT_EQ(values, c.out);
    EXPECT_EQ(routine_cpu.regs[kSP], kStackAtCall) << "references popped by the far return";
    EXPECT_EQ(routine_cpu.sregs[kES], routine_cpu.sregs[kDS]);
    EXPECT_EQ(routine_cpu.regs[kBP], 0);
    EXPECT_EQ(routine_cpu.sregs[kCS], kCallerSegment);
    EXPECT_EQ(routine_cpu.ip, kCallerReturnOffset);
  }
  EXPECT_TRUE(reports().empty());
}

// Behind any vector but 33h there is no driver: the values come back as they
// went in, so ResetMouse finds no mouse.  Nor is there one behind 33h while
// no driver is installed.
TEST_F(Routine, AnotherInterruptFindsNoDriver) {
  const std::uint8_t other_vectors[] = {0x34, 0x32, 0x00, 0xFF};
  for (const std::uint8_t vector : other_vectors) {
    received.clear();
    AnswerWith({-1, 2, 7, 8});
    Change(31, vector);
    Registers values = {5, 6, 7, 8};
    CallMouseDriver(values[0], values[1], values[2], values[3]);
    EXPECT_EQ(values, (Registers{5, 6, 7, 8})) << "int " << int{vector};
    EXPECT_EQ(ResetMouse(), 0) << "int " << int{vector};
    EXPECT_TRUE(received.empty()) << "int " << int{vector};
  }
  Change(31, kMouseInterrupt);
  SetMouseDriver(nullptr);
  EXPECT_EQ(ResetMouse(), 0);
  EXPECT_TRUE(reports().empty());
}

// One byte changed; the report names the position of the instruction's
// first byte, and the values stay as they were.
TEST_F(Routine, AFaultIsReportedWithItsPosition) {
  struct Case {
    std::size_t position;
    std::uint8_t byte;
    const char* report;
  };
  // clang-format off
  const Case cases[] = {
      {1, 0xF4, "Unzulaessiger Befehl im Mausaufruf an Position 1"},      // hlt
      {3, 0xD8, "Unzulaessiger Befehl im Mausaufruf an Position 2"},      // mov ax,bx
      {11, 0x5F, "Unzulaessiger Befehl im Mausaufruf an Position 10"},    // [bx+disp8]
      {5, 0x9E, "Unzulaessiger Befehl im Mausaufruf an Position 4"},      // [bp+disp16]
      {10, 0x50, "Unzulaessiger Befehl im Mausaufruf an Position 12"},    // push ax, pop si, 0A
      {29, 0x0F, "Unzulaessiger Befehl im Mausaufruf an Position 29"},    // pop cs
      {30, 0xCC, "Unzulaessiger Befehl im Mausaufruf an Position 30"},    // int3
      {55, 0xCB, "Unzulaessiger Befehl im Mausaufruf an Position 55"},    // retf
      {27, 0x1F, "Unzulaessiger Speicherzugriff im Mausaufruf an Position 36"},  // pop ds: 3
      {54, 0x50, "Unzulaessiger Speicherzugriff im Mausaufruf an Position 55"},  // retf to CS 0
  };
  // clang-format on
  AnswerWith({-1, 2, 0, 0});
  const std::string built = routine_image;
  for (const Case& c : cases) {
    reports().clear();
    Change(c.position, c.byte);
    Registers values = {3, 0, 0, 0};
    CallMouseDriver(values[0], values[1], values[2], values[3]);
    EXPECT_EQ(reports(), std::vector<std::string>{c.report}) << "position " << c.position;
    EXPECT_EQ(values, (Registers{3, 0, 0, 0})) << "position " << c.position;
    routine_image = built;
  }
}

// A routine that jumps back into itself for ever ends after the step limit.
// Prologue (2 instructions), then a loop of 5 from position 4: mov bx,
// [bp+12]; mov ax,[bx] (the AX value: the loop's offset); push cs; push ax;
// retf 0.  1000 = 2 + 199 * 5 + 3: the limit falls before push ax.
TEST_F(Routine, ARunawayRoutineEndsAtTheStepLimit) {
  const std::string loop = {'\x55', '\x89', '\xE5', '\x8B', '\x5E', '\x0C', '\x8B',
                            '\x07', '\x0E', '\x50', '\xCA', '\x00', '\x00'};
  routine_image.replace(0, loop.size(), loop);
  Registers values = {static_cast<std::int16_t>(kRoutineOffset + 3), 0, 0, 0};
  const Registers in = values;
  CallMouseDriver(values[0], values[1], values[2], values[3]);
  EXPECT_EQ(reports(), std::vector<std::string>{"Zu viele Befehle im Mausaufruf an Position 10"});
  EXPECT_EQ(values, in);
  static_assert(kRoutineStepLimit == 1000, "the positions above count on 1000 steps");
}

TEST_F(Routine, WithNoReportSetAFaultThrows) {
  SetRoutineFaultReport(nullptr);
  Change(1, 0xF4);
  std::int16_t ax = 0, bx = 0, cx = 0, dx = 0;
  EXPECT_THROW(CallMouseDriver(ax, bx, cx, dx), std::logic_error);
}

// The whole program on the in-memory terminal, with a changed routine.  The
// fault report the program sets is taken back with the rest afterwards.
class ChangedRoutineProgram : public Routine {};

const std::string kBlankRow(80, ' ');
std::string RowWith(const std::string& text) { return text + kBlankRow.substr(text.size()); }

TEST_F(ChangedRoutineProgram, WithCd34InPlaceOfCd33TheProgramFindsNoMouse) {
  Change(31, 0x34);
  test_support::ProgramRun run;
  run.port.Type("x");
  run.Run();
  ASSERT_EQ(run.outcome, test_support::ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(test_support::ProgramRun::Row(1), RowWith("Maus nicht gefunden"));
  EXPECT_EQ(run.port.written.find("\x1b[?1000h"), std::string::npos) << "the driver never ran";
}

TEST_F(ChangedRoutineProgram, UnchangedTheProgramFindsTheMouse) {
  test_support::ProgramRun run;
  run.Run();
  EXPECT_EQ(test_support::ProgramRun::Row(1), RowWith(" Maus gefunden und initialisiert"));
}

TEST_F(ChangedRoutineProgram, AnInstructionOutsideTheFormsEndsWithTheFailureReport) {
  Change(9, 0xF4);  // the first push ax
  test_support::ProgramRun run;
  run.port.Type("x");
  run.Run();
  ASSERT_EQ(run.outcome, test_support::ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(test_support::ProgramRun::Row(1),
            RowWith("Unzulaessiger Befehl im Mausaufruf an Position 9"));
  EXPECT_TRUE(test_support::ProgramRun::Blank(2, 2));
  EXPECT_EQ(test_support::ProgramRun::Row(3), RowWith("Weiter mit beliebiger Taste"));
  EXPECT_EQ(run.port.written.find("\x1b[?1000h"), std::string::npos) << "the driver never ran";
  EXPECT_EQ(run.port.terminal_unread, "") << "the failure's key is taken";
}

}  // namespace
}  // namespace mouse
