// What the write command shows while it programs: the percentage on row 19 and the status
// panel, where the WAIT picture is blanked row by row and the logo grows. Where progress goes
// out as lines, the saving of the chip, every tenth of the percentage and the read-back are
// told too.
#pragma once

#include "platform/types.hpp"

namespace km7 {

// Where the progress of a run stands, for the lines that tell it.
struct Progress {
    int iToldTenth = 0;  // the tenth of the percentage last told as a line
};

// "\r", 35 blanks and "Updating : 03%": the line at the start of every window.
void ShowProgressStart();
// "Reading : 00%" while the chip is saved, with the value where the update shows its own.
void ShowReadingStart();
// The value over columns 47 to 49 (a three-digit value reaches column 50).
void ShowProgressValue(Progress& progress, int iPercent);
// ">>> FIRMWARE CHECK SUM CODE [ XXXX ] <<<  " at column 22, row 19.
void ShowChecksumLine(WORD wSum);
// How a command ends well: the checksum line, the OK panel and pcDone (" >> ... <<") at
// column 27, row 20.
void ShowDone(WORD wSum, const char* pcDone);
// At most one piece for p = 12 x windows done + share of this window / 8.
void ShowPanelStep(int p);
// While the flash is read back: a line in the panel's style just below the panel, on row 17,
// where nothing else is ever written; blanked again before anything else is shown.
void ShowVerifying();
void ClearVerifying();

}  // namespace km7
