/*
 * Gives the size a save must read from the chip's table row, or ends the program when the chip
 * matched no row.
 */
#include "commands/save_size.hpp"

#include "flash/chip_table.hpp"
#include "platform/after_screen.hpp"
#include "ui/err_msg.hpp"

namespace km7 {

DWORD dSaveSize(const ChipState& chip) {
    if (chip._bFlashId == kUnknownChipRow) {
        SayAfterScreen(
            "the flash chip answered the IDs %02X %02X (manufacturer, device), which no row of "
            "the chip table has: its size is unknown, and a save of a guessed size would cut "
            "the firmware short or repeat it.",
            chip._bManuId, chip._bDevId);
        SayAfterScreen(
            "nothing was saved, and the chip's contents were not read: the chip is as it was.");
        // Does not return, so both messages must be queued before it, and Row() below is reached
        // only with a known row.
        ErrMsg(ERR_READ_FLASH);
    }
    return chip.Row().dSize;
}

}  // namespace km7
