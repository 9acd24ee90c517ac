/*
 * Turns the chip record of a failed run into sentences for the owner. ChipStateText lists the
 * recorded address ranges with their states, and SayChipStateAfterFailure puts that text after the
 * screen, followed by the command to repeat and, where a backup is known, the way to write it
 * back.
 */
#include "commands/chip_report.hpp"

#include <cstdio>
#include <vector>

#include "commands/journal.hpp"
#include "flash/chip_record.hpp"
#include "platform/after_screen.hpp"
#include "ui/rerun_command.hpp"

namespace km7 {
namespace {

const char* StateWords(ChipRangeState state) {
    switch (state) {
        case ChipRangeState::kEraseUnfinished:
            return "erase not finished (contents unknown)";
        case ChipRangeState::kErased:
            return "erased (all 0xFF)";
        case ChipRangeState::kWriteUnfinished:
            return "write unit not finished (contents unknown)";
        case ChipRangeState::kWritten:
            return "written as the image, not read back";
        case ChipRangeState::kVerified:
            return "written and verified";
        case ChipRangeState::kDiffers:
            return "failed the read-back (differs, or the drive did not answer)";
    }
    return "";
}

// dEnd is exclusive and the text shows the last address: 0x10000 to 0x20000 reads "0x10000-0x1FFFF
// ". Even two eight-digit addresses take 22 characters and the terminator, which fits the buffer.
std::string RangeText(const ChipRange& range) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%05X-0x%05X ", static_cast<unsigned>(range.dStart),
                  static_cast<unsigned>(range.dEnd - 1));
    return text + std::string(StateWords(range.state));
}

}  // namespace

std::string ChipStateText(const ChipRecord& record) {
    const std::vector<ChipRange> ranges = record.RecordedRanges();
    if (ranges.empty()) {
        return "the chip: this run erased and wrote nothing; it holds what it held before, and "
               "nothing needs doing for it.";
    }
    std::string text = "the chip: this run left ";
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        text += (i == 0 ? "" : ", ") + RangeText(ranges[i]);
    }
    return text + "; the rest holds what it held before.";
}

void SayChipStateAfterFailure(const RunState& run) {
    // The text goes through "%s" because it is data and not a format; below, file names in it may
    // hold a percent sign.
    SayAfterScreen("%s", ChipStateText(run.chipRecord).c_str());
    const std::string backup = KnownBackup(run.journal);
    // With no range recorded the chip is unchanged, so advice to run again would be wrong here.
    if (run.chipRecord.RecordedRanges().empty()) {
        return;
    }
    // The backup exists by now: the same update again saves nothing. A rerun goes straight to
    // where the drive was found.
    Rerun again = ThisRun(run.request);
    again.save.clear();
    again.bMode = run.link._bMode;
    std::string text =
        "the drive's firmware is not whole: keep the PC on and run the same update "
        "again, " +
        RerunCommand(again);
    if (!backup.empty()) {
        text += WriteBackHint(backup, run.link._bMode, run.request.channelOption);
    }
    // The full stop is added here because the write-back hint may still have been joined to the
    // sentence.
    SayAfterScreen("%s.", text.c_str());
}

}  // namespace km7
