// The full-screen layout: the four positioned writers, the frame, the status panels, the logo
// pieces and the closing line.
#pragma once

#include "platform/types.hpp"

namespace km7 {

// Each moves the cursor to (x, y), sets its colours, writes the string (at most 255
// characters) one character at a time, then sets its closing colours.
void printxy1(BYTE x, BYTE y, const char* string);  // yellow on blue
void printxy2(BYTE x, BYTE y, const char* string);  // light cyan, background as it stands
void printxy3(BYTE x, BYTE y, const char* string);  // white on blue
void printxy4(BYTE x, BYTE y, const char* string);  // white on magenta

void ShowBox();
void ShowWait();
void ShowOK();
void ShowNG();
void ShowBootMsg();

// Column of every status-panel row, and the logo pieces the write command draws there
// (25 characters each; CP437 block characters).
inline constexpr BYTE kPanelColumn = 51;
extern const char* const kLogoRows[5];  // rows 9 to 13
extern const char kMakerLine[];         // row 15
extern const char kDepartmentLine[];    // row 16
extern const char kPanelBlank[];        // 25 blanks

}  // namespace km7
