// The drive's flash mode as the host drives it: control codes in the sector count register
// (bit 7 = A16) decoded step by step, the address in the features (A19-A17) and cylinder
// registers, the data byte in the sector number register. Every cycle that fits no step is
// recorded as a violation.
#pragma once

#include <array>

#include "sim/flash_chip.hpp"
#include "sim/sim_context.hpp"
#include "sim/task_file.hpp"

namespace km7::sim {

class FlashModeDecoder {
public:
    FlashModeDecoder(SimContext& context, TaskFile& registers, FlashChip& chip);

    // Flash mode begins: no address step yet, no byte latched.
    void Enter();
    // A write to the command register ends whatever codes are pending.
    void EndCodes();
    // The sector count register was written with `value`.
    void Code(BYTE value);
    // The sector number register was written (a data byte for the next write).
    void DataWritten();
    // The host reads the sector number register.
    BYTE DataRead();

private:
    enum class Step : BYTE { kNone, kRead, kPoll, kWrite, kWriteReady, kUnknown };

    DWORD Address(BYTE code) const;
    void Remember(BYTE value);
    // Pending codes that make no complete step are a violation when `event` ends them.
    void EndPending(const char* event) {
        if (step_ != Step::kNone) {
            ReportPending(event);
        }
    }
    [[gnu::cold, gnu::noinline]] void ReportPending(const char* event);
    void ChipRead(BYTE code);
    void ChipWrite(BYTE code, const char* step);

    SimContext& context_;
    TaskFile& registers_;
    FlashChip& chip_;
    Step step_ = Step::kNone;
    std::array<BYTE, 8> codes_{};  // the pending codes, for the violation's text
    int codeCount_ = 0;
    bool addressed_ = false;  // an address step since flash mode was entered
    bool latched_ = false;    // a read or poll step since the last address step or write
};

}  // namespace km7::sim
