/*
 * Checks a whole simulator configuration before it is used and throws std::invalid_argument,
 * worded for the command line, at the first thing that is wrong. CheckConfig runs the steps in
 * order: drives, their channels, the chip row, the flash image size, the faults and the cycle
 * time. Some later steps lean on earlier ones, so the order matters. Nothing in the configuration
 * is changed.
 */
#include <algorithm>
#include <stdexcept>
#include <string>

#include "sim/chip_catalog.hpp"
#include "sim/fault_book.hpp"
#include "sim/simulator.hpp"

namespace km7::sim {
namespace {

// The length is an upper limit only: shorter and empty texts pass, since all_of is true for an
// empty range.
void CheckIdentityField(int position, std::string_view field, const std::string& text,
                        std::size_t length) {
    const std::string where = "--drive " + std::to_string(position) + ": " + std::string(field);
    if (text.size() > length) {
        throw std::invalid_argument(where + " \"" + text + "\" is longer than " +
                                    std::to_string(length) + " characters");
    }
    // Works whether char is signed or not: a byte such as 0xE9 is either negative and fails the
    // lower bound, or 233 and fails the upper one.
    const bool printable =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    if (!printable) {
        throw std::invalid_argument(where + " holds a character that is not printable ASCII");
    }
}

void CheckDrives(const std::vector<DriveConfig>& drives) {
    // Indexed by position directly, so slot 0 stays unused. The range check below must come before
    // the lookup, or a bad position would index outside the array.
    std::array<bool, 5> taken{};
    for (const DriveConfig& drive : drives) {
        if (drive.position < 1 || drive.position > 4) {
            throw std::invalid_argument("--drive: position " + std::to_string(drive.position) +
                                        " is not 1 to 4");
        }
        if (taken[static_cast<std::size_t>(drive.position)]) {
            throw std::invalid_argument("--drive: two drives at position " +
                                        std::to_string(drive.position));
        }
        taken[static_cast<std::size_t>(drive.position)] = true;
        const DriveIdentity& id = drive.identity;
        CheckIdentityField(drive.position, "vendor", id.vendor, 8);
        CheckIdentityField(drive.position, "product", id.product, 16);
        CheckIdentityField(drive.position, "revision", id.revision, 4);
        CheckIdentityField(drive.position, "date", id.date, 10);
    }
}

// Each kind may be given once, except busy, which may be given once per position. FaultBook relies
// on the busy range, because it shifts a bit by that number.
void CheckFaults(const std::vector<Fault>& faults) {
    std::array<bool, kFaultKindCount> given{};
    unsigned busyPositions = 0;
    for (const Fault& fault : faults) {
        const std::string name(FaultName(fault.kind));
        // For busy, count holds a slot position and not a number of events. It is handled apart
        // and skips the checks below, so busy=1 and busy=3 can stand together.
        if (fault.kind == FaultKind::kBusy) {
            if (fault.count < 1 || fault.count > 4) {
                throw std::invalid_argument("--fault busy: the position must be 1 to 4, not " +
                                            std::to_string(fault.count));
            }
            // One bit per position: busy=3 sets bit 3 (value 8), and a second busy=3 finds it set.
            if ((busyPositions & (1u << fault.count)) != 0) {
                throw std::invalid_argument("--fault busy=" + std::to_string(fault.count) +
                                            " given twice");
            }
            busyPositions |= 1u << fault.count;
            continue;
        }
        if (fault.count < 1) {
            throw std::invalid_argument("--fault " + name + ": the count must be at least 1, not " +
                                        std::to_string(fault.count));
        }
        if (fault.kind == FaultKind::kInFlashMode && fault.count != 1) {
            throw std::invalid_argument("--fault in-flash-mode takes no count");
        }
        if (given[static_cast<std::size_t>(fault.kind)]) {
            throw std::invalid_argument("--fault " + name + " given twice");
        }
        given[static_cast<std::size_t>(fault.kind)] = true;
    }
}

}  // namespace

// Returns 0 when the configuration names a row outside the table; CheckConfig rules that out
// before it compares sizes.
std::size_t ChipSize(const ChipConfig& chip) {
    const std::optional<ChipDescription> description = DescribeChip(chip);
    return description ? description->size : 0;
}

void CheckConfig(const SimConfig& config) {
    CheckDrives(config.drives);
    for (const DriveConfig& drive : config.drives) {
        // Two positions per channel: one channel allows 1 and 2, two channels allow 1 to 4.
        if (drive.position > 2 * config.channelMap.count) {
            throw std::invalid_argument("--drive: position " + std::to_string(drive.position) +
                                        " is on no channel: the one channel has 1 (master) "
                                        "and 2 (slave)");
        }
    }
    // The row matters only without IDs, because DescribeChip ignores it when IDs are set.
    if (!config.chip.ids && (config.chip.row < 0 || config.chip.row >= kChipRowCount)) {
        throw std::invalid_argument("--chip: row " + std::to_string(config.chip.row) +
                                    " is not a row of the chip table (0-" +
                                    std::to_string(kChipRowCount - 1) + ")");
    }
    const std::size_t size = ChipSize(config.chip);
    // An empty image passes for any chip; FlashChip fills empty contents with 0xFF. Any other
    // image must match exactly, since the chip indexes it with a mask made from its size.
    if (!config.flashIn.empty() && config.flashIn.size() != size) {
        throw std::invalid_argument("--flash-in: the file holds " +
                                    std::to_string(config.flashIn.size()) +
                                    " bytes, but the chip holds " + std::to_string(size));
    }
    CheckFaults(config.faults);
    if (config.cycleMicros == 0) {
        throw std::invalid_argument(
            "cycle time: a port cycle must cost at least 1 virtual microsecond");
    }
}

}  // namespace km7::sim
