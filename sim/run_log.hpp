// The run's log: what the program did to the drive and the chip, one operation a line, as the
// simulator's own drive, flash-mode decoder and chip saw it. Repeated attempts of one
// operation are one line with their count; runs of reads at consecutive addresses are one
// range.
//
//   drive 1 (primary master) answers INQUIRY: vendor "KARVOLIN" product "..." ...
//   flash mode entered, drive 1
//   chip IDs BF D7: row 10, NAME
//   erase sector 0x01000-0x01FFF, 1 attempt
//   write 0x01000-0x0107F 128 bytes, 1 attempt
//   read 0x00000-0x7FFFF 524288 bytes
//   read-mode command: the update starts again
//   flash mode left, drive 1
//   exit 0
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "sim/run_observer.hpp"

namespace km7::sim {

class RunLog final : public RunObserver {
public:
    using LineSink = std::function<void(const std::string& line)>;
    // The chip table's name of a row (66: no row matched).
    using RowName = std::function<std::string(int row)>;

    RunLog(LineSink sink, RowName rowName);

    void InquiryAnswered(int position, const DriveIdentity& identity) override;
    void FlashModeEntered(int position) override;
    void FlashModeLeft(int position) override;
    void FeaturesWritten(int channel) override;
    void ChipCommand(BYTE command) override;
    void IdRead(DWORD address, BYTE value) override;
    void EraseStarted(DWORD first, DWORD length, bool whole) override;
    void ByteProgramStarted(DWORD address) override;
    void PageWriteStarted(DWORD base, DWORD loaded) override;
    void DataRead(DWORD address) override;

    // The run ends with `status`: the operation under way is told, then "exit STATUS".
    void Exit(int status);
    // The power is cut after port cycle `cycle`: the operation under way is told as far as it
    // came, then "power cut at port cycle CYCLE".
    void PowerCut(std::uint64_t cycle);

private:
    enum class Pending { kNone, kIdentification, kErase, kByteUnit, kPage, kReadRange };

    // Tells the operation under way, if any, and forgets it.
    void Flush();
    void Begin(Pending kind, DWORD first, DWORD last);
    void TellIdentification();
    // Whether a read at `address` belongs to the operation under way: the toggle and
    // completion reads of an erase, the polls of a byte program, the settling and compare
    // of a page.
    bool PartOfPending(DWORD address) const;

    LineSink sink_;
    RowName rowName_;
    Pending pending_ = Pending::kNone;
    DWORD first_ = 0;
    DWORD last_ = 0;
    DWORD programmed_ = 0;  // a byte unit's programmed bytes
    int attempts_ = 0;
    bool whole_ = false;         // a chip erase
    bool blockStarted_ = false;  // A19-A17 written since the last program
    bool written_ = false;       // an erase or a write since the chip was identified
    int flashedChannel_ = -1;    // the channel of the drive in flash mode
    std::map<DWORD, BYTE> ids_;  // ID mode: the first answer at each address
};

}  // namespace km7::sim
