// The entry of km7 on real ports, run in a child process over a fake machine that refuses
// access: an update that gets as far as its first port cycle ends with status 254 and the
// reason, with no cycle done, the real clock installed and the signals already held.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.hpp"
#include "platform/x86_port_bus.hpp"
#include "tools/km7/real_entry.hpp"

namespace km7 {
namespace {

// Says what the first cycle found, then refuses, as a kernel does for a user without rights.
int RefuseAccess(unsigned long, unsigned long, int) {
    std::fputs(
        dynamic_cast<RealClock*>(&InstalledClock()) != nullptr ? "[real clock]" : "[another clock]",
        stderr);
    std::raise(SIGTERM);  // sent at the worst moment: it must be held by now
    errno = EPERM;
    return -1;
}
[[noreturn]] void NoCycle() {
    std::fputs("a port cycle was done\n", stderr);
    std::_Exit(99);
}
BYTE InByte(WORD) { NoCycle(); }
void OutByte(WORD, BYTE) { NoCycle(); }
WORD InWord(WORD) { NoCycle(); }
void OutWord(WORD, WORD) { NoCycle(); }

constexpr PortInstructions kRefusing{RefuseAccess, InByte, OutByte, InWord, OutWord};

// In the child: no terminal, and a virtual clock left over that the entry must replace.
[[noreturn]] void RunTheEntry(std::vector<std::string> args, const PortInstructions* instructions) {
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
    static VirtualClock leftOver;
    InstallClock(&leftOver);
    SetExitHandler(nullptr);
    ClearExitActions();
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    realtool::RunOnRealPorts(static_cast<int>(args.size()), argv.data(), "5A7C", instructions);
}

TEST(Km7RealEntryDeathTest, RefusedAccessEndsTheUpdateWith254AtItsFirstCycle) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"km7", "fw", "1", "b"}, {"km7", "fw"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EXIT(RunTheEntry(args, &kRefusing), ::testing::ExitedWithCode(254),
                    "^\\[real clock\\]km7: signal SIGTERM came during the update and was held "
                    "until its end[^\n]*\n"
                    "km7: no access to the IDE ports: the kernel refused them: km7 is not "
                    "running as root[^\n]*\n"
                    "km7: nothing was written to any port. Run km7 as root, and make sure no "
                    "kernel driver owns the drive's IDE channel");
    }
}

TEST(Km7RealEntryDeathTest, WithoutPortInstructionsTheUpdateEndsWith254AndSaysSo) {
    EXPECT_EXIT(RunTheEntry({"km7", "fw"}, nullptr), ::testing::ExitedWithCode(254),
                "^km7: no access to the IDE ports: this build has no port instructions; km7 "
                "reaches a real drive on x86 Linux only.\n");
}

}  // namespace
}  // namespace km7
