// The x86 port backend over a fake machine: the kernel's port table it reads first, which ports
// it asks the kernel for and when, one instruction a cycle, and the refusals that end the run
// before any cycle reaches a port.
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
    std::string portTable;  // what /proc/ioports would hold
    bool tableReadable = true;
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

bool FakeReadPortTable(std::string* table) {
    *table = machine.portTable;
    return machine.tableReadable;
}

constexpr PortInstructions kFake{FakeRequest, FakeInByte,  FakeOutByte,
                                 FakeInWord,  FakeOutWord, FakeReadPortTable};

// What the program does for a claimed channel: the error exit with "check the IDE port".
void EndAsTheProgramWould() { ProgramExit(254); }

// The ranges of a run: both legacy channels for a scan, the one at `base` when forced.
std::vector<PortRange> RunRanges(bool forced, WORD base) {
    if (!forced) {
        return IdePortRangesFor(kLegacyChannels);
    }
    for (const IdeChannel& channel : kLegacyChannels) {
        if (channel.ports.wCmd == base) {
            return IdePortRangesFor(std::span(&channel, 1));
        }
    }
    ADD_FAILURE() << "no legacy channel at " << std::hex << base;
    return {};
}

X86PortBus ScanBus(const PortInstructions* instructions = &kFake) {
    return X86PortBus(instructions, RunRanges(false, 0), EndAsTheProgramWould);
}

// A PC with a PCI IDE controller at 0000:00:01.1, as the kernel lists it with its driver bound
// to the controller: each channel's reservation, and the driver's entry one level deeper.
const char kDriverBound[] =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0000-001f : dma1\n"
    "  0020-0021 : pic1\n"
    "  0060-0060 : keyboard\n"
    "  0170-0177 : 0000:00:01.1\n"
    "    0170-0177 : ata_piix\n"
    "  01f0-01f7 : 0000:00:01.1\n"
    "    01f0-01f7 : ata_piix\n"
    "  0376-0376 : 0000:00:01.1\n"
    "    0376-0376 : ata_piix\n"
    "  03c0-03df : vga+\n"
    "  03f6-03f6 : 0000:00:01.1\n"
    "    03f6-03f6 : ata_piix\n"
    "0cf8-0cff : PCI conf1\n";
// The same PC once the controller is unbound: the reservations stay, nobody holds them.
const char kUnbound[] =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0000-001f : dma1\n"
    "  0170-0177 : 0000:00:01.1\n"
    "  01f0-01f7 : 0000:00:01.1\n"
    "  0376-0376 : 0000:00:01.1\n"
    "  03f6-03f6 : 0000:00:01.1\n"
    "0cf8-0cff : PCI conf1\n";
// A driver that holds the secondary channel's control port alone.
const char kSecondaryControlHeld[] =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0170-0177 : 0000:00:1f.1\n"
    "  0376-0376 : 0000:00:1f.1\n"
    "    0376-0376 : pata_legacy\n"
    "0cf8-0cff : PCI conf1\n";
// A user without privileges reads every address as zero.
const char kUnprivilegedView[] =
    "0000-0000 : PCI Bus 0000:00\n"
    "  0000-0000 : 0000:00:01.1\n"
    "    0000-0000 : ata_piix\n";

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
    X86PortBus bus = ScanBus();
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
    X86PortBus bus = ScanBus();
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
        X86PortBus bus = ScanBus();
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
        X86PortBus bus = ScanBus();
        std::string printed;
        EXPECT_EQ(FirstCycleRefused(bus, &printed), 254);
        EXPECT_PRED_FORMAT2(IsSubstring, c.cause, printed);
    }
}

TEST_F(X86PortBusTest, WithoutPortInstructionsTheRunEndsWith254AndSaysSo) {
    X86PortBus bus = ScanBus(nullptr);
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
    X86PortBus bus = ScanBus();
    std::string printed;
    EXPECT_EQ(FirstCycleRefused(bus, &printed), 254);
    EXPECT_EQ(printed.rfind("[terminal restored]km7: no access to the IDE ports", 0), 0u)
        << printed;
}

using X86PortBusDeathTest = X86PortBusTest;

TEST_F(X86PortBusDeathTest, APortOutsideTheIdePortsNeverReachesTheMachine) {
    X86PortBus bus = ScanBus();
    bus.ReadByte(0x1F7);
    for (WORD port : {0x0080, 0x01EF, 0x01F8, 0x016F, 0x0178, 0x03F5, 0x03F7, 0x0377}) {
        SCOPED_TRACE(port);
        EXPECT_DEATH(bus.WriteByte(port, 0x00), "is outside the ports of this run");
        EXPECT_DEATH(bus.ReadWord(port), "is outside the ports of this run");
    }
    EXPECT_EQ(machine.cycles.size(), 1u);
}

// With a forced position, the other channel is as far out of reach as any other port.
TEST_F(X86PortBusDeathTest, AForcedRunNeverReachesTheOtherChannel) {
    X86PortBus bus(&kFake, RunRanges(true, 0x170), EndAsTheProgramWould);
    bus.ReadByte(0x177);
    bus.ReadByte(0x376);
    for (WORD port : {0x01F0, 0x01F7, 0x03F6}) {
        SCOPED_TRACE(port);
        EXPECT_DEATH(bus.ReadByte(port), "is outside the ports of this run");
    }
    EXPECT_EQ(machine.cycles.size(), 2u);
}

using Request = std::tuple<unsigned long, unsigned long, int>;
const std::vector<Request> kPrimary{{0x1F0, 8, 1}, {0x3F6, 1, 1}};
const std::vector<Request> kSecondary{{0x170, 8, 1}, {0x376, 1, 1}};
const std::vector<Request> kBoth{{0x1F0, 8, 1}, {0x3F6, 1, 1}, {0x170, 8, 1}, {0x376, 1, 1}};

struct TableCase {
    const char* name;
    const char* table;
    bool forced;
    WORD base;
    const char* claimed;  // "0170-0177 are claimed by ata_piix", or null: the ports are asked for
    std::vector<Request> requests;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class PortTableTest : public X86PortBusTest, public ::testing::WithParamInterface<TableCase> {};

// The first cycle reads the table; a driver's entry over a port of the run ends it with 254 and
// the claim, with no port asked for; otherwise exactly the run's ports are asked for.
TEST_P(PortTableTest, ADriversClaimKeepsTheRunOffTheChannel) {
    const TableCase& c = GetParam();
    machine.portTable = c.table;
    X86PortBus bus(&kFake, RunRanges(c.forced, c.base), EndAsTheProgramWould);
    ::testing::internal::CaptureStderr();
    int status = -1;
    try {
        bus.WriteByte(static_cast<WORD>(c.base + 6), 0xA0);
    } catch (const ProgramExited& exited) {
        status = exited.status;
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();
    if (c.claimed != nullptr) {
        EXPECT_EQ(status, 254);
        EXPECT_TRUE(machine.requests.empty());
        EXPECT_TRUE(machine.cycles.empty());
        EXPECT_PRED_FORMAT2(IsSubstring, c.claimed, printed);
        EXPECT_PRED_FORMAT2(IsSubstring, "nothing was written to any port", printed);
        EXPECT_PRED_FORMAT2(IsSubstring, "/unbind", printed);
        EXPECT_PRED_FORMAT2(IsSubstring, "modprobe -r", printed);
        EXPECT_PRED_FORMAT2(IsSubstring, "docs/hardware.md", printed);
    } else {
        EXPECT_EQ(status, -1) << printed;
        EXPECT_EQ(std::set<Request>(machine.requests.begin(), machine.requests.end()),
                  std::set<Request>(c.requests.begin(), c.requests.end()));
        EXPECT_EQ(machine.requests.size(), c.requests.size());
        EXPECT_EQ(machine.cycles.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PortTableTest,
    ::testing::Values(
        TableCase{"bound_forced_primary",
                  kDriverBound,
                  true,
                  0x1F0,
                  "ports 01F0-01F7 are claimed by ata_piix",
                  {}},
        TableCase{"bound_forced_secondary",
                  kDriverBound,
                  true,
                  0x170,
                  "ports 0170-0177 are claimed by ata_piix",
                  {}},
        TableCase{"bound_scan",
                  kDriverBound,
                  false,
                  0x1F0,
                  "ports 0170-0177 are claimed by ata_piix",
                  {}},
        TableCase{"unbound_forced_primary", kUnbound, true, 0x1F0, nullptr, kPrimary},
        TableCase{"unbound_forced_secondary", kUnbound, true, 0x170, nullptr, kSecondary},
        TableCase{"unbound_scan", kUnbound, false, 0x1F0, nullptr, kBoth},
        TableCase{"control_held_forced_primary", kSecondaryControlHeld, true, 0x1F0, nullptr,
                  kPrimary},
        TableCase{"control_held_forced_secondary",
                  kSecondaryControlHeld,
                  true,
                  0x170,
                  "ports 0376-0376 are claimed by pata_legacy",
                  {}},
        TableCase{"control_held_scan",
                  kSecondaryControlHeld,
                  false,
                  0x1F0,
                  "ports 0376-0376 are claimed by pata_legacy",
                  {}},
        TableCase{"unprivileged_view", kUnprivilegedView, false, 0x1F0, nullptr, kBoth},
        TableCase{"empty_table", "", false, 0x1F0, nullptr, kBoth}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST_F(X86PortBusTest, TheClaimNamesTheControllerToUnbind) {
    machine.portTable = kDriverBound;
    X86PortBus bus(&kFake, RunRanges(true, 0x1F0), EndAsTheProgramWould);
    std::string printed;
    EXPECT_EQ(FirstCycleRefused(bus, &printed), 254);
    EXPECT_PRED_FORMAT2(IsSubstring, "echo 0000:00:01.1 > /sys/bus/pci/drivers/ata_piix/unbind",
                        printed);
    EXPECT_PRED_FORMAT2(IsSubstring, "modprobe -r ata_piix", printed);
}

TEST_F(X86PortBusTest, AnUnreadableTableEndsTheRunWith254BeforeAnyRequest) {
    machine.tableReadable = false;
    X86PortBus bus = ScanBus();
    std::string printed;
    EXPECT_EQ(FirstCycleRefused(bus, &printed), 254);
    EXPECT_TRUE(machine.requests.empty());
    EXPECT_TRUE(machine.cycles.empty());
    EXPECT_PRED_FORMAT2(IsSubstring, "cannot read /proc/ioports", printed);
}

}  // namespace
}  // namespace km7
