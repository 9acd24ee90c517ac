// A save of the chip that cannot be finished: the name is taken (found before the drive is
// touched, or taken while the chip is read), the disk is full, the drive stops answering while
// it is read. Each ends through the error exit with its status and message, the tidy end judged
// for every run, no file of the save left behind (whole or unfinished), any other file
// unchanged, and the chip as it was.
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/run_observer.hpp"
#include "sim/simulator.hpp"
#include "tests/reliability/error_messages.hpp"
#include "tests/reliability/judged_update.hpp"
#include "tests/support/fresh_directory.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

struct SaveFailure {
    const char* name;
    std::vector<std::string> args;
    const char* taken = nullptr;      // a file there before the run, under this name
    const char* appearing = nullptr;  // a file that takes the name while the chip is read
    std::vector<sim::Fault> faults = {};
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool driveUntouched = false;  // refused before the first port cycle
    int status;
    const char* message;
};

void PrintTo(const SaveFailure& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> kRead = {"--read", "old"};
const std::vector<std::string> kBackup = {"--backup", "old", "fw", "b"};

// The 512 KB chip of row 10 is saved a kilobyte at a time; the stall comes in its second
// half, the file-size limit in its first.
const SaveFailure kCases[] = {
    {.name = "read_over_a_file",
     .args = kRead,
     .taken = "OLD.KBN",
     .driveUntouched = true,
     .status = 253,
     .message = kOpenOutput},
    {.name = "read_over_a_name_in_other_case",
     .args = kRead,
     .taken = "old.kbn",
     .driveUntouched = true,
     .status = 253,
     .message = kOpenOutput},
    {.name = "read_into_no_directory",
     .args = {"--read", "nodir/old"},
     .driveUntouched = true,
     .status = 253,
     .message = kOpenOutput},
    {.name = "read_onto_a_full_disk",
     .args = kRead,
     .fileSizeLimit = 100000,
     .status = 251,
     .message = kWriteOutput},
    {.name = "read_while_the_drive_stops_answering",
     .args = kRead,
     .faults = {{sim::FaultKind::kReadStall, 1, 300000}},
     .status = 248,
     .message = kReadFlash},
    {.name = "backup_over_a_file",
     .args = kBackup,
     .taken = "OLD.KBN",
     .driveUntouched = true,
     .status = 253,
     .message = kOpenOutput},
    {.name = "backup_onto_a_full_disk",
     .args = kBackup,
     .fileSizeLimit = 100000,
     .status = 251,
     .message = kWriteOutput},
    {.name = "read_while_the_name_is_taken",
     .args = kRead,
     .appearing = "old.kbn",
     .status = 253,
     .message = kOpenOutput},
    {.name = "backup_while_the_name_is_taken",
     .args = kBackup,
     .appearing = "OLD.KBN",
     .status = 253,
     .message = kOpenOutput},
    {.name = "backup_while_the_drive_stops_answering",
     .args = kBackup,
     .faults = {{sim::FaultKind::kReadStall, 1, 300000}},
     .status = 248,
     .message = kReadFlash},
};

// Puts a file under `name` when the save has read half of the 512 KB chip.
class FileAppearing final : public sim::RunObserver {
public:
    explicit FileAppearing(const char* name) : name_(name) {}

    void DataRead(DWORD address) override {
        if (name_ != nullptr && address == 0x40000) {
            WriteFileBytes(name_, kAppeared);
            name_ = nullptr;
        }
    }
    void InquiryAnswered(int, const sim::DriveIdentity&) override {}
    void FlashModeEntered(int) override {}
    void FlashModeLeft(int) override {}
    void FeaturesWritten(int) override {}
    void ChipCommand(BYTE) override {}
    void IdRead(DWORD, BYTE) override {}
    void EraseStarted(DWORD, DWORD, bool) override {}
    void ByteProgramStarted(DWORD) override {}
    void PageWriteStarted(DWORD, DWORD) override {}

    static constexpr char kAppeared[] = "the file that came meanwhile";

private:
    const char* name_;
};

class SaveFailureTest : public JudgedUpdateTest, public ::testing::WithParamInterface<SaveFailure> {
protected:
    // The run with the soft file-size limit in force (SIGXFSZ as the process has it).
    int RunLimited(const sim::SimConfig& config, const SaveFailure& c) {
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limited = before;
        limited.rlim_cur = c.fileSizeLimit;
        setrlimit(RLIMIT_FSIZE, &limited);
        const int status = Run(config, c.args);
        setrlimit(RLIMIT_FSIZE, &before);
        return status;
    }

    FreshDirectory directory_{"dir"};
};

TEST_P(SaveFailureTest, EndsWithNoPartialFileAndTheChipAsItWas) {
    const SaveFailure& c = GetParam();
    const std::string kept = "the file that was here";
    std::vector<std::string> before;
    if (c.taken != nullptr) {
        WriteFileBytes(c.taken, kept);
        before.push_back(c.taken);
    }
    if (c.args == kBackup) {
        DriveImage(2).WriteBinary("fw.kbn");
        before.push_back("fw.kbn");
    }
    // A run that reached the drive keeps its journal beside the save.
    if (!c.driveUntouched) {
        before.push_back("KM7.LOG");
    }
    sim::SimConfig config;
    config.flashIn = TestImage(8, 41).Bytes();
    config.faults = c.faults;
    FileAppearing appearing(c.appearing);
    config.observer = &appearing;
    if (c.appearing != nullptr) {
        before.push_back(c.appearing);
    }
    const std::vector<BYTE> old = config.flashIn;

    const int status = RunLimited(config, c);

    ExpectEnding(status, c.status, c.message, 0);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(files, before) << "only the files that were there before";
    if (c.taken != nullptr) {
        EXPECT_EQ(ReadFileBytes(c.taken), kept);
    }
    if (c.appearing != nullptr) {
        EXPECT_EQ(ReadFileBytes(c.appearing), FileAppearing::kAppeared);
    }
    EXPECT_TRUE(SameFlash(Sim().Flash(), old));
    EXPECT_EQ(Sim().Erases(), 0u);
    EXPECT_EQ(Sim().Programs(), 0u);
    EXPECT_FALSE(Sim().InFlashMode(1));
    if (c.driveUntouched) {
        EXPECT_EQ(Sim().PortCycles(), 0u) << "a save that cannot be made never touches the drive";
    }
    for (const sim::Fault& fault : c.faults) {
        EXPECT_EQ(Sim().FaultHits(fault.kind), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveFailureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SaveFailure>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace km7::test
