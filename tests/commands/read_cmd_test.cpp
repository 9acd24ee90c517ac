// "km7 --read NAME": the chip's whole contents saved to NAME.KBN on chips of every size, with
// nothing but the identification's commands sent to the chip, the drive out of flash mode at
// the end, and the closing screen naming the file, the chip, the bytes and their checksum. A
// chip of no table row, whose size is unknown, is not read at all.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.hpp"
#include "tests/commands/update_fixture.hpp"
#include "tests/support/fresh_directory.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

struct Chip {
    const char* what;
    int row;           // a chip-table row
    DWORD size;        // the row's size: what is read
    const char* name;  // the table's name of the row
};

void PrintTo(const Chip& chip, std::ostream* os) { *os << chip.what; }

const Chip kChips[] = {
    {"64 KB", 58, 0x10000, "ATMEL(AT49F512)"},
    {"128 KB", 35, 0x20000, "AMD(AM29F010)/NEX(NX29F010)"},
    {"256 KB", 14, 0x40000, "AMIC(A29002L)"},
    {"512 KB", 10, 0x80000, "SST(SST39LV/VF040)(+3.3V)"},
    {"512 KB page write", 13, 0x80000, "WINBOND(W29C040)(+5.0V)"},
    {"1 MB", 0, 0x100000, "SST(SST39LF/VF080)(+3.3V)"},
};

class ReadCmdTest : public UpdateTest, public ::testing::WithParamInterface<Chip> {
protected:
    FreshDirectory directory_{"dir"};
};

TEST_P(ReadCmdTest, SavesTheWholeChipAndChangesNothing) {
    const Chip& chip = GetParam();
    sim::SimConfig config;
    config.chip.row = chip.row;
    const TestImage oldFirmware(static_cast<int>(chip.size / 0x10000), 31);
    config.flashIn = oldFirmware.Bytes();
    const std::vector<BYTE> old = config.flashIn;

    FlashStepBus steps(true);
    UpdateRun run = Run(config, {"--read", "old"}, &steps);

    ASSERT_EQ(run.status, std::optional<int>(0)) << Screen().RowText(22);
    EXPECT_TRUE(Sim().Violations().empty()) << Sim().Violations().front().reason;
    const std::string saved = ReadFileBytes("OLD.KBN");
    EXPECT_TRUE(saved == std::string(old.begin(), old.end())) << saved.size() << " bytes";
    EXPECT_TRUE(std::equal(old.begin(), old.end(), Sim().Flash().begin()));
    EXPECT_EQ(Sim().Erases(), 0u);
    EXPECT_EQ(Sim().Programs(), 0u);
    EXPECT_FALSE(Sim().InFlashMode(1));

    // The last reads are the chip from address 0 to its end, in order.
    const std::vector<FlashAccess>& reads = steps.Reads();
    ASSERT_GE(reads.size(), chip.size);
    std::size_t wrong = 0;
    for (DWORD address = 0; address < chip.size; ++address) {
        const FlashAccess& read = reads[reads.size() - chip.size + address];
        wrong += read.address != address || read.data != old[address] ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u);
    for (const FlashAccess& write : steps.Writes()) {
        EXPECT_TRUE(IdentificationCycle(write))
            << std::hex << "write of " << int(write.data) << " at " << write.address;
    }

    // The share read so far, before each kilobyte.
    std::vector<int> shares;
    for (DWORD kb = 0; kb < chip.size / 1024; ++kb) {
        const int share = static_cast<int>(100 * kb / (chip.size / 1024));
        if (shares.empty() || shares.back() != share) {
            shares.push_back(share);
        }
    }
    EXPECT_EQ(run.readPercentages, shares);
    EXPECT_TRUE(run.percentages.empty());

    EXPECT_EQ(Text(26, 8, 7), "OLD.KBN");
    const std::string chipLine =
        std::string(">>> FLASH ") + chip.name + " : " + std::to_string(chip.size) + " BYTES";
    EXPECT_EQ(Screen().RowText(18),
              std::string(21, ' ') + chipLine + std::string(80 - 21 - chipLine.size(), ' '));
    EXPECT_EQ(Text(22, 19, 42), ChecksumLine(oldFirmware.Checksum()));
    EXPECT_EQ(Text(27, 20, 32), " >> FIRMWARE SAVED TO OLD.KBN <<");
    EXPECT_EQ(Text(51, 9, 26), "    \xDB\xDB\xDB\xDB\xDB\xDB    \xDB\xDB    \xDB\xDB    ");
    EXPECT_EQ(Text(7, 22, 67),
              std::string(20, ' ') + ">>> Please REBOOT your PC ! <<<" + std::string(16, ' '));
    EXPECT_EQ(Screen().cursorY, 24);
}

INSTANTIATE_TEST_SUITE_P(Chips, ReadCmdTest, ::testing::ValuesIn(kChips),
                         [](const ::testing::TestParamInfo<Chip>& info) {
                             return "row" + std::to_string(info.param.row);
                         });

struct UnknownChip {
    const char* what;
    int row;                                   // the chip on the board
    std::optional<std::pair<BYTE, BYTE>> ids;  // what it answers instead of its row's IDs
    std::vector<sim::Fault> faults;
};

void PrintTo(const UnknownChip& chip, std::ostream* os) { *os << chip.what; }

// A 1 MB chip would be saved half, a 128 KB one four times over, at a guessed size.
const UnknownChip kUnknownChips[] = {
    {"1 MB chip giving no IDs", 0, std::nullopt, {{sim::FaultKind::kNoIds, 1, 0}}},
    {"128 KB chip giving no IDs", 35, std::nullopt, {{sim::FaultKind::kNoIds, 1, 0}}},
    {"chip of IDs in no row", 35, std::make_pair(BYTE{0x12}, BYTE{0x34}), {}},
};

class UnknownChipReadTest : public UpdateTest, public ::testing::WithParamInterface<UnknownChip> {
protected:
    FreshDirectory directory_{"dir"};
};

TEST_P(UnknownChipReadTest, EndsBeforeReadingWithNoFile) {
    const UnknownChip& chip = GetParam();
    sim::SimConfig config;
    config.chip.row = chip.row;
    config.chip.ids = chip.ids;
    config.faults = chip.faults;
    FlashStepBus steps(true);
    const UpdateRun run = Run(config, {"--read", "old"}, &steps);

    EXPECT_EQ(run.status, std::optional<int>(248));
    EXPECT_EQ(Text(22, 22, 19), "fail to read flash!");
    // The journal of the run, and no save, whole or unfinished.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(".")) {
        EXPECT_EQ(entry.path().filename(), "KM7.LOG");
    }
    // The IDs at 0 and 1 are all that was read of the chip; the share read was never shown.
    for (const FlashAccess& read : steps.Reads()) {
        EXPECT_LT(read.address, 2u) << std::hex << read.address;
    }
    EXPECT_TRUE(run.readPercentages.empty());
    EXPECT_EQ(Sim().Erases(), 0u);
    EXPECT_EQ(Sim().Programs(), 0u);
    EXPECT_FALSE(Sim().InFlashMode(1));
}

INSTANTIATE_TEST_SUITE_P(Chips, UnknownChipReadTest, ::testing::ValuesIn(kUnknownChips),
                         [](const ::testing::TestParamInfo<UnknownChip>& info) {
                             std::string name = info.param.what;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
}  // namespace km7::test
