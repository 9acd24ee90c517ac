// Images the update must refuse before it changes the drive, and images that change or do not
// take while it runs. A refused image ends with its status and message with nothing erased or
// programmed: no erase or program command in the trace and the flash as it was at the start;
// one the image check refuses ends before the first port cycle. An image that changes under
// the update, or a flash that does not hold what was written, never ends with 0.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/trace_format.hpp"
#include "sim/simulator.hpp"
#include "tests/reliability/error_messages.hpp"
#include "tests/reliability/judged_update.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

// The data bytes of every flash write step (sector number, then sector count 0x60 with or
// without A16), in order: the JEDEC command cycles among them.
std::vector<BYTE> WrittenFlashBytes(const std::vector<TraceEvent>& trace) {
    std::vector<BYTE> written;
    for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
        const TraceEvent& data = trace[i];
        const TraceEvent& code = trace[i + 1];
        if (data.kind == TraceKind::kWrite8 && data.port == 0x1F3 &&
            code.kind == TraceKind::kWrite8 && code.port == 0x1F2 && (code.value & 0x7F) == 0x60) {
            written.push_back(static_cast<BYTE>(data.value));
        }
    }
    return written;
}

// An erase (unlock, 0x80) or a program (unlock, 0xA0) command anywhere in the trace.
bool HasEraseOrProgramCommand(const std::vector<TraceEvent>& trace) {
    const std::vector<BYTE> bytes = WrittenFlashBytes(trace);
    for (const BYTE third : {BYTE{0x80}, BYTE{0xA0}}) {
        const BYTE command[3] = {0xAA, 0x55, third};
        if (std::search(bytes.begin(), bytes.end(), command, command + 3) != bytes.end()) {
            return true;
        }
    }
    return false;
}

struct RefusedCase {
    const char* name;
    int status;
    const char* message;
    bool fileLevel;  // refused by the image check: no port cycle at all
    int row = 10;
    // Puts the image in place under `base` (with .KBN or .HEX) and returns the arguments.
    std::function<std::vector<std::string>(const std::string& base)> prepare;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> Binary(const std::string& base, const TestImage& image) {
    image.WriteBinary(base + ".KBN");
    return {base, "b"};
}

const RefusedCase kRefused[] = {
    {"more_windows_than_a_128_KB_chip", 242, kTooSmall, false, 36,
     [](const std::string& base) { return Binary(base, DriveImage(3)); }},
    {"more_windows_than_a_256_KB_chip", 242, kTooSmall, false, 20,
     [](const std::string& base) { return Binary(base, DriveImage(8)); }},
    // Flash addresses have 20 bits: no chip holds a seventeenth window.
    {"more_windows_than_any_chip", 242, kTooSmall, false, 0,
     [](const std::string& base) { return Binary(base, DriveImage(17)); }},
    {"format_error_in_the_last_window", 249, kFormat, true, 10,
     [](const std::string& base) {
         std::string text = DriveImage(2).HexText();
         const std::size_t second = text.find(kEndOfWindow) + sizeof kEndOfWindow - 1;
         text[second + 20 * 45 + 12] = 'G';  // a data digit of the window's 21st record
         WriteFileBytes(base + ".HEX", text);
         return std::vector<std::string>{base};
     }},
    {"bad_record_checksum_in_the_last_window", 249, kFormat, true, 10,
     [](const std::string& base) {
         std::string text = DriveImage(2).HexText();
         const std::size_t second = text.find(kEndOfWindow) + sizeof kEndOfWindow - 1;
         char& digit = text[second + 9];  // the first data digit of the window's first record
         digit = digit == '0' ? '1' : '0';
         WriteFileBytes(base + ".HEX", text);
         return std::vector<std::string>{base};
     }},
    {"read_error_in_a_later_window", 250, kCannotRead, true, 10,
     [](const std::string& base) {
         FileInjectReadError(2 * 0x10000 + 10);
         return Binary(base, DriveImage(3));
     }},
    {"another_model_in_a_later_window", 240, kFwModel, false, 10,
     [](const std::string& base) {
         TestImage image = DriveImage(3);
         Identity other;
         other.product = "RW/DVD TRX-7320K";
         image.PlaceIdentity(2 * 0x10000 + 0x40, other);
         return Binary(base, image);
     }},
    {"missing_file", 252, kCannotOpen, true, 10,
     [](const std::string& base) {
         return std::vector<std::string>{base + "-absent", "b"};
     }},
    {"fifo", 252, kCannotOpen, true, 10,
     [](const std::string& base) {
         std::filesystem::remove(base + ".KBN");
         EXPECT_EQ(mkfifo((base + ".KBN").c_str(), 0600), 0);
         return std::vector<std::string>{base, "b"};
     }},
    {"directory", 252, kCannotOpen, true, 10,
     [](const std::string& base) {
         std::filesystem::create_directories(base + ".HEX");
         return std::vector<std::string>{base};
     }},
    // One of them is the exact name the program asks for; to the program both are FW.KBN.
    {"two_names_equal_ignoring_case", 252, kCannotOpen, true, 10,
     [](const std::string& base) {
         const std::string directory = base + "-dir";
         std::filesystem::create_directories(directory);
         DriveImage(1).WriteBinary(directory + "/FW.KBN");
         TestImage(1, 9).WriteBinary(directory + "/fw.kbn");
         return std::vector<std::string>{directory + "/fw", "b"};
     }},
};

class RefusedImageTest : public JudgedUpdateTest,
                         public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedImageTest, EndsWithItsMessageAndNothingErased) {
    const RefusedCase& c = GetParam();
    const std::string base = TempPath("fw");
    const std::vector<std::string> args = c.prepare(base);

    sim::SimConfig config;
    config.chip.row = c.row;
    config.flashIn =
        TestImage(static_cast<int>(sim::ChipSize(config.chip) / kWindowBytes), 77).Bytes();
    config.recordTrace = true;
    const std::vector<BYTE> old = config.flashIn;
    const int status = Run(config, args);

    ExpectEnding(status, c.status, c.message, 0);
    EXPECT_FALSE(HasEraseOrProgramCommand(Sim().Trace()));
    EXPECT_EQ(Sim().Erases(), 0u);
    EXPECT_EQ(Sim().Programs(), 0u);
    EXPECT_TRUE(SameFlash(Sim().Flash(), old));
    EXPECT_FALSE(Sim().InFlashMode(1));
    if (c.fileLevel) {
        EXPECT_TRUE(Sim().Trace().empty()) << Sim().Trace().size() << " trace events";
    } else {
        EXPECT_FALSE(Sim().Trace().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Images, RefusedImageTest, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

// The model refused after identification: the drive reset (DEVICE RESET, 0x08) and the PACKET
// command of a TEST UNIT READY come after the last flash step and before the leave command. A
// drive in flash mode ignores both, so no packet words follow.
TEST_F(RefusedImageTest, AnotherModelResetsTheDriveAndAsksTestUnitReadyFirst) {
    const std::string base = TempPath("fw");
    const std::vector<std::string> args = kRefused[6].prepare(base);
    sim::SimConfig config;
    config.recordTrace = true;
    ASSERT_EQ(Run(config, args), 240);

    std::vector<std::string> lines;
    for (const TraceEvent& event : Sim().Trace()) {
        lines.push_back(FormatTraceEvent(event));
    }
    const auto reset = std::find(lines.rbegin(), lines.rend(), "W8 1F7 08");
    ASSERT_NE(reset, lines.rend());
    const std::vector<std::string> after(reset.base(), lines.end());
    const auto packet = std::find(after.begin(), after.end(), "W8 1F7 A0");
    ASSERT_NE(packet, after.end());
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& line) { return line.rfind("W8 1F3", 0) == 0; }),
              0)
        << "a flash step after the reset";
    ASSERT_GE(after.size(), 4u);
    EXPECT_EQ(after[after.size() - 4], "W8 1F2 88");
}

// The candidates are named on standard error, each as the path the program found.
TEST(RefusedImageProcess, TwoNamesEqualIgnoringCaseAreNamedOnStandardError) {
    const std::string directory = TempPath("two-names");
    std::filesystem::create_directories(directory);
    DriveImage(1).WriteBinary(directory + "/fw.kbn");
    DriveImage(1).WriteBinary(directory + "/Fw.Kbn");
    const std::string report = TempPath("report.txt");
    ToolRun run = RunTool("km7-sim", {"--report", report, directory + "/fw", "b"});
    EXPECT_EQ(run.status, 252) << run.err;
    EXPECT_NE(run.out.find("fail to open input file!"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(directory + "/Fw.Kbn\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(directory + "/fw.kbn\n"), std::string::npos) << run.err;
    EXPECT_NE(ReadFileBytes(report).find("port_cycles=0\n"), std::string::npos);
}

// A programmed byte that reads otherwise once the read-back has begun (its line on the
// screen): the data byte of the first flash read from then on, with one bit turned.
class DriftingBus final : public PortBus {
public:
    explicit DriftingBus(PortBus& next) : next_(next) {}
    BYTE ReadByte(WORD port) override {
        const BYTE value = next_.ReadByte(port);
        if (port != 0x1F3 || drifted_ ||
            Screen().RowText(17).find("Verifying") == std::string::npos) {
            return value;
        }
        drifted_ = true;
        return static_cast<BYTE>(value ^ 0x04);
    }
    void WriteByte(WORD port, BYTE value) override { next_.WriteByte(port, value); }
    WORD ReadWord(WORD port) override { return next_.ReadWord(port); }
    void WriteWord(WORD port, WORD value) override { next_.WriteWord(port, value); }

private:
    PortBus& next_;
    bool drifted_ = false;
};

// The chip holds the image, but the read-back finds a byte that differs: the verify error,
// never 0, with the read-back line blanked before the error exit draws its screen.
TEST_F(RefusedImageTest, AByteReadBackOtherwiseEndsWithTheVerifyError) {
    TestImage image = DriveImage(1);
    const std::string base = TempPath("fw");
    image.WriteBinary(base + ".KBN");
    sim::SimConfig config;
    config.flashIn = std::vector<BYTE>(sim::ChipSize(config.chip), 0x00);
    const std::vector<BYTE> old = config.flashIn;

    const int status = Run(config, {base, "b"}, 0x1F0, true, [](PortBus& simulator) {
        return std::make_unique<DriftingBus>(simulator);
    });

    ExpectEnding(status, 245, kVerifyFailed, 0);
    EXPECT_TRUE(SameFlash(Sim().Flash(), WindowsOver(old, image.Bytes(), 1)));
    EXPECT_FALSE(Sim().InFlashMode(1));
    EXPECT_EQ(Screen().RowText(17).substr(50, 26), std::string(26, ' '));
}

// Calls `change` at the `n`th flash-mode entry command (0x80 to the command register): the
// first is discovery's, the second comes after window 0 is loaded and before it is erased.
class ChangingBus final : public PortBus {
public:
    ChangingBus(PortBus& next, int n, std::function<void()> change)
        : next_(next), n_(n), change_(std::move(change)) {}
    BYTE ReadByte(WORD port) override { return next_.ReadByte(port); }
    void WriteByte(WORD port, BYTE value) override {
        next_.WriteByte(port, value);
        if (port == 0x1F7 && value == 0x80 && ++seen_ == n_) {
            change_();
        }
    }
    WORD ReadWord(WORD port) override { return next_.ReadWord(port); }
    void WriteWord(WORD port, WORD value) override { next_.WriteWord(port, value); }

private:
    PortBus& next_;
    int n_;
    int seen_ = 0;
    std::function<void()> change_;
};

struct ChangeCase {
    const char* what;
    bool hex;
    std::function<void(const std::string& path, const TestImage& image)> change;
    int status;
    const char* message;
};

// The image changes while window 0 is being written: window 1 is read again from the changed
// file, and it is no longer the window that was checked.
TEST_F(RefusedImageTest, AnImageChangedDuringTheUpdateNeverEndsWithZero) {
    const ChangeCase cases[] = {
        {"binary truncated inside window 1", false,
         [](const std::string& path, const TestImage&) {
             std::filesystem::resize_file(path, kWindowBytes + kWindowBytes / 2);
         },
         250, kCannotRead},
        {"binary truncated behind window 0", false,
         [](const std::string& path, const TestImage&) {
             std::filesystem::resize_file(path, kWindowBytes);
         },
         250, kCannotRead},
        {"binary rewritten in place with other firmware", false,
         [](const std::string& path, const TestImage&) {
             TestImage other(2, 33);
             other.PlaceIdentity(0x100, Identity{});
             other.WriteBinary(path);
         },
         250, kCannotRead},
        // The reader goes on in the middle of the new text, or it meets a record that is not
        // the checked one: either way the file is no longer the one that was checked.
        {"HEX rewritten in place with other firmware", true,
         [](const std::string& path, const TestImage&) {
             TestImage other(2, 33);
             other.PlaceIdentity(0x100, Identity{});
             other.WriteHex(path);
         },
         250, kCannotRead},
        {"HEX truncated inside window 1", true,
         [](const std::string& path, const TestImage& image) {
             const std::string text = image.HexText();
             WriteFileBytes(path, text.substr(0, text.find(kEndOfWindow) + 2000));
         },
         250, kCannotRead},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        TestImage image = DriveImage(2);
        const std::string base = TempPath("fw");
        const std::string path = base + (c.hex ? ".HEX" : ".KBN");
        if (c.hex) {
            image.WriteHex(path);
        } else {
            image.WriteBinary(path);
        }
        sim::SimConfig config;
        config.flashIn = TestImage(8, 77).Bytes();
        const std::vector<BYTE> old = config.flashIn;
        const int status = Run(
            config, c.hex ? std::vector<std::string>{base} : std::vector<std::string>{base, "b"},
            0x1F0, true, [&](PortBus& simulator) {
                return std::make_unique<ChangingBus>(simulator, 2, [&] { c.change(path, image); });
            });
        ExpectEnding(status, c.status, c.message, 0);
        // Window 0 holds the checked image; window 1 was never erased.
        EXPECT_TRUE(SameFlash(Sim().Flash(), WindowsOver(old, image.Bytes(), 1)));
    }
}

}  // namespace
}  // namespace km7::test
