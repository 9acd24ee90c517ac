// The drive's flash mode as the host drives it: control codes in the sector count register
// (bit 7 = A16) decoded step by step, the address in the features (A19-A17) and cylinder
// registers, the data byte in the sector number register. Every cycle that fits no step is
// recorded as a violation.
#pragma once

#include <array>
#include <cstddef>

#include "sim/flash_chip.hpp"
#include "sim/sim_context.hpp"
#include "sim/task_file.hpp"

namespace km7::sim {

// The steps of flash mode as a state machine: which step the pending codes have begun, and
// for each step and control code the next step and what the chip does.
enum class FlashStep : BYTE { kNone, kRead, kPoll, kWrite, kWriteReady, kUnknown };
inline constexpr std::size_t kFlashStepCount = 6;

namespace flash_steps {

inline constexpr BYTE kAddressCode = 0x15;  // ends any step, and begins none
// The control codes that steps are made of, apart from the address code.
enum CodeClass : BYTE {
    kOtherCode,
    kReadCode,
    kPollCode,
    kFetchCode,  // ends a read or poll step
    kWriteCode,
    kWrite2Code,
    kStrobeCode,  // ends a write step
    kCodeClassCount
};
inline constexpr std::array<BYTE, 0x80> kCodeClasses = [] {
    std::array<BYTE, 0x80> classes{};
    classes[0x20] = kReadCode;
    classes[0x05] = kPollCode;
    classes[0x08] = kFetchCode;
    classes[0x60] = kWriteCode;
    classes[0x42] = kWrite2Code;
    classes[0x01] = kStrobeCode;
    return classes;
}();

// A transition: the next step in the low bits, what the chip does in the high bits.
inline constexpr BYTE kStepMask = 0x0F;
inline constexpr BYTE kChipRead = 0x10;     // a read or poll step: the chip's byte is latched
inline constexpr BYTE kChipWrite = 0x20;    // a write step: one write cycle
inline constexpr BYTE kChipProgram = 0x30;  // a program step: a write cycle, a poll step follows
inline constexpr BYTE kAddressed = 0x40;    // the address code: the address registers count

constexpr BYTE To(FlashStep step, BYTE chip = 0) {
    return static_cast<BYTE>(static_cast<BYTE>(step) | chip);
}

// Codes that fit no step leave the decoder in kUnknown until something ends them.
inline constexpr auto kClassTransitions = [] {
    std::array<std::array<BYTE, kCodeClassCount>, kFlashStepCount> table{};
    for (auto& row : table) {
        row.fill(To(FlashStep::kUnknown));
    }
    auto at = [&table](FlashStep step) -> auto& { return table[static_cast<std::size_t>(step)]; };
    at(FlashStep::kNone)[kReadCode] = To(FlashStep::kRead);
    at(FlashStep::kNone)[kPollCode] = To(FlashStep::kPoll);
    at(FlashStep::kNone)[kWriteCode] = To(FlashStep::kWrite);
    at(FlashStep::kRead)[kFetchCode] = To(FlashStep::kNone, kChipRead);
    at(FlashStep::kPoll)[kFetchCode] = To(FlashStep::kNone, kChipRead);
    at(FlashStep::kWrite)[kWrite2Code] = To(FlashStep::kWriteReady);
    at(FlashStep::kWriteReady)[kStrobeCode] = To(FlashStep::kNone, kChipWrite);
    at(FlashStep::kWriteReady)[kPollCode] = To(FlashStep::kPoll, kChipProgram);
    return table;
}();

// The transition of each step for each control code (bit 7 cleared), made from the classes
// above and the address code, so that a code written costs one look-up.
inline constexpr auto kTransitions = [] {
    std::array<std::array<BYTE, kCodeClasses.size()>, kFlashStepCount> table{};
    for (std::size_t step = 0; step < kFlashStepCount; ++step) {
        for (std::size_t code = 0; code < kCodeClasses.size(); ++code) {
            table[step][code] = kClassTransitions[step][kCodeClasses[code]];
        }
        table[step][kAddressCode] = kAddressed;
    }
    return table;
}();

}  // namespace flash_steps

class FlashModeDecoder {
public:
    FlashModeDecoder(SimContext& context, TaskFile& registers, FlashChip& chip);

    // Flash mode begins: no address step yet, no byte latched.
    void Enter();
    // A write to the command register ends whatever codes are pending.
    void EndCodes() {
        step_ = FlashStep::kNone;
        codeCount_ = 0;
    }
    // The sector count register was written with `value`. Inline: the codes are most of the
    // cycles of an update; a step that completes goes to the chip out of line.
    void Code(BYTE value) {
        using namespace flash_steps;
        // Bit 7 is A16.
        const BYTE transition = kTransitions[static_cast<std::size_t>(step_)][value & 0x7F];
        if ((transition & ~kStepMask) == 0) [[likely]] {
            // A step begun or carried on, or codes that fit none: half the codes of an update.
            step_ = static_cast<FlashStep>(transition);
            Remember(value);
            return;
        }
        switch (transition & ~kStepMask) {
            case kChipRead:
                // Most steps that complete: inline, since the chip answers them inline.
                step_ = static_cast<FlashStep>(transition & kStepMask);
                codeCount_ = 0;
                ChipRead(value);
                return;
            case kAddressed:
                addressed_ = true;
                latched_ = false;
                EndPending("an address step");
                return;
            default:
                step_ = static_cast<FlashStep>(transition & kStepMask);
                CompleteWrite(transition, value);
                return;
        }
    }
    // The sector number register was written (a data byte for the next write).
    void DataWritten() {
        latched_ = false;
        EndPending("a write of the sector number register");
    }
    // The status register in flash mode: ready, or busy for good once the drive has stopped
    // answering (the read-stall fault), until flash mode is entered again.
    BYTE Status() const { return status_; }
    // The host reads the sector number register.
    BYTE DataRead() {
        if (step_ != FlashStep::kNone || !latched_) [[unlikely]] {
            return DataReadOutOfStep();
        }
        return registers_[kSectorNumber];
    }

    // Whether the code just written completed a read or poll step; its address. For the
    // observer, asked after the cycle, so that the read path itself pays nothing.
    bool ReadJustCompleted() const { return step_ == FlashStep::kNone && latched_; }
    DWORD ReadAddress() const { return Address(registers_[kSectorCount]); }

private:
    // A19-A17 from the features register, A16 from the code, A15-A0 from the cylinder
    // registers.
    DWORD Address(BYTE code) const {
        return (static_cast<DWORD>(registers_[kFeatures] & 0x07) << 17) |
               (static_cast<DWORD>(code & kA16) << 9) |
               (static_cast<DWORD>(registers_[kCylinderHigh]) << 8) | registers_[kCylinderLow];
    }
    void Remember(BYTE value) {
        const int count = codeCount_;  // read once: the byte stored might alias it
        if (count < kShownCodes) {
            codes_[static_cast<std::size_t>(count)] = value;
        }
        codeCount_ = count + 1;
    }
    // Pending codes that make no complete step are a violation when `event` ends them. The
    // report reads and ends only the pending codes.
    void EndPending(const char* event) {
        if (step_ != FlashStep::kNone) [[unlikely]] {
            ReportPending(event);
        }
    }
    [[gnu::cold, gnu::noinline]] void ReportPending(const char* event);
    // A read of the sector number register that no read or poll step prepared.
    [[gnu::cold, gnu::noinline]] BYTE DataReadOutOfStep();
    // The write or program step that `transition` completes, on the chip; `value` is its last
    // code.
    [[gnu::noinline]] void CompleteWrite(BYTE transition, BYTE value);
    void ChipRead(BYTE code) {
        latched_ = true;
        if (readStall_) [[unlikely]] {
            ReadUnlessStalled(code);
            return;
        }
        chip_.Read([this, code] { return Address(code); }, registers_[kSectorNumber]);
    }
    // The read-stall fault is configured: the chip is read unless the drive has stopped
    // answering.
    [[gnu::cold, gnu::noinline]] void ReadUnlessStalled(BYTE code);
    // The read-stall fault: whether the drive has stopped answering, or stops at this read
    // step; from then on its status reads busy until flash mode is entered again.
    bool Stalled();
    void ChipWrite(BYTE code, const char* step);
    [[gnu::cold, gnu::noinline]] void ReportUnaddressedWrite(const char* step);

    static constexpr BYTE kA16 = 0x80;  // bit 7 of a code
    static constexpr int kShownCodes = 8;
    static constexpr BYTE kStatusReady = 0x70;
    static constexpr BYTE kStatusBusy = 0x80;

    SimContext& context_;
    TaskFile& registers_;
    FlashChip& chip_;
    FlashStep step_ = FlashStep::kNone;
    // The first pending codes, for the violation's text.
    std::array<BYTE, kShownCodes> codes_{};
    int codeCount_ = 0;
    bool addressed_ = false;  // an address step since flash mode was entered
    bool latched_ = false;    // a read or poll step since the last address step or write
    BYTE status_ = kStatusReady;
    bool readStall_ = false;  // the read-stall fault is configured: read steps ask it
};

}  // namespace km7::sim
