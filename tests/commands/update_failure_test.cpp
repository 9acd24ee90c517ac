// Updates that must not go through, and failures the write command recovers from.
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <span>
#include <string>

#include "platform/console.hpp"
#include "tests/commands/update_fixture.hpp"

namespace km7::test {
namespace {

std::string MessageLine() { return Screen().RowText(22).substr(21, 52); }

bool FlashIsErased(std::span<const BYTE> flash) {
    for (BYTE byte : flash) {
        if (byte != 0xFF) {
            return false;
        }
    }
    return true;
}

using ModelCheckTest = UpdateTest;

TEST_F(ModelCheckTest, ProductDifferingOnlyInCaseIsAccepted) {
    TestImage image(2);
    Identity identity;
    identity.product = "rw/dvd trx-7310K";
    image.PlaceIdentity(0x100, identity);
    std::string base = TempPath("fw");
    image.WriteBinary(base + ".KBN");

    UpdateRun run = Run(sim::SimConfig{}, {base, "b"});
    EXPECT_EQ(run.status, std::optional<int>(0));
}

TEST_F(ModelCheckTest, RefusedImagesEraseNothing) {
    struct Case {
        const char* what;
        bool hex;
        int windows;
        bool identity;
        const char* product;
    };
    const Case cases[] = {
        {"a blank of difference", false, 2, true, "RW/DVD  TRX-7310"},
        {"another model", false, 1, true, "RW/DVD TRX-7320K"},
        {"no identity block at all", false, 2, false, ""},
        {"a one-window HEX image: never searched", true, 1, true, "RW/DVD TRX-7310K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        TestImage image(c.windows);
        if (c.identity) {
            Identity identity;
            identity.product = c.product;
            image.PlaceIdentity(0x100, identity);
        }
        std::string base = TempPath("fw");
        std::vector<std::string> args{base};
        if (c.hex) {
            image.WriteHex(base + ".HEX");
        } else {
            image.WriteBinary(base + ".KBN");
            args.push_back("B");
        }
        UpdateRun run = Run(sim::SimConfig{}, args);

        EXPECT_EQ(run.status, std::optional<int>(240));
        EXPECT_EQ(MessageLine().substr(0, 20), "unsuitable F/W model");
        EXPECT_EQ(Sim().Erases(), 0u);
        EXPECT_EQ(Sim().Programs(), 0u);
        EXPECT_TRUE(FlashIsErased(Sim().Flash()));
        EXPECT_FALSE(Sim().InFlashMode(1));
        EXPECT_TRUE(Sim().Violations().empty());
    }
}

using ImageFileTest = UpdateTest;

TEST_F(ImageFileTest, MissingFileAndNameWithExtension) {
    TestImage image(2);
    image.PlaceIdentity(0x100, Identity{});
    std::string base = TempPath("fw");
    image.WriteHex(base + ".HEX");

    for (const std::string& arg : {TempPath("absent"), base + ".HEX"}) {
        SetUp();
        UpdateRun run = Run(sim::SimConfig{}, {arg});
        EXPECT_EQ(run.status, std::optional<int>(252)) << arg;
        EXPECT_EQ(MessageLine().substr(0, 24), "fail to open input file!");
        EXPECT_FALSE(Sim().InFlashMode(1));
    }
}

struct RetryCase {
    const char* what;
    const char* fault;
    int row;
    int status;
};

void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.what; }

// A write unit fails after its eleventh mismatch and an erase after its eleventh attempt;
// each failure restarts the image, and the eleventh failure ends the update.
const RetryCase kRetries[] = {
    {"ten failed write units, then success", "program-fail=110", 10, 0},
    {"an eleventh failed write unit", "program-fail=121", 10, 247},
    {"ten failed erases, then success", "erase-fail=110", 10, 0},
    {"an eleventh failed erase", "erase-fail=121", 10, 246},
    {"ten failed pages, then success", "page-fail=110", 33, 0},
    {"pages that never settle", "page-stuck=121", 33, 247},
};

class RetryTest : public UpdateTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryTest, RestartsTheWholeImageTenTimesAtMost) {
    const RetryCase& c = GetParam();
    TestImage image(2);
    image.PlaceIdentity(0x100, Identity{});
    std::string base = TempPath("fw");
    image.WriteBinary(base + ".KBN");

    sim::SimConfig config;
    config.chip.row = c.row;
    config.faults.push_back(sim::ParseFault(c.fault));
    UpdateRun run = Run(config, {base, "b"});

    ASSERT_EQ(run.status, std::optional<int>(c.status));
    EXPECT_TRUE(Sim().Violations().empty());
    EXPECT_FALSE(Sim().InFlashMode(1));
    if (c.status == 0) {
        auto flash = Sim().Flash();
        EXPECT_TRUE(std::equal(image.Bytes().begin(), image.Bytes().end(), flash.begin()));
        EXPECT_EQ(Text(22, 19, 42), ChecksumLine(image.Checksum()));
    } else {
        const char* message = c.status == 247 ? "fail to write flash!" : "fail to erase flash!";
        EXPECT_EQ(MessageLine().substr(0, 20), message);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, RetryTest, ::testing::ValuesIn(kRetries));

using RestartTest = UpdateTest;

TEST_F(RestartTest, AFailureInTheThirdWindowStartsTheWholeImageAgain) {
    TestImage image(8, 3);
    image.PlaceIdentity(0x100, Identity{});
    std::string base = TempPath("fw");
    image.WriteHex(base + ".HEX");
    // Byte programming sends one program per byte that is not 0xFF: let the first two
    // windows and a few bytes of the third pass, then fail eleven programs in a row.
    int programsBefore = 0;
    for (std::size_t i = 0; i < 2 * 0x10000; ++i) {
        programsBefore += image.Bytes()[i] != 0xFF ? 1 : 0;
    }
    sim::SimConfig config;
    config.faults.push_back({sim::FaultKind::kProgramFail, 11, programsBefore + 10});

    UpdateRun run = Run(config, {base});

    ASSERT_EQ(run.status, std::optional<int>(0)) << MessageLine();
    // Two windows done, the third started at 03 and failed; then the whole image again from
    // 03, the repeated 03 showing once.
    std::vector<int> expected = ExpectedPercentages(2);
    std::vector<int> full = ExpectedPercentages(8);
    expected.insert(expected.end(), full.begin(), full.end());
    EXPECT_EQ(run.percentages, expected);
    EXPECT_EQ(Sim().FaultHits(sim::FaultKind::kProgramFail), 11u);
    // The HEX image was read again from its first record: the flash holds every window, and
    // the checksum counts the last pass only.
    auto flash = Sim().Flash();
    EXPECT_TRUE(std::equal(image.Bytes().begin(), image.Bytes().end(), flash.begin()));
    EXPECT_EQ(Text(22, 19, 42), ChecksumLine(image.Checksum()));
    EXPECT_TRUE(Sim().Violations().empty());
}

}  // namespace
}  // namespace km7::test
