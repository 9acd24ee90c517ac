/*
 * Forwards port cycles to the bus below and works out from the register writes which flash address
 * a step concerns. Features and cylinder writes fill the address latches, while sector count
 * writes go through Code, which matches them against the known steps. A finished write cycle
 * empties the list of reads; a read step is recorded only at the data register read that follows
 * it. Attach has to come before the first port cycle, because next_ is null until then.
 */
#include "tests/support/flash_step_bus.hpp"

#include <algorithm>
#include <initializer_list>

namespace km7::test {
namespace {

bool Is(const std::vector<BYTE>& codes, std::initializer_list<BYTE> step) {
    return codes.size() == step.size() && std::equal(codes.begin(), codes.end(), step.begin());
}

}  // namespace

void FlashStepBus::Attach() { next_ = InstallPortBus(this); }

void FlashStepBus::Detach() { InstallPortBus(next_); }

// With features 0x03, A16 set and cylinders 0x12 and 0x34 this gives 0x60000 + 0x10000 + 0x1234 =
// 0x71234.
DWORD FlashStepBus::Address() const {
    return (static_cast<DWORD>(features_ & 7) << 17) | (a16_ != 0 ? 0x10000u : 0u) |
           (static_cast<DWORD>(cylinderHigh_) << 8) | cylinderLow_;
}

void FlashStepBus::WriteCycle() {
    readsSinceWrite_.clear();
    if (keepEveryStep_) {
        writes_.push_back({cycles_, Address(), data_});
    }
}

void FlashStepBus::Code(BYTE value) {
    // A16 is taken from each code, not just from the address step, so Address follows the last
    // code written.
    a16_ = value & 0x80;
    readPending_ = false;
    const BYTE code = value & 0x7F;
    if (code == 0x15) {  // the address step ends whatever came before
        codes_.clear();
        return;
    }
    codes_.push_back(code);
    if (Is(codes_, {0x20, 0x08})) {
        readPending_ = true;
        codes_.clear();
    } else if (Is(codes_, {0x05, 0x08})) {
        // A poll step leaves readPending_ false, so the status byte read after it is not listed as
        // data.
        codes_.clear();
    } else if (Is(codes_, {0x60, 0x42, 0x01})) {
        WriteCycle();
        codes_.clear();
    } else if (Is(codes_, {0x60, 0x42, 0x05})) {
        WriteCycle();
        codes_ = {0x05};  // the poll step that a program step ends with
    }
}

BYTE FlashStepBus::ReadByte(WORD port) {
    ++cycles_;
    const BYTE value = next_->ReadByte(port);
    if (port == base_ + 3 && readPending_) {
        readsSinceWrite_.push_back(Address());
        if (keepEveryStep_) {
            reads_.push_back({cycles_, Address(), value});
        }
        readPending_ = false;
    }
    return value;
}

void FlashStepBus::WriteByte(WORD port, BYTE value) {
    ++cycles_;
    next_->WriteByte(port, value);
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
        case 7:
            codes_.clear();  // a command ends whatever codes are pending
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

std::vector<DWORD> AddressRange(DWORD start, DWORD count) {
    std::vector<DWORD> addresses(count);
    for (DWORD i = 0; i < count; ++i) {
        addresses[i] = start + i;
    }
    return addresses;
}

bool EndsWith(const std::vector<DWORD>& reads, const std::vector<DWORD>& expected) {
    // The size test comes first, since reads.end() - expected.size() would otherwise point before
    // the beginning. An empty `expected` matches any list.
    return reads.size() >= expected.size() &&
           std::equal(expected.begin(), expected.end(), reads.end() - expected.size());
}

}  // namespace km7::test
