#include "sim/flash_mode_decoder.hpp"

#include <algorithm>
#include <string>

namespace km7::sim {

FlashModeDecoder::FlashModeDecoder(SimContext& context, TaskFile& registers, FlashChip& chip)
    : context_(context),
      registers_(registers),
      chip_(chip),
      readStall_(context.faults.Configured(FaultKind::kReadStall)) {}

void FlashModeDecoder::Enter() {
    EndCodes();
    addressed_ = false;
    latched_ = false;
    status_ = kStatusReady;
}

void FlashModeDecoder::CompleteWrite(BYTE transition, BYTE value) {
    // The codes end before the chip's cycle: nothing on the chip's side looks at them.
    codeCount_ = 0;
    if ((transition & ~flash_steps::kStepMask) == flash_steps::kChipProgram) {
        // The write cycle happens here; its last code begins the poll step that follows.
        Remember(value);
        ChipWrite(value, "program step");
    } else {
        ChipWrite(value, "write step");
    }
}

BYTE FlashModeDecoder::DataReadOutOfStep() {
    if (step_ != FlashStep::kNone) {
        EndPending("a read of the sector number register");
    } else {
        context_.Violate(
            "flash mode: sector number register read with no read or poll step since the last "
            "address step or write");
    }
    return registers_[kSectorNumber];
}

void FlashModeDecoder::ReportPending(const char* event) {
    std::string reason = "flash mode: control codes";
    const int shown = std::min(codeCount_, kShownCodes);
    for (int i = 0; i < shown; ++i) {
        reason += ' ';
        reason += Hex(codes_[static_cast<std::size_t>(i)]);
    }
    if (codeCount_ > shown) {
        reason += " ...";
    }
    reason += " match no step when ";
    reason += event;
    reason += " ends them";
    context_.Violate(std::move(reason));
    EndCodes();
}

void FlashModeDecoder::ReadUnlessStalled(BYTE code) {
    if (Stalled()) {
        registers_[kSectorNumber] = 0xFF;  // no byte from the chip
        return;
    }
    chip_.Read([this, code] { return Address(code); }, registers_[kSectorNumber]);
}

bool FlashModeDecoder::Stalled() {
    // A read step, not a poll step, begins with its own code.
    if (status_ == kStatusReady &&
        (flash_steps::kCodeClasses[codes_[0] & 0x7F] != flash_steps::kReadCode ||
         !context_.faults.Strike(FaultKind::kReadStall))) {
        return false;
    }
    status_ = kStatusBusy;
    return true;
}

void FlashModeDecoder::ChipWrite(BYTE code, const char* step) {
    latched_ = false;
    if (readStall_ && status_ != kStatusReady) [[unlikely]] {
        return;  // a drive that has stopped answering passes nothing on to the chip
    }
    if (!addressed_) [[unlikely]] {
        ReportUnaddressedWrite(step);
        return;
    }
    chip_.Write(Address(code), registers_[kSectorNumber]);
}

void FlashModeDecoder::ReportUnaddressedWrite(const char* step) {
    context_.Violate(std::string("flash mode: ") + step +
                     " with no address step since flash mode was entered");
}

}  // namespace km7::sim
