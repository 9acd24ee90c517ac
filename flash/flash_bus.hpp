// The chip as erase, programming and identification reach it: byte cycles at chip addresses.
// The drive's flash mode carries them over the task-file registers (drive_flash_bus.hpp); the
// algorithms see only these cycles, never a register.
#pragma once

#include "platform/types.hpp"

namespace km7 {

class FlashBus {
public:
    virtual ~FlashBus() = default;

    // Drive select and A19-A17 of dAddr, once at the start of a block operation: every cycle
    // of the operation reaches the 128 KB block that holds dAddr.
    virtual void SelectBlock(DWORD dAddr) = 0;
    // One read cycle at dAddr into *pbData; 0 when the drive did not get ready for it.
    virtual BYTE fgReadByte(DWORD dAddr, BYTE* pbData) = 0;
    // One write cycle of bData to dAddr, a data byte or a cycle of a command; 0 when the
    // drive did not get ready for it.
    virtual BYTE fgWriteByte(DWORD dAddr, BYTE bData) = 0;
    // The byte at dAddr, the address of the last read, read again with no new address: while
    // a page settles.
    virtual BYTE bReadAgain(DWORD dAddr) = 0;
    // The program cycle of byte programming: bData to dAddr at once after its address, with no
    // wait for the drive (fgStatusRead: one status read between the two, which some chips'
    // boards need), and the first status byte the chip answers.
    virtual BYTE bProgramByte(DWORD dAddr, BYTE bData, BYTE fgStatusRead) = 0;
    // The status byte at dAddr again, while the chip programs it.
    virtual BYTE bPollByte(DWORD dAddr) = 0;
    // The byte the last read or poll delivered, taken from the drive once more with no cycle
    // on the chip: the chip's answer once it has finished.
    virtual BYTE bHeldByte() = 0;
};

}  // namespace km7
