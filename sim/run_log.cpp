/*
 * Condenses the events of a run into readable lines for a sink. Events that belong together, such
 * as the bytes of one write unit or repeated tries of one erase, are gathered in a single pending
 * entry, and its line is told when something else begins. Methods that tell a line of their own
 * call Flush first, which keeps the lines in the order of events. The pending kind decides what
 * first_, last_ and the counters mean.
 */
#include "sim/run_log.hpp"

#include <array>
#include <cstdio>

#include "sim/chip_catalog.hpp"
#include "sim/simulator.hpp"

namespace km7::sim {
namespace {

// Positions count from 1, so entry 0 is a filler.
constexpr std::array<const char*, 5> kPositionNames{"", "primary master", "primary slave",
                                                    "secondary master", "secondary slave"};
constexpr BYTE kContinuation = 0x7F;
constexpr int kNoRow = kChipRowCount;

std::string Range(DWORD first, DWORD last) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%05X-0x%05X", first, last);
    return text;
}

std::string Attempts(int attempts) {
    return std::to_string(attempts) + (attempts == 1 ? " attempt" : " attempts");
}

std::string IdPair(BYTE manufacturer, BYTE device) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", manufacturer, device);
    return text;
}

}  // namespace

RunLog::RunLog(LineSink sink, RowName rowName)
    : sink_(std::move(sink)), rowName_(std::move(rowName)) {}

void RunLog::InquiryAnswered(int position, const DriveIdentity& identity) {
    Flush();
    sink_("drive " + std::to_string(position) + " (" +
          kPositionNames[static_cast<std::size_t>(position)] + ") answers INQUIRY: vendor \"" +
          identity.vendor + "\" product \"" + identity.product + "\" revision \"" +
          identity.revision + "\" date \"" + identity.date + "\"");
}

void RunLog::FlashModeEntered(int position) {
    Flush();
    // Positions 1 and 2 give channel 0, positions 3 and 4 channel 1, the numbering FeaturesWritten
    // compares with.
    flashedChannel_ = (position - 1) / 2;
    sink_("flash mode entered, drive " + std::to_string(position));
}

void RunLog::FlashModeLeft(int position) {
    Flush();
    sink_("flash mode left, drive " + std::to_string(position));
}

void RunLog::FeaturesWritten(int channel) {
    // A features write on the flashed channel marks a new block, so the next byte program opens a
    // new unit even if its address follows on.
    if (channel == flashedChannel_) {
        blockStarted_ = true;
    }
}

void RunLog::ChipCommand(BYTE command) {
    constexpr BYTE kIdMode = 0x90;
    constexpr BYTE kReadMode = 0xF0;
    if (command == kIdMode) {
        // A repeated ID-mode command continues the session and keeps the IDs gathered so far.
        if (pending_ != Pending::kIdentification) {
            Begin(Pending::kIdentification, 0, 0);
            ids_.clear();
        }
        return;
    }
    // Whichever other command comes next ends the identification and tells its result.
    if (pending_ == Pending::kIdentification) {
        Flush();
        return;
    }
    // The program sends the read-mode command outside identification only after a failed
    // erase or write unit, before it starts the whole image again.
    if (command == kReadMode && written_) {
        Flush();
        sink_("read-mode command: the update starts again");
    }
}

// The first value read at an address stays; later reads of it in the same session change nothing.
void RunLog::IdRead(DWORD address, BYTE value) { ids_.try_emplace(address, value); }

void RunLog::EraseStarted(DWORD first, DWORD length, bool whole) {
    written_ = true;
    if (pending_ == Pending::kErase && first_ == first && whole_ == whole) {
        ++attempts_;
        return;
    }
    Begin(Pending::kErase, first, first + length - 1);
    // Set only after Begin, whose Flush may still need the old value to word the previous erase.
    whole_ = whole;
}

void RunLog::ByteProgramStarted(DWORD address) {
    written_ = true;
    // Tested before blockStarted_ is cleared below. An address below last_ also opens a new unit,
    // while a gap upwards does not: programs at 0x100, 0x101 and 0x103 stay one unit with last_
    // 0x103 and programmed_ 3.
    const bool sameUnit = pending_ == Pending::kByteUnit && !blockStarted_ && address >= last_;
    blockStarted_ = false;
    if (!sameUnit) {
        Begin(Pending::kByteUnit, address, address);
        programmed_ = 1;
    } else if (address == last_) {
        ++attempts_;  // the byte read back different and is programmed again
    } else {
        last_ = address;
        ++programmed_;
    }
}

void RunLog::PageWriteStarted(DWORD base, DWORD loaded) {
    written_ = true;
    blockStarted_ = false;
    // The same base again counts as another attempt, and the range keeps the length of the first
    // load.
    if (pending_ == Pending::kPage && first_ == base) {
        ++attempts_;
        return;
    }
    Begin(Pending::kPage, base, base + loaded - 1);
}

void RunLog::DataRead(DWORD address) {
    // Reads that check or poll the pending operation are swallowed here, so they neither end its
    // entry nor start a read range.
    if (PartOfPending(address)) {
        return;
    }
    if (pending_ == Pending::kReadRange && address == last_ + 1) {
        last_ = address;
        return;
    }
    Begin(Pending::kReadRange, address, address);
}

bool RunLog::PartOfPending(DWORD address) const {
    switch (pending_) {
        case Pending::kErase:
            // The toggle wait reads address 0 of the 128 KB block that A19-A17 select.
            return (address & 0x1FFFF) == 0 || address == first_;
        case Pending::kByteUnit:
            return address == last_;
        case Pending::kPage:
            return address >= first_ && address <= last_;
        case Pending::kReadRange:
            return address == last_;  // the same byte again
        default:
            return false;
    }
}

void RunLog::Exit(int status) {
    Flush();
    sink_("exit " + std::to_string(status));
}

void RunLog::PowerCut(std::uint64_t cycle) {
    Flush();
    sink_("power cut at port cycle " + std::to_string(cycle));
}

void RunLog::Begin(Pending kind, DWORD first, DWORD last) {
    // The old entry must be told before its fields are overwritten.
    Flush();
    pending_ = kind;
    first_ = first;
    last_ = last;
    attempts_ = 1;
}

void RunLog::Flush() {
    if (pending_ == Pending::kNone) {
        return;
    }
    const std::string range = Range(first_, last_);
    // Both ends are included, so 0x100 to 0x103 makes 4 bytes.
    const DWORD count = last_ - first_ + 1;
    const std::string bytes = std::to_string(count) + (count == 1 ? " byte" : " bytes");
    switch (pending_) {
        case Pending::kNone:
            break;
        case Pending::kIdentification:
            TellIdentification();
            // Erases and writes before an identification no longer count, so a read-mode command
            // after it is not reported as a restart until something is written again.
            written_ = false;
            break;
        case Pending::kErase:
            sink_((whole_ ? "erase chip " : "erase sector ") + range + ", " + Attempts(attempts_));
            break;
        case Pending::kByteUnit: {
            // Addresses passed over within the unit are the skipped ones: 3 programmed out of a
            // range of 4 leaves 1 skipped.
            const std::string skipped = programmed_ == count
                                            ? ""
                                            : " (" + std::to_string(programmed_) + " programmed, " +
                                                  std::to_string(count - programmed_) +
                                                  " of 0xFF skipped)";
            sink_("write " + range + " " + bytes + skipped + ", " + Attempts(attempts_));
            break;
        }
        case Pending::kPage:
            sink_("write page " + range + " " + bytes + ", " + Attempts(attempts_));
            break;
        case Pending::kReadRange:
            sink_("read " + range + " " + bytes);
            break;
    }
    // Cleared last, since the switch and TellIdentification work on the entry being told.
    pending_ = Pending::kNone;
}

void RunLog::TellIdentification() {
    // An address that was not read gives nullopt, which equals no byte, so the comparisons below
    // treat it as a mismatch.
    auto at = [this](DWORD address) -> std::optional<BYTE> {
        const auto found = ids_.find(address);
        return found != ids_.end() ? std::optional<BYTE>(found->second) : std::nullopt;
    };
    if (!at(0) || !at(1)) {
        sink_("ID mode entered, no IDs read");
        return;
    }
    BYTE manufacturer = *at(0);
    BYTE device = *at(1);
    std::string how;
    // 7F 7F is replaced only if both further addresses were read; otherwise it is looked up as it
    // stands.
    if (manufacturer == kContinuation && device == kContinuation && at(0x100) && at(0x101)) {
        manufacturer = *at(0x100);
        device = *at(0x101);
        how = " (behind 7F 7F, at 0x100 and 0x101)";
    }
    int row = FirstRowWithIds(manufacturer, device);
    // The test for kNoRow comes first because it equals the row count and is no index for ChipRow.
    if (row != kNoRow && ChipRow(row).confirmsIds) {
        const bool confirmed =
            at(4) == kContinuation && at(8) == kContinuation && at(12) == kContinuation;
        how += confirmed ? ", confirmed by 7F at 4, 8 and 12" : ", not confirmed at 4, 8 and 12";
        // A row whose IDs lack their confirmation is dropped, and the line then says that no row
        // matches.
        row = confirmed ? row : kNoRow;
    }
    const std::string taken = row == kNoRow
                                  ? "no row matches (row " + std::to_string(kNoRow) + "), "
                                  : "row " + std::to_string(row) + ", ";
    // rowName_ is also called with kNoRow, so the function given to the constructor has to accept
    // the row count.
    sink_("chip IDs " + IdPair(manufacturer, device) + how + ": " + taken + rowName_(row));
}

}  // namespace km7::sim
