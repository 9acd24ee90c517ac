#include "commands/progress.hpp"

#include "platform/console.hpp"
#include "platform/progress_lines.hpp"
#include "ui/screen.hpp"

namespace km7 {
namespace {

struct PanelPiece {
    int iAbove;  // written when p is above this, and no earlier row of the table holds
    BYTE bRow;
    const char* pcPiece;
};

// Tested from the top down; only the first that holds writes.
const PanelPiece kPanelSteps[] = {
    {55, 16, kDepartmentLine}, {50, 15, kMakerLine},   {45, 13, kLogoRows[4]},
    {40, 12, kLogoRows[3]},    {35, 11, kLogoRows[2]}, {30, 10, kLogoRows[1]},
    {25, 9, kLogoRows[0]},     {19, 12, kPanelBlank},  {18, 11, kPanelBlank},
    {17, 10, kPanelBlank},     {16, 9, kPanelBlank},   {15, 8, kPanelBlank},
};

constexpr BYTE kVerifyRow = 17;
constexpr char kVerifying[] = "  ....Now, Verifying....  ";
constexpr char kVerifyBlank[] = "                          ";

// A line for every tenth the value reaches. A value that falls back (a restart, or a read
// before the update) climbs from there again; each run's first value is below 10.
void TellTenth(Progress& progress, int iPercent) {
    const int iTenth = iPercent / 10;
    if (iTenth > progress.iToldTenth) {
        ProgressLine("%d%%", iTenth * 10);
    }
    progress.iToldTenth = iTenth;
}

}  // namespace

void ShowProgressStart() {
    gotoxy(1, 19);
    cprintf("\r                                   Updating : 03%%");
}

void ShowReadingStart() {
    gotoxy(1, 19);
    cprintf("\r                                    Reading : 00%%");
    ProgressLine("saving the chip");
}

void ShowProgressValue(Progress& progress, int iPercent) {
    gotoxy(50, 19);
    cprintf("\b\b\b%02d%%", iPercent);
    TellTenth(progress, iPercent);
}

void ShowChecksumLine(WORD wSum) {
    gotoxy(22, 19);
    cprintf(">>> FIRMWARE CHECK SUM CODE [ %04X ] <<<  ", wSum);
}

void ShowDone(WORD wSum, const char* pcDone) {
    ShowChecksumLine(wSum);
    ShowOK();
    gotoxy(27, 20);
    cprintf("%s", pcDone);
}

void ShowPanelStep(int p) {
    for (const PanelPiece& step : kPanelSteps) {
        if (p > step.iAbove) {
            printxy2(kPanelColumn, step.bRow, step.pcPiece);
            return;
        }
    }
}

void ShowVerifying() {
    printxy2(kPanelColumn, kVerifyRow, kVerifying);
    ProgressLine("reading the flash back");
}

void ClearVerifying() { printxy2(kPanelColumn, kVerifyRow, kVerifyBlank); }

}  // namespace km7
