// One flash chip on the drive's board, as the drive's flash mode reaches it: single read and
// write cycles at 20-bit addresses. JEDEC unlock sequences, ID mode, byte program, sector and
// chip erase, page writing; while an embedded operation runs, reads return its status
// (bit 6 toggling on every read, bit 7 the complement of the data being written).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/types.hpp"
#include "sim/chip_catalog.hpp"
#include "sim/sim_context.hpp"

namespace km7::sim {

// Typical datasheet times, in virtual microseconds.
inline constexpr std::uint64_t kByteProgramMicros = 20;
inline constexpr std::uint64_t kSectorEraseMicros = 25'000;
inline constexpr std::uint64_t kChipEraseMicros = 200'000;
inline constexpr std::uint64_t kPageWriteMicros = 3'000;
// A page-write chip takes further byte loads while each follows the previous one within
// this window; once it passes, the page is written.
inline constexpr std::uint64_t kPageLoadWindowMicros = 150;

class FlashChip {
public:
    FlashChip(SimContext& context, const ChipDescription& description, bool idsBehindContinuation,
              BYTE confirmByte, std::vector<BYTE> contents);

    // Inline: every read and poll step of an update ends here. `addressOf()` gives the
    // address; it is worked out only when the answer depends on it (not for a status read).
    // The answer goes to `latch`, the drive's register, so that the path out of line, for a
    // page being loaded and ID mode, is the last call of the cycle and needs no stack frame
    // around it.
    template <typename AddressOf>
    void Read(AddressOf addressOf, BYTE& latch) {
        const std::uint64_t now = context_.Now();
        if (pageLoading_ || idMode_) [[unlikely]] {
            ReadSlowly(addressOf(), now, latch);
            return;
        }
        latch = Busy(now) ? StatusRead() : contents_[addressOf() & addressMask_];
    }
    void Write(DWORD address, BYTE data);
    // Tells the observer of a read at `address` that the chip has just answered with data.
    [[gnu::cold, gnu::noinline]] void ObserveRead(DWORD address);
    // The stored bytes, with a page whose load window has passed written.
    std::span<const BYTE> Contents();

private:
    bool Busy(std::uint64_t now) const { return stuck_ || now < busyUntil_; }
    BYTE StatusRead() {
        toggle_ ^= 0x40;
        return static_cast<BYTE>((busyTarget_ & 0x3F) | toggle_ | (~busyTarget_ & 0x80));
    }
    [[gnu::noinline]] void ReadSlowly(DWORD address, std::uint64_t now, BYTE& latch);
    BYTE IdRead(DWORD address) const;
    void Decode(DWORD address, BYTE data, std::uint64_t now);
    void Command(BYTE command, std::uint64_t now);
    void EraseConfirm(DWORD address, BYTE data, std::uint64_t now);
    // Starts an erase or byte program; false when the toggle-stuck fault holds it.
    bool StartOperation(std::uint64_t micros, BYTE target, std::uint64_t now);
    void ProgramByte(DWORD address, BYTE data, std::uint64_t now);
    void Erase(DWORD first, DWORD length, DWORD erasedAddress, std::uint64_t micros,
               std::uint64_t now);
    void LoadPageByte(DWORD address, BYTE data, std::uint64_t now);
    // A page whose load window has passed is written.
    void SettlePage(std::uint64_t now) {
        if (pageLoading_ && now >= loadDeadline_) [[unlikely]] {
            WriteLoadedPage();
        }
    }
    [[gnu::noinline]] void WriteLoadedPage();
    void WritePage();

    SimContext& context_;
    RunObserver* const observer_;  // none: nobody is told
    const ChipDescription description_;
    const bool idsBehindContinuation_;
    const BYTE confirmByte_;
    const DWORD addressMask_;
    std::vector<BYTE> contents_;

    int unlockStep_ = 0;  // 0-2 the command sequence, 3-5 the erase sequence after 0x80
    bool idMode_ = false;
    bool idsBlank_ = false;  // the no-ids fault holds this ID-mode session
    bool programArmed_ = false;

    std::uint64_t busyUntil_ = 0;
    bool stuck_ = false;  // a faulted operation that never settles until the next write
    BYTE busyTarget_ = 0xFF;
    BYTE toggle_ = 0;

    bool pageLoading_ = false;
    bool pageHasLoads_ = false;
    std::uint64_t loadDeadline_ = 0;
    DWORD pageBase_ = 0;
    DWORD lastLoadOffset_ = 0;
    std::array<BYTE, 256> pageData_{};
    std::array<bool, 256> pageLoaded_{};
};

}  // namespace km7::sim
