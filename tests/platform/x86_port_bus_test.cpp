// The x86 port backend over a fake machine: which ports it asks the kernel for and when, one
// instruction a cycle, and the refusal that ends the run before any cycle reaches a port.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <tuple>
#include <vector>

#include "platform/exit.hpp"
#include "platform/trace_format.hpp"
#include "platform/x86_port_bus.hpp"

namespace km7 {
namespace {

using ::testing::IsSubstring;

// The machine the fake instructions act on: a log of grants asked for and of cycles done.
struct FakeMachine {
    std::vector<std::tuple<unsigned long, unsigned long, int>> requests;
    int refuseRequest = 0;  // 1-based number of the request to refuse, 0 for none
    int refusalErrno = EPERM;
    std::vector<TraceEvent> cycles;
    WORD answer = 0;
};

FakeMachine machine;

int FakeRequest(unsigned long first, unsigned long count, int turnOn) {
    machine.requests.emplace_back(first, count, turnOn);
    if (static_cast<int>(machine.requests.size()) == machine.refuseRequest) {
        errno = machine.refusalErrno;
        return -1;
    }
    return 0;
}
BYTE FakeInByte(WORD port) {
    machine.cycles.push_back({TraceKind::kRead8, port, machine.answer & 0xFFu});
    return static_cast<BYTE>(machine.answer);
}
void FakeOutByte(WORD port, BYTE value) {
    machine.cycles.push_back({TraceKind::kWrite8, port, value});
}
WORD FakeInWord(WORD port) {
    machine.cycles.push_back({TraceKind::kRead16, port, machine.answer});
    return machine.answer;
}
void FakeOutWord(WORD port, WORD value) {
    machine.cycles.push_back({TraceKind::kWrite16, port, value});
}

constexpr PortInstructions kFake{FakeRequest, FakeInByte, FakeOutByte, FakeInWord, FakeOutWord};

class X86PortBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine = FakeMachine{};
        ClearExitActions();
        SetExitHandler(ThrowingExitHandler);
    }
    void TearDown() override {
        ClearExitActions();
        SetExitHandler(nullptr);
    }

    // The status the first cycle ended the program with, and what it printed on the way out.
    static int FirstCycleRefused(X86PortBus& bus, std::string* printed) {
        ::testing::internal::CaptureStderr();
        int status = -1;
        try {
            bus.WriteByte(0x1F6, 0xA0);
        } catch (const ProgramExited& exited) {
            status = exited.status;
        }
        *printed = ::testing::internal::GetCapturedStderr();
        return status;
    }
};

TEST_F(X86PortBusTest, AsksForExactlyTheIdePortsOnceAtTheFirstCycle) {
    X86PortBus bus(&kFake);
    EXPECT_TRUE(machine.requests.empty()) << "access asked for before any cycle";

    machine.answer = 0x70;
    EXPECT_EQ(bus.ReadByte(0x1F7), 0x70);
    using Request = std::tuple<unsigned long, unsigned long, int>;
    // Both task files and both alternate status registers, turned on; nothing else.
    EXPECT_EQ(std::set<Request>(machine.requests.begin(), machine.requests.end()),
              (std::set<Request>{{0x1F0, 8, 1}, {0x170, 8, 1}, {0x3F6, 1, 1}, {0x376, 1, 1}}));
    EXPECT_EQ(machine.requests.size(), 4u);

    bus.WriteByte(0x177, 0x80);
    bus.ReadWord(0x170);
    EXPECT_EQ(machine.requests.size(), 4u) << "access asked for again";
}

TEST_F(X86PortBusTest, EachCallIsOneInstructionOfItsWidthInProgramOrder) {
    X86PortBus bus(&kFake);
    machine.answer = 0x1234;
    bus.WriteByte(0x1F2, 0x88);
    EXPECT_EQ(bus.ReadByte(0x3F6), 0x34);
    bus.WriteWord(0x1F0, 0x0012);
    EXPECT_EQ(bus.ReadWord(0x170), 0x1234);
    bus.WriteByte(0x1F2, 0x88);
    EXPECT_EQ(bus.ReadByte(0x376), 0x34);
    EXPECT_EQ(machine.cycles, (std::vector<TraceEvent>{
                                  {TraceKind::kWrite8, 0x1F2, 0x88},
                                  {TraceKind::kRead8, 0x3F6, 0x34},
                                  {TraceKind::kWrite16, 0x1F0, 0x0012},
                                  {TraceKind::kRead16, 0x170, 0x1234},
                                  {TraceKind::kWrite8, 0x1F2, 0x88},
                                  {TraceKind::kRead8, 0x376, 0x34},
                              }));
}

TEST_F(X86PortBusTest, ARefusedGrantEndsTheRunWith254BeforeAnyCycle) {
    // The first range refused, and a later one after the first ranges were granted.
    for (int refused : {1, 3, 4}) {
        SCOPED_TRACE(refused);
        machine = FakeMachine{};
        machine.refuseRequest = refused;
        X86PortBus bus(&kFake);
        std::string printed;
        EXPECT_EQ(FirstCycleRefused(bus, &printed), 254);
        EXPECT_TRUE(machine.cycles.empty());
        EXPECT_PRED_FORMAT2(IsSubstring, "km7: no access to the IDE ports", printed);
        EXPECT_PRED_FORMAT2(IsSubstring, "nothing was written to any port", printed);
        EXPECT_PRED_FORMAT2(IsSubstring, "Run km7 as root", printed);
        EXPECT_PRED_FORMAT2(IsSubstring, "no kernel driver owns the drive's IDE channel", printed);
    }
}

TEST_F(X86PortBusTest, TheRefusalNamesItsCause) {
    struct Case {
        int error;
        const char* cause;
    };
    for (const Case& c : {Case{EPERM, "not running as root"}, Case{ENOSYS, "does not offer ioperm"},
                          Case{EINVAL, "Invalid argument"}}) {
        SCOPED_TRACE(c.cause);
        machine = FakeMachine{};
        machine.refuseRequest = 1;
        machine.refusalErrno = c.error;
        X86PortBus bus(&kFake);
        std::string printed;
        EXPECT_EQ(FirstCycleRefused(bus, &printed), 254);
        EXPECT_PRED_FORMAT2(IsSubstring, c.cause, printed);
    }
}

TEST_F(X86PortBusTest, WithoutPortInstructionsTheRunEndsWith254AndSaysSo) {
    X86PortBus bus(nullptr);
    std::string printed;
    EXPECT_EQ(FirstCycleRefused(bus, &printed), 254);
    EXPECT_PRED_FORMAT2(IsSubstring, "this build has no port instructions", printed);
    EXPECT_PRED_FORMAT2(IsSubstring, "x86 Linux", printed);
    EXPECT_PRED_FORMAT2(IsSubstring, "nothing was written to any port", printed);
}

TEST_F(X86PortBusTest, TheMessageFollowsTheExitActionsAddedBeforeIt) {
    // The terminal restore is an exit action added at start: the message must come after it.
    AddExitAction([](int) { std::fputs("[terminal restored]", stderr); });
    machine.refuseRequest = 1;
    X86PortBus bus(&kFake);
    std::string printed;
    EXPECT_EQ(FirstCycleRefused(bus, &printed), 254);
    EXPECT_EQ(printed.rfind("[terminal restored]km7: no access to the IDE ports", 0), 0u)
        << printed;
}

using X86PortBusDeathTest = X86PortBusTest;

TEST_F(X86PortBusDeathTest, APortOutsideTheIdePortsNeverReachesTheMachine) {
    X86PortBus bus(&kFake);
    bus.ReadByte(0x1F7);
    for (WORD port : {0x0080, 0x01EF, 0x01F8, 0x016F, 0x0178, 0x03F5, 0x03F7, 0x0377}) {
        SCOPED_TRACE(port);
        EXPECT_DEATH(bus.WriteByte(port, 0x00), "is not an IDE port");
        EXPECT_DEATH(bus.ReadWord(port), "is not an IDE port");
    }
    EXPECT_EQ(machine.cycles.size(), 1u);
}

}  // namespace
}  // namespace km7
