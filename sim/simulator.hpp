// The drive simulator: a strict software model of the hardware outside the program — two IDE
// channels with master and slave slots, the ATAPI drive with its flash mode, the flash chip on
// the drive's board, faults, and virtual time. It answers the program's port cycles as a port
// bus; whatever a real drive would not accept is recorded as a protocol violation.
//
// Errors: a function that cannot do what it is asked throws, std::invalid_argument for a
// configuration or text that makes no sense and std::runtime_error for a file it cannot read
// or write, with a message that names the option or file and the reason; the tools catch it
// once, in main. Nothing throws once the simulator runs: what the program does wrong on the
// ports is a protocol violation, recorded, never an exception.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "platform/ide_channel.hpp"
#include "platform/ports.hpp"
#include "platform/trace_format.hpp"
#include "sim/run_observer.hpp"
#include "sim/trace_sink.hpp"

namespace km7::sim {

// The guard word both sides use when no setting gives one.
inline constexpr WORD kDefaultGuardWord = 0x5A7C;

struct DriveIdentity {
    std::string vendor = "KARVOLIN";           // 8 characters, blank-padded
    std::string product = "RW/DVD TRX-7310K";  // 16 characters, blank-padded
    std::string revision = "1.20";             // 4
    std::string date = "2003/02/14";           // 10
};

struct DriveConfig {
    int position = 1;  // 1 primary master, 2 primary slave, 3 secondary master, 4 secondary slave
    DriveIdentity identity;
    // An ATA hard disk instead of the drive: no PACKET feature set, the ATA signature 0x00/0x00
    // in the cylinder registers, and every command it gets recorded and aborted, since the
    // program has no business with a disk.
    bool ataDisk = false;
};

struct ChipConfig {
    int row = 10;  // a row of the chip table, 0-65
    // A chip that answers these IDs instead: the row they match, or an unknown 512 KB chip.
    std::optional<std::pair<BYTE, BYTE>> ids;
    // The chip answers 0x7F at 0 and 1 in ID mode and its IDs at 0x100 and 0x101.
    bool idsBehindContinuation = false;
    // For IDs 0x8C/0x00: the byte it answers at 4, 8 and 12 in ID mode (0x7F confirms).
    BYTE confirmByte = 0x7F;
};

enum class FaultKind {
    kEraseFail,       // the first N erases end with bit 7 of the erased address reading 0
    kProgramFail,     // the first N byte programs do not take
    kPageFail,        // the first N page writes settle with one byte keeping its old contents
    kPageStuck,       // the first N page writes never settle
    kToggleStuck,     // after any erase or byte program, bit 6 never stops toggling
    kBusy,            // the slot at position N stays busy: status 0xFF
    kStopError,       // the first N START STOP UNIT commands end with ERR
    kInFlashMode,     // the drive is in flash mode at start
    kStuckFlashMode,  // the drive ignores the leave-flash-mode command
    kNoFlashMode,     // the drive never enters flash mode
    kNoIds,           // the chip answers 0xFF in ID mode
    kReadStall,       // the drive stops answering at a flash-mode read step, until it leaves
    kAllocFail,       // the Nth allocation of a 32 KB block fails (a platform fault)
    // The PC loses power at port cycle N (a platform fault): the tool that runs the program
    // stops it there; the simulator counts the fault struck once its Nth cycle has passed.
    kPowerCut,
};

struct Fault {
    FaultKind kind;
    int count = 1;  // N; the position for kBusy
    int after = 0;  // events of its kind that pass unharmed before the first strike
};

// "erase-fail=3", "program-fail=11@4000" (the 11 byte programs after the first 4000),
// "toggle-stuck", ... Throws std::invalid_argument when the text names no fault or carries a
// count that makes no sense (busy takes a position 1-4 and no "@", in-flash-mode no count).
Fault ParseFault(std::string_view text);
std::string_view FaultName(FaultKind kind);

// Which chips a fault can strike: the events it counts happen only on chips written one way.
enum class FaultTarget { kByteProgramChips, kPageWriteChips, kAnyChip };
struct FaultHelp {
    std::string_view form;  // "erase-fail=N@M"
    std::string_view what;  // what it does, in terms of its N and M
    FaultTarget target;
};
const FaultHelp& DescribeFault(FaultKind kind);
// Whether `kind` can strike a chip that is written by page (`pageWrite`) or byte by byte.
bool FaultCanStrike(FaultKind kind, bool pageWrite);

// The ports of the simulated channels: the first holds positions 1 and 2, the second 3 and 4.
// Any port of neither is a violation.
struct ChannelMap {
    std::array<ChannelPorts, 2> ports{kIsaChannels[0], kIsaChannels[1]};
    int count = 2;
};

// One channel alone, at `ports`, with positions 1 (master) and 2 (slave).
inline ChannelMap OneChannelAt(ChannelPorts ports) { return {{ports, ports}, 1}; }

struct SimConfig {
    std::vector<DriveConfig> drives{DriveConfig{}};
    ChannelMap channelMap;
    ChipConfig chip;
    std::vector<BYTE> flashIn;  // the chip's contents at start; empty: erased (all 0xFF)
    std::vector<Fault> faults;
    WORD guardWord = kDefaultGuardWord;
    BYTE floatingBus = 0xFF;        // what an empty slot or channel reads
    std::uint64_t cycleMicros = 1;  // virtual cost of every port cycle
    bool recordTrace = false;
    // With recordTrace: where the events go as they happen; none: kept for Trace().
    TraceSink* traceSink = nullptr;
    // Told what the drive and the chip do, operation by operation; none: nothing is told.
    RunObserver* observer = nullptr;
};

// Throws std::invalid_argument when `config` cannot run, with a message that names the option
// and the reason (a drive position outside 1-4 or taken twice, an identity field too long, a
// row outside the chip table, flash contents of another size than the chip, a fault given
// twice, ...). The Simulator's constructor checks its configuration so.
void CheckConfig(const SimConfig& config);
// The port cycle of `config`'s power-cut fault, which a checked configuration holds at most
// once; none without one.
std::optional<std::uint64_t> PowerCutConfigured(const SimConfig& config);
// The size in bytes of the chip that `chip` builds; 0 for a row outside the chip table.
std::size_t ChipSize(const ChipConfig& chip);

// Raw flash files: the chip's bytes from address 0, nothing else. Each throws
// std::runtime_error with the path and the reason on failure.
std::vector<BYTE> LoadFlashFile(const std::string& path);
void SaveFlashFile(const std::string& path, std::span<const BYTE> contents);

struct Violation {
    std::uint64_t cycle;  // number of the port cycle that broke the protocol, from 1
    std::string reason;
};

class Simulator final : public PortBus {
public:
    explicit Simulator(SimConfig config);
    ~Simulator() override;
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    BYTE ReadByte(WORD port) override;
    void WriteByte(WORD port, BYTE value) override;
    WORD ReadWord(WORD port) override;
    void WriteWord(WORD port, WORD value) override;

    VirtualClock& Clock();
    // The bus that InstallSimulator installs: the simulator itself while it traces or tells
    // an observer, else its plain cycles, which skip the test for that.
    PortBus& Bus();

    // The chip's contents (its full size). Every drive has a chip of its own: this is the
    // chip of the drive that entered flash mode last, else of the first configured drive.
    std::span<const BYTE> Flash() const;
    // The chip of the drive at `position`; empty when no drive is there.
    std::span<const BYTE> Flash(int position) const;
    // The commands the ATA disk at `position` got, in order; empty for any other slot.
    std::vector<BYTE> DiskCommands(int position) const;
    // Whether the drive at `position` is in flash mode now.
    bool InFlashMode(int position = 1) const;
    const std::vector<Violation>& Violations() const;
    std::uint64_t PortCycles() const;
    std::uint64_t VirtualMicros() const;
    // Completed erase operations (chip or sector) and byte or page programs.
    std::uint64_t Erases() const;
    std::uint64_t Programs() const;
    // Commands the drive ignored in flash mode (reset, PACKET, a repeated entry).
    std::uint64_t IgnoredCommands() const;
    // How often each configured fault struck.
    std::uint64_t FaultHits(FaultKind kind) const;
    // The port cycle of a power cut that has struck: none before its cycle has passed.
    std::optional<std::uint64_t> PowerCutCycle() const;
    // The trace kept in memory: empty when it goes to a TraceSink.
    const std::vector<TraceEvent>& Trace() const;
    // Keys read by the program, for the trace ("K").
    void RecordKey();

    // The report: key=value lines (exit, port_cycles, virtual_us, violations,
    // flash_mode_at_exit, erases, programs, ignored_commands, fault_<name>, power_cut after
    // a power cut, violation=...).
    std::string Report(int exitStatus) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Installs the simulator as the port bus (its Bus()) and its virtual clock as the clock for
// the lifetime of this guard; the previous ones come back afterwards.
class InstallSimulator {
public:
    explicit InstallSimulator(Simulator& simulator);
    ~InstallSimulator();
    InstallSimulator(const InstallSimulator&) = delete;
    InstallSimulator& operator=(const InstallSimulator&) = delete;

private:
    PortBus* previousBus_;
    km7::Clock* previousClock_;
};

}  // namespace km7::sim
