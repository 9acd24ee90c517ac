// What this run itself sent to the chip, range by range: erases begun and finished, write units
// programmed, the read-back. Nothing here is read from the chip; after a failure it is what
// the owner is told the chip now holds. A later operation on a range replaces what an earlier
// one left there, as it does on the chip.
#pragma once

#include <map>
#include <vector>

#include "platform/types.hpp"

namespace km7 {

enum class ChipRangeState : BYTE {
    kEraseUnfinished,  // an erase was sent and did not report done: contents unknown
    kErased,           // erased and reported done: reads 0xFF
    kWriteUnfinished,  // a write unit was sent and did not complete: contents unknown
    kWritten,          // every write unit programmed and checked as the image has it
    kVerified,         // written, and read back equal to the image
    kDiffers,          // the read-back found this byte different, or the drive did not give it
};

struct ChipRange {
    DWORD dStart;
    DWORD dEnd;  // one past the last byte
    ChipRangeState state;
};

// One run's record, owned by the run and handed to the erases, the write units and the
// read-back it makes.
class ChipRecord {
public:
    // An erase of dSize bytes from dStart was sent; fgDone 1 when the chip reported it done.
    void RecordErase(DWORD dStart, DWORD dSize, BYTE fgDone);
    // A write unit of wSize bytes at dAddr was sent; fgDone 1 when it is programmed and checked.
    void RecordWriteUnit(DWORD dAddr, WORD wSize, BYTE fgDone);
    // The read-back found dSize bytes from dStart equal to the image.
    void RecordReadBackEqual(DWORD dStart, DWORD dSize);
    // The read-back stopped at dAddr: the byte differs or the drive did not deliver it.
    void RecordReadBackDiffers(DWORD dAddr);

    // The ranges this run changed, in address order, neighbours in the same state joined.
    std::vector<ChipRange> RecordedRanges() const;

private:
    struct Painted {
        DWORD dEnd;
        ChipRangeState state;
    };

    // [dStart, dEnd) takes `state`, over whatever was there, and joins equal neighbours.
    void Paint(DWORD dStart, DWORD dEnd, ChipRangeState state);

    // Start address to range; the ranges never overlap.
    std::map<DWORD, Painted> ranges;
};

}  // namespace km7
