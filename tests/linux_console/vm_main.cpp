// The test program's main: attaches to the machine run.sh booted before
// the first test (waiting for its boot), powers it off after the last.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/linux_console/console_vm.h"

namespace linux_console {
namespace {

constexpr std::chrono::seconds kBootLimit{90};

std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

class MachineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ConsoleVm* vm = ConsoleVm::Get();
    if (vm == nullptr) return;
    const auto start = std::chrono::steady_clock::now();
    std::string failure;
    ASSERT_TRUE(vm->Attach(EnvOr("MAUSMENU_VM_QMP", ""), EnvOr("MAUSMENU_VM_AGENT", ""), kBootLimit,
                           failure))
        << failure;
    vm->SetOutputDir(EnvOr("MAUSMENU_VM_OUTPUT", "."));
    const std::chrono::duration<double> booted = std::chrono::steady_clock::now() - start;
    std::printf("boot: %.1f s until the guest agent answered\n", booted.count());
  }
  void TearDown() override {
    if (ConsoleVm* vm = ConsoleVm::Get()) vm->PowerOff();
  }
};

}  // namespace
}  // namespace linux_console

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new linux_console::MachineEnvironment);
  return RUN_ALL_TESTS();
}
