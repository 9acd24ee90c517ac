// What the simulated drive and chip do, told as operations rather than cycles, for the run's
// log. The simulator tells an observer only when one is installed; without one, no port cycle
// pays for it.
#pragma once

#include "platform/types.hpp"

namespace km7::sim {

struct DriveIdentity;

class RunObserver {
public:
    virtual ~RunObserver() = default;

    // The drive at `position` (1-4) took an INQUIRY and answers with its identity.
    virtual void InquiryAnswered(int position, const DriveIdentity& identity) = 0;
    // The drive entered flash mode (or starts in it), or left it.
    virtual void FlashModeEntered(int position) = 0;
    virtual void FlashModeLeft(int position) = 0;
    // The host wrote the features register of `channel` (0 primary, 1 secondary): in flash
    // mode, A19-A17 at the start of a block operation (a write unit, an erase pass).
    virtual void FeaturesWritten(int channel) = 0;
    // The chip took a JEDEC command (the code after the two unlock cycles).
    virtual void ChipCommand(BYTE command) = 0;
    // A read in ID mode, and what the chip answered.
    virtual void IdRead(DWORD address, BYTE value) = 0;
    // A chip or sector erase starts: `length` bytes from `first`; `whole` for a chip erase.
    virtual void EraseStarted(DWORD first, DWORD length, bool whole) = 0;
    // A byte program starts at `address`.
    virtual void ByteProgramStarted(DWORD address) = 0;
    // A loaded page goes to the chip: the page at `base`, `loaded` bytes of it loaded.
    virtual void PageWriteStarted(DWORD base, DWORD loaded) = 0;
    // A read that the chip answered with its stored data (not a status read while busy).
    virtual void DataRead(DWORD address) = 0;
};

}  // namespace km7::sim
