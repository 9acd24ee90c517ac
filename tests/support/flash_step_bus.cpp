#include "tests/support/flash_step_bus.hpp"

#include <algorithm>
#include <initializer_list>

namespace km7::test {
namespace {

constexpr BYTE kEntryCommand = 0x80;
constexpr BYTE kLeaveCommand = 0x81;

bool Is(const std::vector<BYTE>& codes, std::initializer_list<BYTE> step) {
    return codes.size() == step.size() && std::equal(codes.begin(), codes.end(), step.begin());
}

}  // namespace

void FlashStepBus::Attach() { next_ = InstallPortBus(this); }

void FlashStepBus::Detach() { InstallPortBus(next_); }

DWORD FlashStepBus::Address() const {
    return (static_cast<DWORD>(features_ & 7) << 17) | (a16_ != 0 ? 0x10000u : 0u) |
           (static_cast<DWORD>(cylinderHigh_) << 8) | cylinderLow_;
}

void FlashStepBus::Code(BYTE value) {
    a16_ = value & 0x80;
    const BYTE code = value & 0x7F;
    readPending_ = false;
    if (code == 0x15) {  // the address step ends whatever came before
        codes_.clear();
        return;
    }
    codes_.push_back(code);
    if (Is(codes_, {0x20, 0x08})) {
        readPending_ = true;
        codes_.clear();
    } else if (Is(codes_, {0x05, 0x08})) {
        codes_.clear();
    } else if (Is(codes_, {0x60, 0x42, 0x01})) {
        writes_.push_back({cycles_, Address(), data_});
        codes_.clear();
    } else if (Is(codes_, {0x60, 0x42, 0x05})) {
        writes_.push_back({cycles_, Address(), data_});
        codes_ = {0x05};
    }
}

BYTE FlashStepBus::ReadByte(WORD port) {
    ++cycles_;
    const BYTE value = next_->ReadByte(port);
    if (flashMode_ && port == base_ + 3 && readPending_) {
        reads_.push_back({cycles_, Address(), value});
        readPending_ = false;
    }
    return value;
}

void FlashStepBus::WriteByte(WORD port, BYTE value) {
    ++cycles_;
    next_->WriteByte(port, value);
    if (port == base_ + 7) {
        flashMode_ = value == kEntryCommand || (flashMode_ && value != kLeaveCommand);
        codes_.clear();
        return;
    }
    if (!flashMode_) {
        return;
    }
    switch (port - base_) {
        case 1:
            features_ = value;
            break;
        case 2:
            Code(value);
            break;
        case 3:
            data_ = value;
            break;
        case 4:
            cylinderLow_ = value;
            break;
        case 5:
            cylinderHigh_ = value;
            break;
        default:
            break;
    }
}

WORD FlashStepBus::ReadWord(WORD port) {
    ++cycles_;
    return next_->ReadWord(port);
}

void FlashStepBus::WriteWord(WORD port, WORD value) {
    ++cycles_;
    next_->WriteWord(port, value);
}

}  // namespace km7::test
