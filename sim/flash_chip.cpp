/*
 * Simulates a flash chip at the level of its write and read cycles. Writes go through a small
 * state machine: unlock cycles lead to a command, which may open ID mode, arm a byte program,
 * start a page load or prepare an erase. Operations change the contents at once and only set a
 * time until which the chip is busy; until then reads give status instead of data. The fault book
 * is asked at each operation whether it should go wrong, and an observer, when there is one, is
 * told what happens.
 */
#include "sim/flash_chip.hpp"

#include <algorithm>

namespace km7::sim {
namespace {

// Real chips decode the unlock addresses on A14-A0 only.
constexpr DWORD kUnlockMask = 0x7FFF;
constexpr DWORD kUnlock1 = 0x5555;
constexpr DWORD kUnlock2 = 0x2AAA;
// ID answers repeat through this much of the address space.
constexpr DWORD kIdSpaceMask = 0x1FF;
constexpr DWORD kIdsBehindContinuation = 0x100;

}  // namespace

// The mask works only because chip sizes are powers of two: a 128 KB chip gets 0x1FFFF, so address
// 0x20010 reads byte 0x10. Contents that are not empty must have exactly the chip's size, as every
// access indexes them through this mask.
FlashChip::FlashChip(SimContext& context, const ChipDescription& description,
                     bool idsBehindContinuation, BYTE confirmByte, std::vector<BYTE> contents)
    : context_(context),
      observer_(context.observer),
      description_(description),
      idsBehindContinuation_(idsBehindContinuation),
      confirmByte_(confirmByte),
      addressMask_(description.size - 1),
      contents_(std::move(contents)) {
    if (contents_.empty()) {
        contents_.assign(description_.size, 0xFF);
    }
}

// The order of the tests matters. During a page load or after a byte-program command the cycle is
// data, whatever its value, so 0xF0 is then stored or programmed and not taken as a reset. The
// cycle that ends a stuck operation is itself handled as a normal one.
void FlashChip::Write(DWORD address, BYTE data) {
    const std::uint64_t now = context_.Now();
    SettlePage(now);
    if (stuck_) {
        // The host gives up on an operation that never settles: the next cycle ends it.
        stuck_ = false;
        busyUntil_ = 0;
    } else if (Busy(now)) {
        return;  // an embedded operation takes no further cycles
    }
    if (pageLoading_) {
        LoadPageByte(address, data, now);
    } else if (programArmed_) {
        // Cleared before programming, so each byte needs its own unlock and command.
        programArmed_ = false;
        ProgramByte(address, data, now);
    } else {
        Decode(address, data, now);
    }
}

// The span views the chip's own memory, so later programs and erases show through it.
std::span<const BYTE> FlashChip::Contents() {
    SettlePage(context_.Now());
    return contents_;
}

// Status comes before ID mode, and ID mode before data. Only ID reads are reported here; data
// reads are reported by ObserveRead.
void FlashChip::ReadSlowly(DWORD address, std::uint64_t now, BYTE& latch) {
    SettlePage(now);
    if (pageLoading_ || Busy(now)) {
        latch = StatusRead();
    } else if (idMode_) {
        latch = IdRead(address);
        if (observer_ != nullptr) {
            observer_->IdRead(address & addressMask_, latch);
        }
    } else {
        latch = contents_[address & addressMask_];
    }
}

// Uses observer_ without a null test, so it may be called only when there is an observer. Its
// condition mirrors the data branch of ReadSlowly.
void FlashChip::ObserveRead(DWORD address) {
    if (!pageLoading_ && !idMode_ && !Busy(context_.Now())) {
        observer_->DataRead(address & addressMask_);
    }
}

// The tests go from strongest to weakest. With IDs behind continuation, offsets 0x00 to 0xFF give
// 0x7F, and the manufacturer and device appear at 0x100 and 0x101. Address 0x301 also gives the
// device, as the mask turns it into 0x101.
BYTE FlashChip::IdRead(DWORD address) const {
    if (idsBlank_) {
        return 0xFF;
    }
    const DWORD offset = address & kIdSpaceMask;
    if (idsBehindContinuation_ && offset < kIdsBehindContinuation) {
        return 0x7F;
    }
    if (description_.confirmsIds && (offset & 0x3) == 0 && (offset & 0xC) != 0) {
        return confirmByte_;
    }
    return (offset & 1) != 0 ? description_.device : description_.manufacturer;
}

// unlockStep_ counts accepted cycles. Steps 0 to 2 await 0xAA, 0x55 and a command; after command
// 0x80, steps 3 and 4 await the same two unlock cycles again, and step 5 takes the erase code. An
// address of 0xD555 counts as 0x5555 because A15 is masked off.
void FlashChip::Decode(DWORD address, BYTE data, std::uint64_t now) {
    const DWORD unlockAddress = address & kUnlockMask;
    switch (unlockStep_) {
        case 0:
        case 3:
            if (unlockAddress == kUnlock1 && data == 0xAA) {
                ++unlockStep_;
                return;
            }
            // Works only where a first unlock cycle is expected. In the middle of a sequence 0xF0
            // just breaks the sequence and leaves ID mode on.
            if (data == 0xF0) {
                idMode_ = false;  // the one-cycle reset
            }
            break;
        case 1:
        case 4:
            if (unlockAddress == kUnlock2 && data == 0x55) {
                ++unlockStep_;
                return;
            }
            break;
        case 2:
            if (unlockAddress == kUnlock1) {
                Command(data, now);
                return;
            }
            break;
        default:
            unlockStep_ = 0;
            EraseConfirm(address, data, now);
            return;
    }
    unlockStep_ = 0;  // a cycle out of sequence leaves the chip as it was
}

// Goes back to step 0 first, so an unknown command simply ends the sequence; only 0x80 sets a
// further step.
void FlashChip::Command(BYTE command, std::uint64_t now) {
    unlockStep_ = 0;
    if (observer_ != nullptr) {
        observer_->ChipCommand(command);
    }
    switch (command) {
        case 0x90:
            idMode_ = true;
            // Asked once per entry into ID mode, so one strike blanks all ID reads until the next
            // 0x90 command.
            idsBlank_ = context_.faults.Strike(FaultKind::kNoIds);
            break;
        case 0xF0:
            idMode_ = false;
            break;
        case 0x80:
            unlockStep_ = 3;
            break;
        case 0xA0:
            idMode_ = false;
            if (description_.pageWrite) {
                pageLoading_ = true;
                // If the window closes before any byte is loaded, WriteLoadedPage finds this false
                // and leaves the contents alone.
                pageHasLoads_ = false;
                pageLoaded_.fill(false);
                loadDeadline_ = now + kPageLoadWindowMicros;
            } else {
                programArmed_ = true;
            }
            break;
        default:
            break;
    }
}

// Leaves ID mode even when the code matches nothing. Chip erase needs 0x10 at the unlock address,
// while the sector code goes to any address inside the sector.
void FlashChip::EraseConfirm(DWORD address, BYTE data, std::uint64_t now) {
    idMode_ = false;
    if ((address & kUnlockMask) == kUnlock1 && data == 0x10) {
        if (observer_ != nullptr) {
            observer_->EraseStarted(0, description_.size, true);
        }
        // The test for 0 keeps a data byte of 0x00 from erasing on chips without a sector erase.
        Erase(0, description_.size, 0, kChipEraseMicros, now);
    } else if (description_.sectorEraseCode != 0 && data == description_.sectorEraseCode) {
        // Rounds down to the sector start: with 0x1000-byte sectors, 0x12345 gives 0x12000.
        const DWORD sector = address & addressMask_ & ~(description_.blockSize - 1);
        if (observer_ != nullptr) {
            observer_->EraseStarted(sector, description_.blockSize, false);
        }
        Erase(sector, description_.blockSize, address & addressMask_, kSectorEraseMicros, now);
    }
}

// Returns false when the operation is to hang; callers must then leave the contents and counters
// as they were. target is the value aimed at: 0xFF for an erase, the data for a byte program.
bool FlashChip::StartOperation(std::uint64_t micros, BYTE target, std::uint64_t now) {
    busyTarget_ = target;
    if (context_.faults.Strike(FaultKind::kToggleStuck)) {
        stuck_ = true;
        return false;
    }
    busyUntil_ = now + micros;
    return true;
}

void FlashChip::ProgramByte(DWORD address, BYTE data, std::uint64_t now) {
    if (observer_ != nullptr) {
        observer_->ByteProgramStarted(address & addressMask_);
    }
    if (!StartOperation(kByteProgramMicros, data, now)) {
        return;
    }
    ++context_.programs;
    if (!context_.faults.Strike(FaultKind::kProgramFail)) {
        // For example, programming 0x3C over 0xF0 leaves 0x30; only an erase brings bits back to
        // 1.
        contents_[address & addressMask_] &= data;  // programming only clears bits
    }
}

void FlashChip::Erase(DWORD first, DWORD length, DWORD erasedAddress, std::uint64_t micros,
                      std::uint64_t now) {
    if (!StartOperation(micros, 0xFF, now)) {
        return;
    }
    ++context_.erases;
    // Saved before the fill, because a failed erase is built from the old value: 0xC3 reads back
    // as 0x43. The rest of the range is still erased.
    const BYTE before = contents_[erasedAddress];
    std::fill_n(contents_.begin() + first, length, BYTE{0xFF});
    if (context_.faults.Strike(FaultKind::kEraseFail)) {
        contents_[erasedAddress] = static_cast<BYTE>(before & 0x7F);
    }
}

// Each load restarts the window and sets the page again, so the last address decides where the
// whole page goes. With 0x80-byte pages, 0x1234 splits into page 0x1200 and offset 0x34.
void FlashChip::LoadPageByte(DWORD address, BYTE data, std::uint64_t now) {
    const DWORD offset = address & (description_.blockSize - 1);
    pageBase_ = address & addressMask_ & ~(description_.blockSize - 1);
    pageData_[offset] = data;
    pageLoaded_[offset] = true;
    pageHasLoads_ = true;
    lastLoadOffset_ = offset;
    busyTarget_ = data;
    loadDeadline_ = now + kPageLoadWindowMicros;
}

void FlashChip::WriteLoadedPage() {
    pageLoading_ = false;
    if (!pageHasLoads_) {
        return;
    }
    if (observer_ != nullptr) {
        observer_->PageWriteStarted(pageBase_, static_cast<DWORD>(std::count(
                                                   pageLoaded_.begin(), pageLoaded_.end(), true)));
    }
    if (context_.faults.Strike(FaultKind::kPageStuck)) {
        stuck_ = true;
        return;
    }
    // Counted from the end of the load window and not from the moment of this call, so the timing
    // doesn't depend on when the chip is next accessed.
    busyUntil_ = loadDeadline_ + kPageWriteMicros;
    ++context_.programs;
    WritePage();
}

void FlashChip::WritePage() {
    // The page is erased and written as a whole: bytes not loaded become 0xFF.
    const DWORD size = description_.blockSize;
    // Large enough for the biggest page in the chip table, 0x100 bytes; a larger page size would
    // overrun it.
    std::array<BYTE, 256> written{};
    for (DWORD offset = 0; offset < size; ++offset) {
        written[offset] = pageLoaded_[offset] ? pageData_[offset] : BYTE{0xFF};
    }
    BYTE* page = contents_.data() + pageBase_;
    if (context_.faults.Strike(FaultKind::kPageFail)) {
        // One byte keeps its old contents; the last one loaded settles, so the page only
        // shows the fault when it is read back.
        for (DWORD offset = 0; offset < size; ++offset) {
            // Bytes that already match are skipped, since keeping their old value would hide the
            // fault.
            if (offset != lastLoadOffset_ && written[offset] != page[offset]) {
                written[offset] = page[offset];
                break;
            }
        }
    }
    std::copy_n(written.begin(), size, page);
}

}  // namespace km7::sim
