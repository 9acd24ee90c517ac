// Drive discovery on the simulator: which position is taken, which models are accepted, the
// identity on screen, drives already in flash mode, and the way into flash mode.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/run_state.hpp"
#include "drive/atapi.hpp"
#include "drive/discovery.hpp"
#include "platform/console.hpp"
#include "platform/exit.hpp"
#include "platform/heap.hpp"
#include "platform/ports.hpp"
#include "sim/simulator.hpp"
#include "tests/support/exit_capture.hpp"
#include "tests/support/legacy_position.hpp"
#include "ui/err_msg.hpp"

namespace km7::test {
namespace {

using sim::DriveConfig;
using sim::Fault;
using sim::FaultKind;
using sim::SimConfig;

DriveConfig Drive(int position, std::string product = "RW/DVD TRX-7310K",
                  std::string revision = "1.20") {
    DriveConfig drive;
    drive.position = position;
    drive.identity.product = std::move(product);
    drive.identity.revision = std::move(revision);
    return drive;
}

std::string Text(int x, int y, int length) {
    return Screen().RowText(y).substr(static_cast<std::size_t>(x - 1),
                                      static_cast<std::size_t>(length));
}

struct Forced {
    BYTE mode;
    WORD port;
    BYTE select;
};
constexpr Forced kForcedPrimaryMaster{1, 0x1F0, 0xA0};
constexpr Forced kForcedPrimarySlave{2, 0x1F0, 0xB0};
constexpr Forced kForcedSecondaryMaster{3, 0x170, 0xA0};

DriveConfig Disk(int position) {
    DriveConfig disk;
    disk.position = position;
    disk.ataDisk = true;
    return disk;
}

class DiscoverySimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConsole();
        HeapClearFailure();
        link._wGuard = sim::kDefaultGuardWord;
    }
    void TearDown() override { ClearExitActions(); }

    // Runs discovery on a simulator built from `config`, at `forced` or by the scan.
    void Discover(SimConfig config, std::optional<Forced> forced = std::nullopt) {
        if (forced) {
            request_.bMode = forced->mode;
            link._force = 1;
            link._bMode = forced->mode;
            link._position = LegacyPosition(forced->port, forced->select);
        }
        sim_.emplace(std::move(config));
        sim::InstallSimulator installed(*sim_);
        exitStatus_ = RunToExit([this] { result_ = iInitIDE(link, request_); });
        if (!exitStatus_) {
            statusAfter_ = inportb(link._position.channel.ports.wCmd + 7);
        }
    }

    // Discovery, at `forced` or by the scan, and the write command's answer to -2, the error
    // exit with "check the IDE port", on a simulator that keeps its trace.
    void DiscoverToTheErrorExit(SimConfig config, std::optional<Forced> forced) {
        if (forced) {
            request_.bMode = forced->mode;
            link._force = 1;
            link._bMode = forced->mode;
            link._position = LegacyPosition(forced->port, forced->select);
        }
        config.recordTrace = true;
        sim_.emplace(std::move(config));
        sim::InstallSimulator installed(*sim_);
        exitStatus_ = RunToExit([this] {
            link._fgDriveTouched = 1;  // as the write command sets it before discovery
            result_ = iInitIDE(link, request_);
            if (result_ == -2) {
                ErrMsg(ERR_IDE_CHECK);
            }
        });
    }
    // Byte writes of `value` to a command register, on either channel.
    int CommandWrites(BYTE value) const {
        int count = 0;
        for (const TraceEvent& event : sim_->Trace()) {
            count += event.kind == TraceKind::kWrite8 &&
                     (event.port == 0x1F7 || event.port == 0x177) && event.value == value;
        }
        return count;
    }

    void ExpectNoViolation() const {
        for (const sim::Violation& violation : sim_->Violations()) {
            ADD_FAILURE() << "cycle " << violation.cycle << ": " << violation.reason;
        }
    }

    std::optional<sim::Simulator> sim_;
    std::optional<int> exitStatus_;
    // The command line's position, when it forces one.
    CommandRequest request_;
    // The run under way, which the error exit tidies through, and its drive link.
    RunState run_{CommandRequest{}};
    DriveLink& link = run_.link;
    int result_ = 0;
    BYTE statusAfter_ = 0;
};

TEST_F(DiscoverySimTest, DefaultDriveReachesFlashModeWithoutViolation) {
    Discover(SimConfig{});

    ASSERT_FALSE(exitStatus_);
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(statusAfter_, 0x70);
    EXPECT_TRUE(sim_->InFlashMode(1));
    EXPECT_EQ(link._bMode, 1);
    EXPECT_EQ(Text(26, 9, 14), "PRIMARY MASTER");
    EXPECT_EQ(Text(26, 11, 11), "KARVOLIN   ");
    EXPECT_EQ(Text(26, 12, 16), "RW/DVD TRX-7310K");
    EXPECT_EQ(Text(13, 15, 4), "1.20");
    EXPECT_EQ(Text(13, 16, 10), "2003/02/14");
    ExpectNoViolation();
}

struct ScanCase {
    int position;
    WORD port;
    BYTE select;
    const char* name;
};

class ScanPositionTest : public DiscoverySimTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanPositionTest, FindsTheOnlyDriveAndShowsWhereItIs) {
    SimConfig config;
    config.drives = {Drive(GetParam().position)};
    Discover(config);

    ASSERT_FALSE(exitStatus_);
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(link._bMode, GetParam().position);
    EXPECT_EQ(link._position.channel.ports.wCmd, GetParam().port);
    EXPECT_EQ(link._position._bMSSel, GetParam().select);
    EXPECT_EQ(Text(26, 9, 16), GetParam().name);
    EXPECT_TRUE(sim_->InFlashMode(GetParam().position));
    ExpectNoViolation();
}

INSTANTIATE_TEST_SUITE_P(Positions, ScanPositionTest,
                         ::testing::Values(ScanCase{1, 0x1F0, 0xA0, "PRIMARY MASTER  "},
                                           ScanCase{2, 0x1F0, 0xB0, "PRIMARY SLAVE   "},
                                           ScanCase{3, 0x170, 0xA0, "SECONDARY MASTER"},
                                           ScanCase{4, 0x170, 0xB0, "SECONDARY SLAVE "}));

TEST_F(DiscoverySimTest, SecondaryMasterWinsOverPrimarySlave) {
    SimConfig config;
    config.drives = {Drive(2, "RW/DVD TRX-7310K", "2.00"), Drive(3, "RW/DVD TRX-7310K", "3.00")};
    Discover(config);

    ASSERT_FALSE(exitStatus_);
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(link._bMode, 3);
    EXPECT_EQ(Text(26, 9, 16), "SECONDARY MASTER");
    EXPECT_EQ(Text(13, 15, 4), "3.00");
    EXPECT_TRUE(sim_->InFlashMode(3));
    EXPECT_FALSE(sim_->InFlashMode(2));
    ExpectNoViolation();
}

// The device has named another model: the way out sends it no leave command either.
TEST_F(DiscoverySimTest, ForcedPositionWithAnotherModelIsUnsuitable) {
    SimConfig config;
    config.drives = {Drive(2, "DVD-ROM XY-16")};
    DiscoverToTheErrorExit(config, kForcedPrimarySlave);

    EXPECT_EQ(exitStatus_, 241);
    EXPECT_EQ(Text(22, 22, 16), "unsuitable model");
    EXPECT_EQ(CommandWrites(0x81), 0);
    EXPECT_EQ(CommandWrites(0x80), 0);
    EXPECT_FALSE(sim_->InFlashMode(2));
    ExpectNoViolation();
}

// An accepted drive elsewhere is never looked at: only the forced position counts. Nothing
// there carries the packet signature after the reset, so nothing vendor-specific is sent.
TEST_F(DiscoverySimTest, ForcedEmptyPositionEndsBeforeAnyVendorCommand) {
    SimConfig config;
    config.drives = {Drive(3)};
    config.recordTrace = true;
    Discover(config, kForcedPrimaryMaster);

    ASSERT_FALSE(exitStatus_);
    EXPECT_EQ(result_, -2);
    EXPECT_EQ(link._fgIsDrive, 0);
    EXPECT_EQ(CommandWrites(0x80), 0);
    EXPECT_EQ(CommandWrites(0x81), 0);
    EXPECT_FALSE(sim_->InFlashMode(3));
    // The identity the program started with, and "1st" from the wait that ran out.
    EXPECT_EQ(Text(26, 11, 11), "KARVOLIN   ");
    EXPECT_EQ(Text(26, 12, 16), "RW/DVD TRX-7310K");
    EXPECT_EQ(Text(13, 15, 4), "1st ");
    EXPECT_EQ(Text(13, 16, 10), "          ");
}

struct NotTheDriveCase {
    const char* name;
    const char* positionName;
    std::vector<DriveConfig> devices;
    Forced forced;
    std::vector<BYTE> diskCommands;  // what the disk at the forced position got
};

void PrintTo(const NotTheDriveCase& c, std::ostream* os) { *os << c.name; }

class NotTheDriveTest : public DiscoverySimTest,
                        public ::testing::WithParamInterface<NotTheDriveCase> {};

// A hard disk, or nothing, at a mistyped forced position: DEVICE RESET and PACKET are
// aborted, the status is not 0x70 and the cylinder registers hold what the program wrote
// there, not 14 EB: discovery gives -2, the error exit shows "check the IDE port", and no
// vendor command (entry 0x80, leave 0x81, upgrade packet) reaches any device.
TEST_P(NotTheDriveTest, EndsWithCheckThePortAndNoVendorCommand) {
    const NotTheDriveCase& c = GetParam();
    SimConfig config;
    config.drives = c.devices;
    ::testing::internal::CaptureStderr();
    DiscoverToTheErrorExit(config, c.forced);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(result_, -2);
    EXPECT_EQ(exitStatus_, 254);
    EXPECT_EQ(Text(22, 22, 45), "fail to initial IDE port, check the IDE port!");
    EXPECT_EQ(CommandWrites(0x80), 0);
    EXPECT_EQ(CommandWrites(0x81), 0);
    EXPECT_EQ(sim_->DiskCommands(c.forced.mode), c.diskCommands);
    EXPECT_NE(err.find(std::string("no drive answered at ") + c.positionName), std::string::npos)
        << err;
    for (int position = 1; position <= 4; ++position) {
        EXPECT_FALSE(sim_->InFlashMode(position));
    }
    ExpectNoViolation();
}

INSTANTIATE_TEST_SUITE_P(
    Devices, NotTheDriveTest,
    ::testing::Values(
        // Reset, the INQUIRY's PACKET, and the reset before the entry: then the signature check.
        NotTheDriveCase{"disk_at_primary_master",
                        "PRIMARY MASTER",
                        {Disk(1), Drive(3)},
                        kForcedPrimaryMaster,
                        {0x08, 0xA0, 0x08}},
        NotTheDriveCase{"disk_at_secondary_master_drive_at_primary",
                        "SECONDARY MASTER",
                        {Disk(3), Drive(1)},
                        kForcedSecondaryMaster,
                        {0x08, 0xA0, 0x08}},
        NotTheDriveCase{
            "empty_secondary_master", "SECONDARY MASTER", {Drive(1)}, kForcedSecondaryMaster, {}}),
    [](const ::testing::TestParamInfo<NotTheDriveCase>& info) {
        return std::string(info.param.name);
    });

// The recovery path stays: a drive left in flash mode reads 0x70, which only the drive does;
// it is taken out with the leave command and entered again as described.
TEST_F(DiscoverySimTest, ForcedDriveLeftInFlashModeIsStillTakenOutAndEnteredAgain) {
    SimConfig config;
    config.faults = {Fault{FaultKind::kInFlashMode}};
    config.drives = {Drive(3)};
    config.recordTrace = true;
    Discover(config, kForcedSecondaryMaster);

    ASSERT_FALSE(exitStatus_);
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(link._fgIsDrive, 1);
    EXPECT_TRUE(sim_->InFlashMode(3));
    EXPECT_EQ(CommandWrites(0x81), 1);
    EXPECT_EQ(CommandWrites(0x80), 1);
    ExpectNoViolation();
}

TEST_F(DiscoverySimTest, ScanEndingAtASilentPrimaryMasterIsUnsuitable) {
    SimConfig config;
    config.drives = {Drive(4, "DVD-ROM XY-16")};
    Discover(config);

    EXPECT_EQ(exitStatus_, 241);
    EXPECT_EQ(Text(22, 22, 16), "unsuitable model");
    ExpectNoViolation();
}

TEST_F(DiscoverySimTest, ScanWithNoDriveAtAllIsUnsuitable) {
    SimConfig config;
    config.drives.clear();
    Discover(config);

    EXPECT_EQ(exitStatus_, 241);
    ExpectNoViolation();
}

struct FailedScanCase {
    const char* name;
    std::vector<DriveConfig> devices;
    std::vector<Fault> faults;
    int status;
    int leaveCommands;  // 0x81 sent to the primary master by the error exit
};

void PrintTo(const FailedScanCase& c, std::ostream* os) { *os << c.name; }

class FailedScanTest : public DiscoverySimTest,
                       public ::testing::WithParamInterface<FailedScanCase> {};

// A scan that finds no accepted drive ends at the primary master, most often the boot disk.
// The error exit's leave command goes there only when the device reads the flash-mode status,
// that is when it is the drive left in flash mode; nothing else there gets 0x81 or 0x80.
TEST_P(FailedScanTest, SendsTheLeaveCommandOnlyToADriveInFlashMode) {
    const FailedScanCase& c = GetParam();
    SimConfig config;
    config.drives = c.devices;
    config.faults = c.faults;
    DiscoverToTheErrorExit(config, std::nullopt);

    EXPECT_EQ(exitStatus_, c.status);
    EXPECT_EQ(CommandWrites(0x81), c.leaveCommands);
    EXPECT_EQ(CommandWrites(0x80), 0);
    EXPECT_FALSE(sim_->InFlashMode(1));
    ExpectNoViolation();
}

INSTANTIATE_TEST_SUITE_P(
    Scans, FailedScanTest,
    ::testing::Values(
        // The disk gets the reset and the INQUIRY's PACKET of the scan, and nothing more.
        FailedScanCase{"disk_at_primary_master", {Disk(1), Drive(3, "DVD-ROM XY-16")}, {}, 241, 0},
        FailedScanCase{"nothing_anywhere", {}, {}, 241, 0},
        FailedScanCase{"other_model_at_primary_master", {Drive(1, "CD-RW QX-52")}, {}, 254, 0},
        // No INQUIRY answer in flash mode: the leave command takes it out, as before.
        FailedScanCase{"drive_in_flash_mode_at_primary_master",
                       {Drive(1)},
                       {Fault{FaultKind::kInFlashMode}},
                       241,
                       1}),
    [](const ::testing::TestParamInfo<FailedScanCase>& info) {
        return std::string(info.param.name);
    });

// The write command turns -2 into "fail to initial IDE port, check the IDE port!" (254).
TEST_F(DiscoverySimTest, PrimaryMasterWithAnotherModelGivesMinusTwo) {
    SimConfig config;
    config.drives = {Drive(4, "DVD-ROM XY-16"), Drive(1, "CD-RW QX-52")};
    Discover(config);

    ASSERT_FALSE(exitStatus_);
    EXPECT_EQ(result_, -2);
    EXPECT_FALSE(sim_->InFlashMode(1));
    ExpectNoViolation();
}

struct ModelCase {
    std::string product;  // as the drive answers it, blank-padded to 16 by the drive
    bool accepted;
};

void PrintTo(const ModelCase& model, std::ostream* os) { *os << '"' << model.product << '"'; }

class ModelAcceptanceTest : public DiscoverySimTest,
                            public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ModelAcceptanceTest, WholeStringIgnoringCase) {
    SimConfig config;
    config.drives = {Drive(1, GetParam().product)};
    Discover(config);

    ASSERT_FALSE(exitStatus_);
    EXPECT_EQ(result_, GetParam().accepted ? 1 : -2);
    ExpectNoViolation();
}

INSTANTIATE_TEST_SUITE_P(
    Products, ModelAcceptanceTest,
    ::testing::Values(ModelCase{"RW/DVD TRX-7310K", true}, ModelCase{"rw/dvd trx-7310k", true},
                      ModelCase{"TRX-7310K", true}, ModelCase{"trx-7310k       ", true},
                      ModelCase{"7310K", true}, ModelCase{"7310k", true},
                      // "TRX-7310K" needs exactly seven blanks after it
                      ModelCase{"TRX-7310K      X", false}, ModelCase{" TRX-7310K", false},
                      ModelCase{"TRX-7310", false}, ModelCase{"RW/DVD TRX-7310", false},
                      ModelCase{"RW/DVD TRX-7310X", false}, ModelCase{"", false}));

TEST_F(DiscoverySimTest, DriveInFlashModeThatLeavesItIsEnteredAgain) {
    SimConfig config;
    config.faults = {Fault{FaultKind::kInFlashMode}};
    Discover(config, kForcedPrimaryMaster);

    ASSERT_FALSE(exitStatus_);
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(statusAfter_, 0x70);
    EXPECT_TRUE(sim_->InFlashMode(1));
    ExpectNoViolation();
}

// The write command turns -1 into "fail to initial IDE port, please reboot PC!" (255).
TEST_F(DiscoverySimTest, DriveStuckInFlashModeGivesMinusOne) {
    SimConfig config;
    config.faults = {Fault{FaultKind::kInFlashMode}, Fault{FaultKind::kStuckFlashMode}};
    Discover(config, kForcedPrimaryMaster);

    ASSERT_FALSE(exitStatus_);
    EXPECT_EQ(result_, -1);
    EXPECT_TRUE(sim_->InFlashMode(1));
    ExpectNoViolation();
}

TEST_F(DiscoverySimTest, StopUnitErrorsDoNotStopTheEntry) {
    SimConfig config;
    config.faults = {Fault{FaultKind::kStopError, 5}};
    Discover(config);

    ASSERT_FALSE(exitStatus_);
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(sim_->FaultHits(FaultKind::kStopError), 3U);  // three stops, then the packet
    EXPECT_TRUE(sim_->InFlashMode(1));
    ExpectNoViolation();
}

TEST_F(DiscoverySimTest, DriveThatNeverEntersFlashModeEndsTheWaitWithMinusTwo) {
    SimConfig config;
    config.faults = {Fault{FaultKind::kNoFlashMode}};
    Discover(config);

    ASSERT_FALSE(exitStatus_);
    EXPECT_EQ(result_, -2);
    EXPECT_FALSE(sim_->InFlashMode(1));
}

// The drive refuses an upgrade packet with another guard word, and then the entry command.
TEST_F(DiscoverySimTest, WrongGuardWordKeepsTheDriveOutOfFlashMode) {
    link._wGuard = static_cast<WORD>(sim::kDefaultGuardWord ^ 0x0100);
    Discover(SimConfig{});

    ASSERT_FALSE(exitStatus_);
    EXPECT_EQ(result_, -2);
    EXPECT_FALSE(sim_->InFlashMode(1));
}

// Rows 15 as it stood after each console operation: "1st" must show before the revision.
class RevisionCellTest : public DiscoverySimTest {
protected:
    void SetUp() override {
        DiscoverySimTest::SetUp();
        SetConsoleObserver([this] {
            const std::string cell = Text(13, 15, 4);
            if (seen_.empty() || seen_.back() != cell) {
                seen_.push_back(cell);
            }
        });
    }
    void TearDown() override {
        SetConsoleObserver(nullptr);
        DiscoverySimTest::TearDown();
    }

    bool Saw(const std::string& cell) const {
        return std::find(seen_.begin(), seen_.end(), cell) != seen_.end();
    }

    std::vector<std::string> seen_;
};

TEST_F(RevisionCellTest, BusyPositionShowsFirstThenTheRevisionOverIt) {
    SimConfig config;
    config.faults = {Fault{FaultKind::kBusy, 3}};
    config.drives = {Drive(1, "RW/DVD TRX-7310K", "4.56")};
    Discover(config);

    ASSERT_FALSE(exitStatus_);
    EXPECT_EQ(result_, 1);
    EXPECT_TRUE(Saw("1st ")) << ::testing::PrintToString(seen_);
    EXPECT_EQ(Text(13, 15, 4), "4.56");
    EXPECT_EQ(link._power, 0);
    ExpectNoViolation();
}

TEST_F(RevisionCellTest, NoBusyPositionShowsNoFirst) {
    SimConfig config;
    config.drives = {Drive(3, "RW/DVD TRX-7310K", "4.56")};
    Discover(config);

    ASSERT_FALSE(exitStatus_);
    EXPECT_FALSE(Saw("1st ")) << ::testing::PrintToString(seen_);
    EXPECT_EQ(Text(13, 15, 4), "4.56");
}

}  // namespace
}  // namespace km7::test
