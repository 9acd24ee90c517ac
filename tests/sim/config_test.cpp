// Options that make no sense are refused before anything runs, with a message that names
// the option and the reason; raw flash files load and save with clear errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "sim/simulator.hpp"

namespace km7::sim {
namespace {

// The message of the exception `attempt` throws; empty when it throws none.
template <typename Exception, typename Attempt>
std::string Refusal(Attempt attempt) {
    // Only the named exception type is caught; another type leaves the function and fails the
    // test. The message is copied into the returned string while the exception still exists.
    try {
        attempt();
    } catch (const Exception& error) {
        return error.what();
    }
    return "";
}

TEST(ParseFault, ReadsEveryFaultByNameWithAndWithoutACount) {
    // Relies on the fault kinds being numbered from 0 without gaps and on kPowerCut being the
    // last; a kind added after it would not be tested.
    for (int index = 0; index <= static_cast<int>(FaultKind::kPowerCut); ++index) {
        const auto kind = static_cast<FaultKind>(index);
        const Fault plain = ParseFault(FaultName(kind));
        EXPECT_EQ(plain.kind, kind);
        EXPECT_EQ(plain.count, 1);
    }
    const Fault counted = ParseFault("erase-fail=3");
    EXPECT_EQ(counted.kind, FaultKind::kEraseFail);
    EXPECT_EQ(counted.count, 3);
    EXPECT_EQ(counted.after, 0);
    // The number after "=" is the count, and the one after "@" is how many events pass before the
    // fault strikes. Without "@" it is 0.
    const Fault later = ParseFault("program-fail=11@4000");
    EXPECT_EQ(later.count, 11);
    EXPECT_EQ(later.after, 4000);
    // For busy the number is a drive position from 1 to 4, not a number of hits.
    const Fault busy = ParseFault("busy=4");
    EXPECT_EQ(busy.count, 4);
}

TEST(ParseFault, RefusesWhatNamesNoFaultOrNoSensibleCount) {
    // Pairs of the text to parse and a part of the message it must cause. They cover zero,
    // negative, empty, non-numeric, trailing and overflowing counts, plus numbers given to faults
    // that do not take them.
    const std::pair<const char*, const char*> refused[] = {
        {"erase-fails", "unknown fault \"erase-fails\""},
        {"", "unknown fault"},
        {"erase-fail=0", "erase-fail: the count must be"},
        {"program-fail=-2", "program-fail: the count must be"},
        {"page-fail=x", "page-fail: the count must be"},
        {"page-stuck=", "page-stuck: the count must be"},
        {"stop-error=2x", "stop-error: the count must be"},
        {"alloc-fail=99999999999", "alloc-fail: the count must be"},
        {"busy=5", "busy: the position must be 1 to 4"},
        {"busy=0", "busy: the position must be 1 to 4"},
        {"in-flash-mode=2", "in-flash-mode takes no count"},
        {"erase-fail=3@", "erase-fail: \"@\" must give how many"},
        {"erase-fail=3@x", "erase-fail: \"@x\" must give how many"},
        {"erase-fail=@2", "erase-fail: the count must be"},
        {"busy=1@2", "busy takes none"},
        {"power-cut=900@2", "power-cut takes none"},
        {"power-cut=0", "power-cut: the count must be"},
    };
    for (const auto& [text, message] : refused) {
        // The init-capture is needed because C++17 does not let a lambda capture a structured
        // binding directly.
        const std::string error =
            Refusal<std::invalid_argument>([text = text] { ParseFault(text); });
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << ": " << error;
    }
}

TEST(ParseFault, TheUnknownFaultMessageListsTheKnownOnes) {
    const std::string error = Refusal<std::invalid_argument>([] { ParseFault("flood"); });
    EXPECT_NE(error.find("toggle-stuck"), std::string::npos) << error;
    EXPECT_NE(error.find("alloc-fail"), std::string::npos) << error;
}

struct BadConfig {
    const char* name;
    // Changes one thing in a default SimConfig, which is valid by itself, so the refusal can only
    // come from that change.
    std::function<void(SimConfig&)> spoil;
    const char* message;
};

// Messages are matched as substrings. The default chip holds 512 KB, so an image of 0x40000 bytes
// is reported as 262144 against 524288. The product text is 17 characters long, one over its
// limit.
const BadConfig kBadConfigs[] = {
    {"row above the table", [](SimConfig& c) { c.chip.row = 66; }, "--chip: row 66"},
    {"negative row", [](SimConfig& c) { c.chip.row = -1; }, "--chip: row -1"},
    {"flash-in too short", [](SimConfig& c) { c.flashIn.assign(0x40000, 0xFF); },
     "--flash-in: the file holds 262144 bytes, but the chip holds 524288"},
    {"flash-in for another chip",
     [](SimConfig& c) {
         c.chip.row = 58;
         c.flashIn.assign(0x80000, 0xFF);
     },
     "but the chip holds 65536"},
    {"position 0", [](SimConfig& c) { c.drives[0].position = 0; }, "--drive: position 0"},
    {"position 5", [](SimConfig& c) { c.drives[0].position = 5; }, "--drive: position 5"},
    {"two drives at one position", [](SimConfig& c) { c.drives.push_back(c.drives[0]); },
     "--drive: two drives at position 1"},
    {"product too long", [](SimConfig& c) { c.drives[0].identity.product = "RW/DVD TRX-7310KX"; },
     "--drive 1: product \"RW/DVD TRX-7310KX\" is longer than 16"},
    {"vendor not printable", [](SimConfig& c) { c.drives[0].identity.vendor = "KARV\tLIN"; },
     "--drive 1: vendor holds a character"},
    {"date too long", [](SimConfig& c) { c.drives[0].identity.date = "2003/02/14x"; },
     "--drive 1: date"},
    {"fault given twice",
     [](SimConfig& c) {
         c.faults = {{FaultKind::kEraseFail, 1}, {FaultKind::kEraseFail, 2}};
     },
     "--fault erase-fail given twice"},
    {"busy at the same position twice",
     [](SimConfig& c) {
         c.faults = {{FaultKind::kBusy, 3}, {FaultKind::kBusy, 3}};
     },
     "--fault busy=3 given twice"},
    {"busy at no position",
     [](SimConfig& c) {
         c.faults = {{FaultKind::kBusy, 7}};
     },
     "--fault busy: the position must be 1 to 4"},
    {"count of zero",
     [](SimConfig& c) {
         c.faults = {{FaultKind::kPageFail, 0}};
     },
     "--fault page-fail: the count must be at least 1"},
    {"free port cycles", [](SimConfig& c) { c.cycleMicros = 0; }, "at least 1 virtual"},
};

TEST(CheckConfig, NamesTheOptionAndTheReason) {
    for (const BadConfig& bad : kBadConfigs) {
        // A fresh config for every case, so that one case's damage does not reach the next.
        SimConfig config;
        bad.spoil(config);
        const std::string message =
            Refusal<std::invalid_argument>([&config] { CheckConfig(config); });
        EXPECT_NE(message.find(bad.message), std::string::npos) << bad.name << ": " << message;
        // The Simulator constructor must refuse the same configs, so a caller that skips
        // CheckConfig cannot start with one.
        EXPECT_THROW(Simulator{config}, std::invalid_argument) << bad.name;
    }
}

TEST(CheckConfig, AcceptsWhatCanRun) {
    SimConfig config;
    EXPECT_NO_THROW(CheckConfig(config));
    config.drives = {};  // no drive at all: every position floats
    config.chip.ids = {{0x12, 0x34}};
    config.chip.row = 99;  // IDs given: the row is not used
    // IDs that match no row give a chip of 512 KB, so the image must have 0x80000 bytes although
    // row 99 does not exist.
    config.flashIn.assign(0x80000, 0x00);
    // Two busy faults are no duplicate as long as their positions differ; the same position twice
    // is refused.
    config.faults = {{FaultKind::kBusy, 1}, {FaultKind::kBusy, 2}, {FaultKind::kNoIds, 3}};
    EXPECT_NO_THROW(CheckConfig(config));
}

TEST(ChipSize, IsTheRowsSizeOrThatOfAnUnknownChip) {
    ChipConfig chip;
    chip.row = 0;
    EXPECT_EQ(ChipSize(chip), 0x100000u);
    chip.row = 65;
    EXPECT_EQ(ChipSize(chip), 0x10000u);
    // The first row past the table gives size 0 instead of an exception; refusing such a row is
    // left to CheckConfig.
    chip.row = 66;
    EXPECT_EQ(ChipSize(chip), 0u);
    // The row is still 66 from here on, so each size below can come only from the IDs.
    chip.ids = {{0xDA, 0x46}};
    EXPECT_EQ(ChipSize(chip), 0x80000u);  // row 13
    chip.ids = {{0x01, 0x01}};
    EXPECT_EQ(ChipSize(chip), 0x80000u);  // unknown
    chip.ids = {{0x20, 0x20}};
    EXPECT_EQ(ChipSize(chip), 0x20000u);  // row 57
}

// Gives each test its own directory under the system's temporary path, made before the test and
// removed with its contents afterwards. The test's name is part of the path, so tests of this
// fixture do not touch each other's files.
class FlashFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("km7-sim-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

TEST_F(FlashFiles, SaveThenLoadGivesTheSameBytes) {
    std::vector<BYTE> bytes(0x10000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // As 31 is odd, the pattern runs through all 256 byte values, including 0x0A and 0x0D,
        // which a file opened in text mode could alter.
        bytes[i] = static_cast<BYTE>(i * 31);
    }
    SaveFlashFile(Path("flash.bin"), bytes);
    // The size on disk equals the byte count, so the file is the bare image without a header.
    EXPECT_EQ(std::filesystem::file_size(Path("flash.bin")), bytes.size());
    EXPECT_EQ(LoadFlashFile(Path("flash.bin")), bytes);
}

TEST_F(FlashFiles, LoadSaysWhatIsWrongWithTheFile) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is loaded. At 0x100001 bytes it is one byte over 1 MB.
    std::ofstream(Path("huge.bin"), std::ios::binary)
        << std::string(0x100001, '\0');  // larger than the largest chip
    const std::pair<std::string, const char*> bad[] = {
        {Path("missing.bin"), "missing.bin"},
        {dir_.string(), "not a regular file"},
        {Path("huge.bin"), "larger than any chip"},
    };
    for (const auto& [path, message] : bad) {
        const std::string error =
            Refusal<std::runtime_error>([path = path] { LoadFlashFile(path); });
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

TEST_F(FlashFiles, SaveSaysWhenTheFileCannotBeWritten) {
    const std::vector<BYTE> bytes(16, 0xFF);
    const std::string error = Refusal<std::runtime_error>(
        [this, &bytes] { SaveFlashFile(Path("no-such-dir/flash.bin"), bytes); });
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error.find("no-such-dir/flash.bin"), std::string::npos) << error;
}

}  // namespace
}  // namespace km7::sim
