/*
 * Deals with chips that answer the same IDs but differ in size. TellTwinChip tries to tell them
 * apart by reading, and when a larger twin stays possible it says so and the run goes on with the
 * smaller row. RefuseImagePastTwinRow then ends the program if the image reaches beyond that row's
 * size, so it belongs after TellTwinChip and before the first erase.
 */
#include "commands/twin_chip.hpp"

#include "flash/twin_rows.hpp"
#include "platform/after_screen.hpp"
#include "ui/err_msg.hpp"

namespace km7 {

namespace {

// Whole kilobytes, rounded down: 131072 bytes give 128.
unsigned uKb(DWORD dBytes) { return static_cast<unsigned>(dBytes / 1024u); }

}  // namespace

void TellTwinChip(FlashBus& bus, ChipState& chip, BYTE fgForSave) {
    // A save has the whole half compared, other commands a sample. A result of 0 ends the program,
    // as the chip's row is then not settled.
    if (!fgTellTwinsApart(bus, chip, fgForSave ? TWIN_WHOLE_HALF : TWIN_SAMPLE)) {
        ErrMsg(ERR_IDENTIFY);
    }
    // Past this point the row has a larger twin, which the lookup of bLarger relies on.
    if (!fgLargerTwinPossible(chip._bFlashId)) {
        return;
    }
    const strucManuInfo& rRow = chip.Row();
    const BYTE bLarger = bNextLargerTwin(chip._bFlashId);
    const strucManuInfo& rLarger = _rManuInfo[bLarger];
    SayAfterScreen(
        "the chip answers IDs %02X %02X, as rows %d (%s, %u KB) and %d (%s, %u KB) do. Its "
        "first %u KB read the same again %u KB higher: the smaller chip always answers so, and "
        "so does a larger one that is erased or holds the same twice. km7 takes it as row %d, "
        "whose %u-byte sector erases suit both, and erases, writes or saves its first %u KB "
        "only.",
        rRow.bManuId, rRow.bDevId, chip._bFlashId, rRow.pcFlashStr, uKb(rRow.dSize), bLarger,
        rLarger.pcFlashStr, uKb(rLarger.dSize), uKb(rRow.dSize), uKb(rRow.dSize), chip._bFlashId,
        static_cast<unsigned>(rRow.dSecSize), uKb(rRow.dSize));
}

// dImageEnd is counted from the start of the chip, not of the image, as it is held against the
// row's size.
void RefuseImagePastTwinRow(const ChipState& chip, DWORD dImageEnd) {
    const strucManuInfo& rRow = chip.Row();
    if (!fgPastTwinRowSize(chip._bFlashId, dImageEnd)) {
        return;
    }
    const BYTE bLarger = bNextLargerTwin(chip._bFlashId);
    SayAfterScreen(
        "the image reaches %u KB into the chip, past the first %u KB. Above them the chip of row "
        "%d answers its own first %u KB again, and reads cannot tell it from the %u KB chip of "
        "row %d: no erase there is safe on both. Nothing was erased.",
        uKb(dImageEnd), uKb(rRow.dSize), chip._bFlashId, uKb(rRow.dSize),
        uKb(_rManuInfo[bLarger].dSize), bLarger);
    // The row's size goes in twice, in KB for the reader and in bytes for head -c: 128 and 131072
    // for a 128 KB row.
    SayAfterScreen(
        "if the drive has the %u KB chip, write the image's first %u KB first (of a binary image, "
        "head -c %lu NAME.KBN > FIRST.KBN, then km7 FIRST B): its halves then read differently, "
        "and km7 takes it as row %d and writes this image whole.",
        uKb(_rManuInfo[bLarger].dSize), uKb(rRow.dSize), static_cast<unsigned long>(rRow.dSize),
        bLarger);
    ErrMsg(ERR_IDENTIFY);
}

}  // namespace km7
