#include "sim/flash_mode_decoder.hpp"

#include <algorithm>
#include <string>

namespace km7::sim {
namespace {

constexpr BYTE kA16 = 0x80;

}  // namespace

FlashModeDecoder::FlashModeDecoder(SimContext& context, TaskFile& registers, FlashChip& chip)
    : context_(context), registers_(registers), chip_(chip) {}

void FlashModeDecoder::Enter() {
    EndCodes();
    addressed_ = false;
    latched_ = false;
}

void FlashModeDecoder::CompleteStep(BYTE transition, BYTE value) {
    using namespace flash_steps;
    switch (transition & ~kStepMask) {
        case kChipRead:
            ChipRead(value);
            codeCount_ = 0;
            break;
        case kChipWrite:
            ChipWrite(value, "write step");
            codeCount_ = 0;
            break;
        case kChipProgram:
            // The write cycle happens here; its last code begins the poll step that follows.
            ChipWrite(value, "program step");
            codeCount_ = 0;
            Remember(value);
            break;
        default:
            break;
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
    return registers_.sectorNumber;
}

DWORD FlashModeDecoder::Address(BYTE code) const {
    return (static_cast<DWORD>(registers_.features & 0x07) << 17) |
           (static_cast<DWORD>(code & kA16) << 9) |
           (static_cast<DWORD>(registers_.cylinderHigh) << 8) | registers_.cylinderLow;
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

void FlashModeDecoder::ChipRead(BYTE code) {
    registers_.sectorNumber = chip_.Read(Address(code));
    latched_ = true;
}

void FlashModeDecoder::ChipWrite(BYTE code, const char* step) {
    latched_ = false;
    if (!addressed_) {
        context_.Violate(std::string("flash mode: ") + step +
                         " with no address step since flash mode was entered");
        return;
    }
    chip_.Write(Address(code), registers_.sectorNumber);
}

}  // namespace km7::sim
