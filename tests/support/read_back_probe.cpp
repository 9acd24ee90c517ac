/*
 * Each byte access goes on to the wrapped bus first; the probe then follows the register writes
 * and, once code 0x08 has come right after 0x20, takes the next read of base + 3 as a flash byte
 * and records its address.
 */
#include "tests/support/read_back_probe.hpp"

#include <algorithm>

namespace km7::test {

BYTE ReadBackProbe::ReadByte(WORD port) {
    const BYTE value = next_.ReadByte(port);
    // The read step: sector count 0x20, then 0x08, then the data from the sector number.
    if (port == base_ + 3 && readArmed_ && lastCode_ == 0x08) {
        // Features supply bits 17-19 and the last 0x15 code's top bit is bit 16: features 1, code
        // 0x95, high 0x23, low 0x45 give 0x32345.
        reads_.push_back(static_cast<DWORD>(features_ & 7) << 17 | static_cast<DWORD>(a16_) << 16 |
                         static_cast<DWORD>(high_) << 8 | low_);
        readArmed_ = false;
    }
    return value;
}

void ReadBackProbe::WriteByte(WORD port, BYTE value) {
    next_.WriteByte(port, value);
    if (port == base_ + 1) {
        features_ = value;
    } else if (port == base_ + 4) {
        low_ = value;
    } else if (port == base_ + 5) {
        high_ = value;
    } else if (port == base_ + 2) {
        const BYTE code = value & 0x7F;
        if (code == 0x15) {
            a16_ = value >> 7;
        } else if (code == 0x20) {
            readArmed_ = true;
        } else if (code == 0x08) {
            // A 0x15 in between, or a second 0x08, leaves another last code and disarms the read.
            readArmed_ = readArmed_ && lastCode_ == 0x20;
        } else if (code == 0x60) {
            ++writeSteps_;
            reads_.clear();
            readArmed_ = false;
        } else {
            readArmed_ = false;
        }
        lastCode_ = code;
    }
}

std::vector<DWORD> AddressRange(DWORD start, DWORD count) {
    std::vector<DWORD> addresses(count);
    for (DWORD i = 0; i < count; ++i) {
        addresses[i] = start + i;
    }
    return addresses;
}

bool EndsWith(const std::vector<DWORD>& reads, const std::vector<DWORD>& expected) {
    return reads.size() >= expected.size() &&
           std::equal(expected.begin(), expected.end(), reads.end() - expected.size());
}

}  // namespace km7::test
