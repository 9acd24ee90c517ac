// The ATAPI drive in one slot of a channel: task-file registers, DEVICE RESET, the PACKET
// protocol with INQUIRY, TEST UNIT READY, START STOP UNIT and the vendor upgrade packet, and
// the flash mode that the upgrade packet prepares, with the flash chip behind it. Configured
// as an ATA disk, the slot holds a hard disk instead: the same registers, but no command of
// the program is one it takes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/flash_chip.hpp"
#include "sim/flash_mode_decoder.hpp"
#include "sim/sim_context.hpp"
#include "sim/simulator.hpp"
#include "sim/task_file.hpp"

namespace km7::sim {

// Virtual microseconds the drive takes.
inline constexpr std::uint64_t kDeviceResetMicros = 1'000;
inline constexpr std::uint64_t kPacketRequestMicros = 20;
inline constexpr std::uint64_t kTestUnitReadyMicros = 200;
inline constexpr std::uint64_t kInquiryMicros = 500;
inline constexpr std::uint64_t kStartStopMicros = 100'000;
inline constexpr std::uint64_t kRejectMicros = 50;
inline constexpr std::uint64_t kDataBlockGapMicros = 5;
// After a valid upgrade packet the drive prepares its flash mode; the entry command must
// not come earlier.
inline constexpr std::uint64_t kUpgradePrepareMicros = 300'000;
inline constexpr std::uint64_t kFlashEntryMicros = 20;

inline constexpr std::size_t kInquiryLength = 56;

class AtapiDrive {
public:
    AtapiDrive(SimContext& context, const DriveConfig& config, WORD guardWord, FlashChip& chip);

    // Flash mode from now on: at the end of the entry command, or at the start for the
    // in-flash-mode fault (the drive starts where a previous run left it).
    void StartInFlashMode();

    // The register path, inline: it carries nearly every port cycle. Whatever it calls out of
    // line it calls last, so that the common cycle needs no stack frame. Flash mode first, as
    // nearly every cycle of an update comes in it; its commands take no time, so a drive in
    // flash mode is never busy.
    BYTE Read(int reg) {
        if (flashMode_) [[likely]] {
            // Data bytes and status: nearly every read of an update, tested first.
            if (reg == kSectorNumber) {
                return decoder_.DataRead();
            }
            return reg >= kCommand ? decoder_.Status() : TaskFileRead(reg);
        }
        if (BusyTimeOver()) [[unlikely]] {
            return ReadAfterBusy(reg);
        }
        return reg >= kCommand ? Status() : TaskFileRead(reg);
    }
    // A register write to the selected drive, which acts on it.
    void Write(int reg, BYTE value) {
        if (flashMode_) [[likely]] {
            FlashModeWrite(reg, value);
            return;
        }
        if (BusyTimeOver()) [[unlikely]] {
            WriteAfterBusy(reg, value);
            return;
        }
        if (reg == kCommand) {
            Command(value);
            return;
        }
        registers_[reg] = value;
        if (reg == kSectorCount && value != kLeaveSectorCount && IsFlashStepCode(value & 0x7F))
            [[unlikely]] {
            ReportStepInNormalOperation(value);
        }
    }
    // A register write while the other drive of the channel is selected: latched, not acted on.
    void Latch(int reg, BYTE value);
    WORD ReadData();
    void WriteData(WORD value);
    // After a fetch code was written: tells the observer of a read of the chip's data.
    void ObserveFetch();

    bool InFlashMode();
    FlashChip& Chip() { return chip_; }
    // The port cycle on which the drive last entered flash mode; 0 if never.
    std::uint64_t FlashEntryCycle() const { return flashEntryCycle_; }
    // An ATA disk: every command it got.
    const std::vector<BYTE>& DiskCommands() const { return diskCommands_; }

private:
    enum class Phase : BYTE { kIdle, kBusy, kPacket, kDataIn };
    // What follows the busy time.
    enum class Then : BYTE {
        kResetDone,
        kAskPacket,
        kOfferData,
        kComplete,
        kFail,
        kArm,
        kEnterFlashMode
    };

    static constexpr BYTE kLeaveSectorCount = 0x88;
    static constexpr BYTE kStatusBusy = 0x80;
    static constexpr BYTE kStatusRequest = 0x58;  // DRDY, DSC, DRQ

    // A control code that flash mode would take: the address code, or one of the steps' codes.
    static bool IsFlashStepCode(BYTE code) {
        return code == flash_steps::kAddressCode ||
               flash_steps::kCodeClasses[code] != flash_steps::kOtherCode;
    }
    [[gnu::cold, gnu::noinline]] void ReportStepInNormalOperation(BYTE value);
    // The registers below the status that read alike in both modes.
    BYTE TaskFileRead(int reg) const {
        switch (reg) {
            case kFeatures:
                return error_;
            case kSectorCount:
                return interruptReason_;
            default:
                return registers_[reg];
        }
    }
    void FlashModeWrite(int reg, BYTE value) {
        // The control codes first: most of the writes of an update.
        if (reg == kSectorCount) [[likely]] {
            registers_[kSectorCount] = value;
            decoder_.Code(value);
        } else if (reg == kCommand) [[unlikely]] {
            FlashModeCommand(value);
        } else {
            registers_[reg] = value;  // the features register holds A19-A17
            if (reg == kSectorNumber) {
                decoder_.DataWritten();
            }
        }
    }
    bool BusyTimeOver() { return phase_ == Phase::kBusy && context_.Now() >= busyUntil_; }
    // Ends a busy time that has run out.
    void Update() {
        if (BusyTimeOver()) {
            Finish(then_);
        }
    }
    // A register cycle that comes once the busy time has run out: it ends first.
    [[gnu::noinline]] BYTE ReadAfterBusy(int reg);
    [[gnu::noinline]] void WriteAfterBusy(int reg, BYTE value);
    void BusyFor(std::uint64_t micros, Then then);
    void Finish(Then then);
    void Complete(BYTE status, BYTE error);
    // Commands are rare beside register cycles: kept out of the register path.
    [[gnu::noinline]] void Command(BYTE command);
    [[gnu::noinline]] void FlashModeCommand(BYTE command);
    void DiskCommand(BYTE command);
    void ExecutePacket();
    void FailAfter(std::uint64_t micros, BYTE senseKey);
    void OfferBlock();
    BYTE Status() const {
        switch (phase_) {
            case Phase::kBusy:
                return kStatusBusy;
            case Phase::kPacket:
            case Phase::kDataIn:
                return kStatusRequest;
            default:
                return idleStatus_;
        }
    }

    // What every register cycle looks at comes first.
    SimContext& context_;
    Phase phase_ = Phase::kIdle;
    bool flashMode_ = false;
    TaskFile registers_;
    FlashModeDecoder decoder_;
    BYTE error_ = 0x01;
    BYTE interruptReason_ = 0x01;
    BYTE idleStatus_ = 0x00;
    Then then_ = Then::kComplete;
    std::uint64_t busyUntil_ = 0;
    BYTE pendingError_ = 0;

    FlashChip& chip_;
    const DriveConfig& config_;
    const WORD guardWord_;
    std::array<BYTE, kInquiryLength + 2> inquiry_{};  // padded to whole words

    std::array<BYTE, 12> packet_{};
    std::size_t packetBytes_ = 0;
    WORD byteCountLimit_ = 0;
    std::size_t dataLength_ = 0;
    std::size_t dataOffset_ = 0;
    std::size_t blockEnd_ = 0;

    bool armed_ = false;  // a valid upgrade packet has prepared flash mode
    std::uint64_t upgradeAt_ = 0;
    std::uint64_t flashEntryCycle_ = 0;

    std::vector<BYTE> diskCommands_;
};

}  // namespace km7::sim
