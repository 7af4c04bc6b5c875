// mausmenu: the mouse menu on the terminal it is started in (built for
// Windows, on the Windows console it is started in).  --help and --version
// are answered before the terminal is opened, and touch it not at all.
#include <cstdio>
#include <span>

#include "app/command_line.h"
#include "app/run_program.h"
#include "console/failure.h"
#include "terminal/open_terminal.h"

namespace {

// The arguments after the program's name; none when argc is 0 (a program
// may be started with an empty argv).
std::span<const char* const> Arguments(int argc, char* argv[]) {
  if (argc < 2) return {};
  return {argv + 1, static_cast<std::size_t>(argc - 1)};
}

void WriteAll(const std::string& text, std::FILE* stream) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int main(int argc, char* argv[]) {
  console::InstallStartMemoryFailure();
  const app::CommandLineAnswer answer = app::AnswerCommandLine(Arguments(argc, argv));
  if (!answer.run_program) {
    WriteAll(answer.standard_output, stdout);
    WriteAll(answer.standard_error, stderr);
    return answer.status;
  }
  app::RunProgram(terminal::OpenTerminal);
}
