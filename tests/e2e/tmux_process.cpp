// The program's process as /proc shows it, for the end-to-end tests.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

// The fields of /proc/<pid>/stat after the command name: field 3 (the state)
// is [0].
std::vector<std::string> ProcStat(int pid) {
  // A pid of 0 stands for one not recorded yet; the empty result then reads as no process.
  if (pid <= 0) return {};
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(file, line);
  // The command name stands in parentheses and may itself hold blanks or ')', so the split starts
  // behind the last ')': "42 (a) b) S 1" leaves "S" and "1". A file that cannot be opened leaves
  // the line empty and ends here too.
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return {};
  std::istringstream rest(line.substr(name_end + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

}  // namespace

int TmuxProgram::ProgramPid() const { return std::atoi(ReadRecord("pid").c_str()); }

char TmuxProgram::ProgramState() const {
  const auto fields = ProcStat(ProgramPid());
  return fields.empty() ? '\0' : fields[0][0];
}

// A zombie keeps its stat entry until it is reaped, so the state letter decides, not the entry
// alone. While no pid is recorded the state is '\0', which counts as not running, so
// WaitForProgramGone then succeeds at once.
bool TmuxProgram::ProgramRunning() const {
  const char state = ProgramState();
  return state != '\0' && state != 'Z' && state != 'X';
}

long TmuxProgram::ProgramCpuTicks() const {
  const auto fields = ProcStat(ProgramPid());
  // Index 0 is field 3, so field 14 is [11] and field 15 is [12]; reading both takes 13 entries.
  if (fields.size() < 13) return -1;
  return std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());  // utime + stime
}

long TmuxProgram::ProgramPeakMemoryKb() const {
  std::ifstream file("/proc/" + std::to_string(ProgramPid()) + "/status");
  for (std::string line; std::getline(file, line);) {
    // atol skips the blanks behind the six characters of the label and stops before the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

long TmuxProgram::ProgramContextSwitches() const {
  std::ifstream file("/proc/" + std::to_string(ProgramPid()) + "/status");
  long switches = 0;
  int fields_found = 0;
  for (std::string line; std::getline(file, line);) {
    for (const std::string field : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
      // The match must be at the start of the line, because the first label is also the tail of
      // the second.
      if (line.rfind(field, 0) != 0) continue;
      switches += std::atol(line.c_str() + field.size());
      ++fields_found;
    }
  }
  return fields_found == 2 ? switches : -1;
}

::testing::AssertionResult TmuxProgram::WaitForProgramGone(int limit_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  // The state is read before the clock, so even a limit of 0 looks once.
  while (ProgramRunning()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return ::testing::AssertionFailure()
             << "the program (pid " << ProgramPid() << ") still runs after " << limit_ms
             << " ms, state " << ProgramState();
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TmuxProgram::WaitForProgramState(char state) const {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (ProgramState() != state) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return ::testing::AssertionFailure() << "the program's state is '" << ProgramState()
                                           << "', not '" << state << "', after 5 s";
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace e2e
