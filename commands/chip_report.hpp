// After a failure, on standard error after the screen: what this run did to the chip, from
// what the program itself sent to it, and what the owner does now.
#pragma once

#include <string>

#include "commands/run_state.hpp"
#include "flash/chip_record.hpp"

namespace km7 {

// "the chip: ..." for the ranges recorded so far, without "km7: " and the line end.
std::string ChipStateText(const ChipRecord& record);
// Set as the run's word after a failure: the chip's state and what to do, as lines after the
// screen.
void SayChipStateAfterFailure(const RunState& run);

}  // namespace km7
