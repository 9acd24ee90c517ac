// "km7 --verify <FILENAME> [IDE port] [B]": the chip compared with the image byte by byte, on
// chips of both write methods, with nothing but the identification's commands sent to the chip;
// 0 with the checksum line and " >> FIRMWARE VERIFY DONE ! <<" when the chip holds the image,
// 245 with the first differing address and the count on standard error when it does not, and
// the update's own refusals before anything is read. While the flash is read back, in a verify
// or after an update, a byte that reads wrong is named, and a drive that stops answering is
// told apart from it.
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "program/program.hpp"
#include "tests/commands/update_fixture.hpp"
#include "tests/support/chip_state_lines.hpp"
#include "tests/support/flash_step_bus.hpp"
#include "tests/support/fresh_directory.hpp"

namespace km7::test {
namespace {

struct FlashChange {
    DWORD at;
    BYTE image;  // what the image has there
    BYTE flash;  // what the chip holds there instead
};

struct VerifyCase {
    const char* what;
    int row;
    int windows;
    bool hex;
    DWORD fileBytes;  // 0: whole windows; else a binary image cut here, 0xFF after it
    std::vector<FlashChange> changes;
    const char* product;  // the image's product
    int status;
    const char* err;  // the whole of standard error
    bool readsBack;   // the image's windows are read; else the run ends before the read-back
};

void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.what; }

constexpr const char* kDrive = "RW/DVD TRX-7310K";

const VerifyCase kCases[] = {
    {"the chip's own image, 2 windows of a 512 KB chip",
     10,
     2,
     false,
     0,
     {},
     kDrive,
     0,
     "km7: flash 0x20000-0x7FFFF was not compared: the image's windows are 0x00000-0x1FFFF.\n",
     true},
    {"the chip's own image, the whole page-write chip, HEX",
     13,
     8,
     true,
     0,
     {},
     kDrive,
     0,
     "",
     true},
    {"an image cut inside its window: compared with 0xFF past its end",
     58,
     1,
     false,
     0x8000,
     {},
     kDrive,
     0,
     "",
     true},
    {"one byte changed",
     10,
     4,
     false,
     0,
     {{0x2ABCD, 0xA5, 0x00}},
     kDrive,
     245,
     "km7: 1 byte of the flash differs from the image, the first at flash address 0x2ABCD, "
     "which holds 00 where the image has A5.\n",
     true},
    {"three bytes changed in two windows, the last one first",
     35,
     2,
     false,
     0,
     {{0x1FFFF, 0x34, 0x12}, {0x00010, 0xC3, 0x5A}, {0x10000, 0x00, 0xFF}},
     kDrive,
     245,
     "km7: 3 bytes of the flash differ from the image, the first at flash address 0x00010, "
     "which holds 5A where the image has C3.\n",
     true},
    {"a byte where the cut image supplies nothing",
     58,
     1,
     false,
     0x8000,
     {{0xC000, 0xFF, 0x00}},
     kDrive,
     245,
     "km7: 1 byte of the flash differs from the image, the first at flash address 0x0C000, "
     "which holds 00 where the image has FF.\n",
     true},
    {"a changed byte on a page-write chip",
     33,
     1,
     false,
     0,
     {{0x0FFFF, 0x01, 0x81}},
     kDrive,
     245,
     "km7: 1 byte of the flash differs from the image, the first at flash address 0x0FFFF, "
     "which holds 81 where the image has 01.\n",
     true},
    {"an image of another model", 10, 1, false, 0, {}, "OTHER DRIVE", 240, "", false},
    {"an image larger than the chip", 36, 3, false, 0, {}, kDrive, 242, "", false},
};

class VerifyTest : public UpdateTest {
protected:
    // The image of `windows` windows with the drive's identity, or another product's.
    static TestImage Image(int windows, int seed, const char* product) {
        TestImage image(windows, static_cast<std::uint32_t>(seed));
        Identity identity;
        identity.product = product;
        image.PlaceIdentity(0x300, identity);
        return image;
    }

    // Writes the image as FW.HEX or FW.KBN in a folder of its own (a short name keeps the FILE
    // NAME cell on its row) and returns the verify's arguments.
    std::vector<std::string> Place(const TestImage& image, bool hex, DWORD fileBytes) {
        directory_ = std::make_unique<FreshDirectory>("verify");
        if (hex) {
            image.WriteHex("FW.HEX");
            return {"--verify", "fw"};
        }
        image.WriteBinary("FW.KBN");
        if (fileBytes != 0) {
            std::filesystem::resize_file("FW.KBN", fileBytes);
        }
        return {"--verify", "fw", "b"};
    }

    // The binary image placed, the arguments of its update or its verify, and a chip of `row`
    // that holds the image, with `changes`, for the verify (the update writes it itself).
    sim::SimConfig ReadBackRun(const TestImage& image, bool update, int row,
                               const std::vector<FlashChange>& changes,
                               std::vector<std::string>* args) {
        *args = Place(image, false, 0);
        if (update) {
            args->erase(args->begin());
        }
        sim::SimConfig config;
        config.chip.row = row;
        if (!update) {
            config.flashIn.assign(sim::ChipSize(config.chip), 0xFF);
            std::copy(image.Bytes().begin(), image.Bytes().end(), config.flashIn.begin());
            for (const FlashChange& change : changes) {
                config.flashIn[change.at] = change.flash;
            }
        }
        return config;
    }

    // The run, with what it said on standard error.
    UpdateRun RunCapturing(sim::SimConfig config, const std::vector<std::string>& args,
                           FlashStepBus* steps, std::string* err) {
        ::testing::internal::CaptureStderr();
        UpdateRun run = Run(std::move(config), args, steps);
        *err = ::testing::internal::GetCapturedStderr();
        return run;
    }

    std::unique_ptr<FreshDirectory> directory_;
};

class VerifyCaseTest : public VerifyTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyCaseTest, ComparesTheWindowsAndChangesNothing) {
    const VerifyCase& c = GetParam();
    TestImage image = Image(c.windows, c.row + 3, c.product);
    if (c.fileBytes != 0) {
        for (std::size_t at = c.fileBytes; at < image.Bytes().size(); ++at) {
            image.Bytes()[at] = 0xFF;
        }
    }
    for (const FlashChange& change : c.changes) {
        image.Bytes()[change.at] = change.image;
    }
    const std::vector<std::string> args = Place(image, c.hex, c.fileBytes);

    sim::SimConfig config;
    config.chip.row = c.row;
    // The flash past the image's windows holds what no image has: it is not compared.
    config.flashIn.assign(sim::ChipSize(config.chip), 0x00);
    for (std::size_t at = 0; at < image.Bytes().size() && at < config.flashIn.size(); ++at) {
        config.flashIn[at] = image.Bytes()[at];
    }
    for (const FlashChange& change : c.changes) {
        config.flashIn[change.at] = change.flash;
    }
    const std::vector<BYTE> old = config.flashIn;

    FlashStepBus steps(true);
    std::string err;
    const UpdateRun run = RunCapturing(config, args, &steps, &err);

    ASSERT_EQ(run.status, std::optional<int>(c.status)) << Screen().RowText(22) << err;
    EXPECT_EQ(WithoutChipState(err), c.err);
    // A verify that fails still tells the owner that it wrote nothing.
    if (c.status != 0) {
        EXPECT_NE(err.find("km7: the chip: this run erased and wrote nothing;"), std::string::npos)
            << err;
    }
    EXPECT_TRUE(Sim().Violations().empty()) << Sim().Violations().front().reason;
    EXPECT_TRUE(std::equal(old.begin(), old.end(), Sim().Flash().begin()));
    EXPECT_EQ(Sim().Erases(), 0u);
    EXPECT_EQ(Sim().Programs(), 0u);
    EXPECT_FALSE(Sim().InFlashMode(1));
    for (const FlashAccess& write : steps.Writes()) {
        EXPECT_TRUE(IdentificationCycle(write))
            << std::hex << "write of " << int(write.data) << " at " << write.address;
    }

    // Every byte of the windows once, in order, and a differing one read once more.
    std::vector<DWORD> expected;
    if (c.readsBack) {
        for (DWORD at = 0; at < static_cast<DWORD>(c.windows) << 16; ++at) {
            expected.push_back(at);
            for (const FlashChange& change : c.changes) {
                if (change.at == at) {
                    expected.push_back(at);
                }
            }
        }
    }
    EXPECT_EQ(run.readBack, expected) << run.readBack.size() << " bytes read back";
    EXPECT_TRUE(run.percentages.empty());

    if (c.status != 0) {
        return;
    }
    EXPECT_EQ(Text(26, 8, 6), c.hex ? "FW.HEX" : "FW.KBN");
    EXPECT_EQ(Text(22, 19, 42), ChecksumLine(image.Checksum()));
    EXPECT_EQ(Text(27, 20, 29), " >> FIRMWARE VERIFY DONE ! <<");
    EXPECT_EQ(Text(51, 17, 26), std::string(26, ' '));
    EXPECT_EQ(Text(7, 22, 67),
              std::string(20, ' ') + ">>> Please REBOOT your PC ! <<<" + std::string(16, ' '));
    EXPECT_EQ(Screen().cursorY, 24);
}

INSTANTIATE_TEST_SUITE_P(Images, VerifyCaseTest, ::testing::ValuesIn(kCases));

// Turns the bits of one byte the drive hands over: the n-th read of the data register (0x1F3),
// counted from 1; 0 turns none. Every read step and poll step reads it once.
class FlippingBus final : public RelayBus {
public:
    explicit FlippingBus(std::size_t n) : n_(n) {}
    BYTE ReadByte(WORD port) override {
        BYTE value = below->ReadByte(port);
        if (port == 0x1F3 && ++reads_ == n_) {
            value = static_cast<BYTE>(~value);
        }
        return value;
    }
    std::size_t Reads() const { return reads_; }

private:
    std::size_t n_;
    std::size_t reads_ = 0;
};

// A byte of the read-back that reads wrong, the chip itself holding the image: the byte that
// differs is named, and the update's read-back ends at it.
struct FlippedCase {
    const char* what;
    bool update;
    int row;
    DWORD at;  // the image has 0x5A there; the flipped read hands over 0xA5
    const char* err;
};

void PrintTo(const FlippedCase& c, std::ostream* os) { *os << c.what; }

const FlippedCase kFlipped[] = {
    {"update of byte-programmed sectors", true, 21, 0x0A000,
     "km7: the read-back found flash address 0x0A000 holding A5 where the image has 5A: the chip "
     "does not hold what was written.\n"},
    {"update of a page-write chip", true, 59, 0x0FFFF,
     "km7: the read-back found flash address 0x0FFFF holding A5 where the image has 5A: the chip "
     "does not hold what was written.\n"},
    {"verify", false, 21, 0x00000,
     "km7: 1 byte of the flash differs from the image, the first at flash address 0x00000, "
     "which holds A5 where the image has 5A.\n"},
};

class FlippedReadTest : public VerifyTest, public ::testing::WithParamInterface<FlippedCase> {};

TEST_P(FlippedReadTest, NamesTheByteThatReadWrong) {
    const FlippedCase& c = GetParam();
    TestImage image = Image(1, c.row + 5, kDrive);
    image.Bytes()[c.at] = 0x5A;
    std::vector<std::string> args;
    sim::SimConfig config = ReadBackRun(image, c.update, c.row, {}, &args);

    // A run that turns nothing counts the reads: the read-back's are the last, one a byte.
    FlippingBus counting(0);
    relay_ = &counting;
    std::string err;
    ASSERT_EQ(RunCapturing(config, args, nullptr, &err).status, std::optional<int>(0)) << err;
    ASSERT_GE(counting.Reads(), image.Bytes().size());
    const std::size_t before = counting.Reads() - image.Bytes().size();

    ResetProgramState();
    FlippingBus flipping(before + c.at + 1);
    relay_ = &flipping;
    const UpdateRun run = RunCapturing(config, args, nullptr, &err);
    relay_ = nullptr;

    ASSERT_EQ(run.status, std::optional<int>(245)) << Screen().RowText(22);
    EXPECT_EQ(WithoutChipState(err), c.err);
    EXPECT_TRUE(std::equal(image.Bytes().begin(), image.Bytes().end(), Sim().Flash().begin()));
    // The update's read-back ends at the byte; a verify reads on to the end of the image.
    const std::size_t readBack = c.update ? c.at + 2 : image.Bytes().size() + 1;
    EXPECT_EQ(flipping.Reads(), before + readBack);
}

INSTANTIATE_TEST_SUITE_P(ReadBacks, FlippedReadTest, ::testing::ValuesIn(kFlipped));

// The drive stops answering at a read step of the read-back: the read step that strikes hands
// over 0xFF and leaves the drive busy, so the next byte's wait runs out.
struct StallCase {
    const char* what;
    bool update;  // the update's read-back after its last window; else a verify
    int row;
    int windows;
    DWORD stallAt;  // the address whose read step stalls
    BYTE image;     // what the image has there
    std::vector<FlashChange> changes;
    const char* stoppedAt;  // the address the message names
    const char* differing;  // the line after it: what differed before that address
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.what; }

constexpr const char* kStoppedAt =
    "km7: the drive stopped answering during the read-back, at flash address 0x";
constexpr const char* kStoppedWhy =
    ": a fault of the drive or its connection, not a byte that differs; the flash from there on "
    "was not compared with the image.\n";

const StallCase kStalls[] = {
    {"verify: the last byte differs and is read again",
     false,
     10,
     2,
     0x1A000,
     0x5A,
     {},
     "1A000",
     ""},
    {"verify: the last byte reads as the image's 0xFF, the next one fails",
     false,
     10,
     2,
     0x1A000,
     0xFF,
     {},
     "1A001",
     ""},
    {"verify: a differing byte before the drive stopped",
     false,
     21,
     2,
     0x03000,
     0x5A,
     {{0x00100, 0x11, 0x22}},
     "03000",
     "km7: 1 byte of the flash differs from the image before that address, the first at flash "
     "address 0x00100, which holds 22 where the image has 11.\n"},
    {"update of byte-programmed sectors", true, 21, 1, 0x0A000, 0x5A, {}, "0A000", ""},
    {"update of a page-write chip", true, 13, 1, 0x00040, 0x5A, {}, "00040", ""},
    {"update of a chip erased whole", true, 43, 1, 0x0FFFE, 0x5A, {}, "0FFFE", ""},
};

class StallTest : public VerifyTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(StallTest, SaysWhereTheDriveStoppedAnswering) {
    const StallCase& c = GetParam();
    TestImage image = Image(c.windows, c.row + 11, kDrive);
    image.Bytes()[c.stallAt] = c.image;
    if (c.stallAt + 1 < image.Bytes().size()) {
        image.Bytes()[c.stallAt + 1] = 0x5A;  // never 0xFF: a stall there is a difference
    }
    for (const FlashChange& change : c.changes) {
        image.Bytes()[change.at] = change.image;
    }
    std::vector<std::string> args;
    sim::SimConfig config = ReadBackRun(image, c.update, c.row, c.changes, &args);

    // A run without the stall: its read steps less those of the read-back (each byte once, a
    // differing one twice) are those before the read-back.
    FlashStepBus clean(true);
    std::string err;
    const UpdateRun first = RunCapturing(config, args, &clean, &err);
    ASSERT_EQ(first.status, std::optional<int>(c.changes.empty() ? 0 : 245)) << err;
    const std::size_t readBack = image.Bytes().size() + c.changes.size();
    ASSERT_GE(clean.Reads().size(), readBack);
    const std::size_t before = clean.Reads().size() - readBack;
    std::size_t readsToStall = before + c.stallAt;
    for (const FlashChange& change : c.changes) {
        readsToStall += change.at < c.stallAt ? 1 : 0;
    }

    ResetProgramState();
    config.faults.push_back({sim::FaultKind::kReadStall, 1, static_cast<int>(readsToStall)});
    const UpdateRun run = RunCapturing(config, args, nullptr, &err);

    ASSERT_EQ(run.status, std::optional<int>(245)) << Screen().RowText(22);
    EXPECT_EQ(WithoutChipState(err),
              std::string(kStoppedAt) + c.stoppedAt + kStoppedWhy + c.differing);
    EXPECT_EQ(Text(22, 22, 20), "verify flash failed!");
}

INSTANTIATE_TEST_SUITE_P(ReadBacks, StallTest, ::testing::ValuesIn(kStalls));

}  // namespace
}  // namespace km7::test
