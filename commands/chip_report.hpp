// After a failure, on standard error after the screen: what this run did to the chip, from
// what the program itself sent to it, and what the owner does now.
#pragma once

#include <string>

namespace km7 {

// "the chip: ..." for the ranges recorded so far, without "km7: " and the line end.
std::string ChipStateText();
// Installed as the error exit's hook: the chip's state and what to do, as lines after the
// screen.
void SayChipStateAfterFailure(int iErrCode);

}  // namespace km7
