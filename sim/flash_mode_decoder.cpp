#include "sim/flash_mode_decoder.hpp"

#include <algorithm>
#include <string>

namespace km7::sim {
namespace {

constexpr BYTE kA16 = 0x80;
constexpr BYTE kAddressCode = 0x15;
constexpr BYTE kReadCode = 0x20;
constexpr BYTE kPollCode = 0x05;
constexpr BYTE kFetchCode = 0x08;  // ends a read or poll step
constexpr BYTE kWriteCode = 0x60;
constexpr BYTE kWrite2Code = 0x42;
constexpr BYTE kStrobeCode = 0x01;  // ends a write step

}  // namespace

FlashModeDecoder::FlashModeDecoder(SimContext& context, TaskFile& registers, FlashChip& chip)
    : context_(context), registers_(registers), chip_(chip) {}

void FlashModeDecoder::Enter() {
    EndCodes();
    addressed_ = false;
    latched_ = false;
}

void FlashModeDecoder::EndCodes() {
    step_ = Step::kNone;
    codeCount_ = 0;
}

void FlashModeDecoder::Code(BYTE value) {
    const BYTE code = value & ~kA16;
    if (code == kAddressCode) {
        EndPending("an address step");
        addressed_ = true;
        latched_ = false;
        return;
    }
    Remember(value);
    switch (step_) {
        case Step::kNone:
            step_ = code == kReadCode    ? Step::kRead
                    : code == kPollCode  ? Step::kPoll
                    : code == kWriteCode ? Step::kWrite
                                         : Step::kUnknown;
            break;
        case Step::kRead:
        case Step::kPoll:
            if (code == kFetchCode) {
                ChipRead(value);
                EndCodes();
            } else {
                step_ = Step::kUnknown;
            }
            break;
        case Step::kWrite:
            step_ = code == kWrite2Code ? Step::kWriteReady : Step::kUnknown;
            break;
        case Step::kWriteReady:
            if (code == kStrobeCode) {
                ChipWrite(value, "write step");
                EndCodes();
            } else if (code == kPollCode) {
                // A program step: the write cycle happens here, the poll step follows.
                ChipWrite(value, "program step");
                EndCodes();
                Remember(value);
                step_ = Step::kPoll;
            } else {
                step_ = Step::kUnknown;
            }
            break;
        case Step::kUnknown:
            break;
    }
}

void FlashModeDecoder::DataWritten() {
    EndPending("a write of the sector number register");
    latched_ = false;
}

BYTE FlashModeDecoder::DataRead() {
    if (step_ != Step::kNone) {
        EndPending("a read of the sector number register");
    } else if (!latched_) {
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

void FlashModeDecoder::Remember(BYTE value) {
    if (codeCount_ < static_cast<int>(codes_.size())) {
        codes_[static_cast<std::size_t>(codeCount_)] = value;
    }
    ++codeCount_;
}

void FlashModeDecoder::ReportPending(const char* event) {
    std::string reason = "flash mode: control codes";
    const int shown = std::min(codeCount_, static_cast<int>(codes_.size()));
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
