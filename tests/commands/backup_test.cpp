// "km7 --backup OLD FW B": the old firmware saved whole to OLD.KBN before the update erases
// anything, the update itself as it runs without the option, and "km7 OLD B" afterwards
// writing the old firmware back.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "program/program.hpp"
#include "tests/commands/update_fixture.hpp"
#include "tests/support/fresh_directory.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

constexpr int kChipRow = 30;  // 256 KB, 4 KB sectors
constexpr DWORD kChip = 0x40000;

// The erase set-up command: 0x80 to 0x5555 after the two unlock cycles.
std::uint64_t FirstEraseCycle(const FlashStepBus& steps) {
    const std::vector<FlashAccess>& writes = steps.Writes();
    for (std::size_t i = 2; i < writes.size(); ++i) {
        if (writes[i].address == 0x5555 && writes[i].data == 0x80 &&
            writes[i - 1].address == 0x2AAA && writes[i - 1].data == 0x55 &&
            writes[i - 2].address == 0x5555 && writes[i - 2].data == 0xAA) {
            return writes[i].cycle;
        }
    }
    return 0;
}

class BackupTest : public UpdateTest {
protected:
    // A screen as it stands, cell by cell.
    static std::vector<std::string> Cells() {
        std::vector<std::string> rows;
        for (int y = 1; y <= kScreenRows; ++y) {
            std::string row;
            for (int x = 1; x <= kScreenColumns; ++x) {
                const Cell& cell = Screen().At(x, y);
                row += {static_cast<char>(cell.ch), static_cast<char>(cell.fg),
                        static_cast<char>(cell.bg)};
            }
            rows.push_back(row);
        }
        return rows;
    }

    FreshDirectory directory_{"dir"};
};

TEST_F(BackupTest, SavesTheOldFirmwareBeforeTheFirstEraseAndWritesItBack) {
    TestImage oldFirmware(4, 61);
    Identity oldIdentity;
    oldIdentity.revision = "1.10";
    oldIdentity.date = "2002/08/01";
    oldFirmware.PlaceIdentity(0x200, oldIdentity);
    const std::vector<BYTE> old = oldFirmware.Bytes();
    TestImage image(2, 62);
    image.PlaceIdentity(0x300, Identity{});
    image.WriteBinary("fw.kbn");

    sim::SimConfig config;
    config.chip.row = kChipRow;
    config.flashIn = old;
    FlashStepBus steps(true);
    UpdateRun run = Run(config, {"--backup", "old", "fw", "b"}, &steps);

    ASSERT_EQ(run.status, std::optional<int>(0)) << Screen().RowText(22);
    EXPECT_TRUE(Sim().Violations().empty()) << Sim().Violations().front().reason;
    EXPECT_TRUE(ReadFileBytes("OLD.KBN") == std::string(old.begin(), old.end()));

    // The chip from 0 to its end, in order, are the last reads before the first erase.
    const std::uint64_t firstErase = FirstEraseCycle(steps);
    ASSERT_GT(firstErase, 0u);
    const std::vector<FlashAccess>& reads = steps.Reads();
    const auto beforeErase = std::partition_point(
        reads.begin(), reads.end(),
        [firstErase](const FlashAccess& read) { return read.cycle < firstErase; });
    ASSERT_GE(beforeErase - reads.begin(), static_cast<std::ptrdiff_t>(kChip));
    std::size_t wrong = 0;
    for (DWORD address = 0; address < kChip; ++address) {
        const FlashAccess& read = *(beforeErase - kChip + address);
        wrong += read.address != address || read.data != old[address] ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u);

    std::vector<int> shares;
    for (int share = 0; share <= 99; ++share) {
        shares.push_back(share);
    }
    EXPECT_EQ(run.readPercentages, shares);
    EXPECT_EQ(run.percentages, ExpectedPercentages(2));
    EXPECT_EQ(Text(22, 19, 42), ChecksumLine(image.Checksum()));
    EXPECT_EQ(Text(27, 20, 30), " >> FIRMWARE UPGRADE DONE ! <<");
    std::vector<BYTE> updated = old;
    std::copy(image.Bytes().begin(), image.Bytes().end(), updated.begin());
    ASSERT_TRUE(std::equal(updated.begin(), updated.end(), Sim().Flash().begin()));

    // The save leaves nothing on the screen: it ends as the same update without it.
    const std::vector<std::string> withBackup = Cells();
    ResetProgramState();
    ASSERT_EQ(Run(config, {"fw", "b"}).status, std::optional<int>(0));
    EXPECT_EQ(Cells(), withBackup);

    // Back: the saved firmware written over the updated chip.
    sim::SimConfig after = config;
    after.flashIn = updated;
    ResetProgramState();
    UpdateRun back = Run(after, {"old", "b"});
    ASSERT_EQ(back.status, std::optional<int>(0)) << Screen().RowText(22);
    EXPECT_TRUE(std::equal(old.begin(), old.end(), Sim().Flash().begin()));
    EXPECT_EQ(Text(22, 19, 42), ChecksumLine(oldFirmware.Checksum()));
    EXPECT_EQ(Text(31, 15, 4), "1.10");
}

}  // namespace
}  // namespace km7::test
