// Image files and names that no careful user would give the update: cut short, too large for
// the chip, overlapping records, DOS line ends and the DOS end-of-file byte, a directory, a
// file that may not be read, names of thousands of characters and names with bytes above 127.
// Each ends with the status and message the flow gives it, and with the tidy end judged for
// every run (leave command last or no port cycle at all, file closed, banks released, no
// violation). The whole image is checked before the drive is touched: an image that cannot be
// read leaves the drive as it was.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "sim/simulator.hpp"
#include "tests/reliability/error_messages.hpp"
#include "tests/reliability/judged_update.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

std::string Hex2(unsigned value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// One data record with its checksum, the way a HEX image holds it.
std::string Record(unsigned address, const std::vector<BYTE>& data) {
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF);
    std::string line =
        ":" + Hex2(static_cast<unsigned>(data.size())) + Hex2(address >> 8) + Hex2(address) + "00";
    for (BYTE byte : data) {
        line += Hex2(byte);
        sum += byte;
    }
    return line + Hex2(0x100 - (sum & 0xFF)) + "\r\n";
}

WORD Sum(std::span<const BYTE> bytes) {
    unsigned sum = 0;
    for (BYTE byte : bytes) {
        sum += byte;
    }
    return static_cast<WORD>(sum);
}

// Offset just behind the `n`th end-of-window record (from 1).
std::size_t BehindEndOfWindow(const std::string& text, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = text.find(kEndOfWindow, at) + (sizeof kEndOfWindow - 1);
    }
    return at;
}

class BadInputTest : public JudgedUpdateTest {
protected:
    // The chip holds other firmware: what the update does not write keeps it.
    std::vector<BYTE> old_ = TestImage(8, 77).Bytes();
    std::string base_ = TempPath("fw");

    sim::SimConfig Config(int row = 10) {
        sim::SimConfig config;
        config.chip.row = row;
        config.flashIn =
            row == 10 ? old_
                      : TestImage(static_cast<int>(sim::ChipSize(config.chip) / kWindowBytes), 77)
                            .Bytes();
        return config;
    }
    int RunHex(const std::string& text, int row = 10) {
        WriteFileBytes(base_ + ".HEX", text);
        return Run(Config(row), {base_});
    }
    int RunBinary(const std::string& bytes) {
        WriteFileBytes(base_ + ".KBN", bytes);
        return Run(Config(), {base_, "b"});
    }
    static std::string BinaryBytes(const TestImage& image) {
        return std::string(image.Bytes().begin(), image.Bytes().end());
    }
    // Nothing erased or written.
    void ExpectUntouched() {
        EXPECT_EQ(Sim().Erases(), 0u);
        EXPECT_EQ(Sim().Programs(), 0u);
        EXPECT_TRUE(SameFlash(Sim().Flash(), old_));
        EXPECT_FALSE(Sim().InFlashMode(1));
    }
    // Refused by the image check: not a single port cycle.
    void ExpectNeverTouched() {
        ExpectUntouched();
        EXPECT_EQ(Sim().PortCycles(), 0u);
    }
};

struct Truncation {
    const char* what;
    std::size_t (*cut)(const std::string& text);
};

// The check reads the whole image before the drive is touched: wherever the cut lies, no
// window is written.
const Truncation kHexTruncations[] = {
    {"inside the first record", [](const std::string&) -> std::size_t { return 20; }},
    {"inside a record of the third window",
     [](const std::string& text) { return BehindEndOfWindow(text, 2) + 1000 + 17; }},
    {"just behind an end-of-window record",
     [](const std::string& text) { return BehindEndOfWindow(text, 2); }},
    {"without the end-of-file record",
     [](const std::string& text) { return text.size() - (sizeof kEndOfFile - 1); }},
};

TEST_F(BadInputTest, TruncatedHexImagesEndWithTheFormatError) {
    for (const Truncation& t : kHexTruncations) {
        SCOPED_TRACE(t.what);
        SetUp();
        TestImage image = DriveImage(3);
        const std::string text = image.HexText();
        const int status = RunHex(text.substr(0, t.cut(text)));
        ExpectEnding(status, 249, kFormat, 0);
        ExpectNeverTouched();
    }
}

TEST_F(BadInputTest, AnEmptyBinaryImageCannotBeRead) {
    ExpectEnding(RunBinary(""), 250, kCannotRead, 0);
    ExpectNeverTouched();
}

// Cut inside the product name of its identity block: the rest of the name reads as 0xFF, and
// the image names another model.
TEST_F(BadInputTest, ABinaryImageCutInsideItsIdentityIsRefused) {
    ExpectEnding(RunBinary(BinaryBytes(DriveImage(1)).substr(0, 0x118)), 240, kFwModel, 0);
    ExpectUntouched();
}

// A binary image may end anywhere: the rest of its last window is 0xFF, and programmed so.
TEST_F(BadInputTest, ABinaryImageEndingInsideAWindowIsFilledWithErasedBytes) {
    TestImage image = DriveImage(2);
    const std::size_t length = kWindowBytes + kWindowBytes / 2;
    std::vector<BYTE> window(image.Bytes().begin(), image.Bytes().begin() + length);
    window.resize(2 * kWindowBytes, 0xFF);

    const int status = RunBinary(BinaryBytes(image).substr(0, length));
    ExpectEnding(status, 0, "", Sum(window));
    EXPECT_TRUE(SameFlash(Sim().Flash(), WindowsOver(old_, window, 2)));
}

// A disk that fails under the second window: the binary reader tells a read error from the end
// of the file; for the HEX reader both are the end of its text, inside a record. The check
// meets it before the drive is touched.
TEST_F(BadInputTest, AReadErrorInTheSecondWindowEndsTheUpdateBeforeItStarts) {
    TestImage image = DriveImage(2);
    const std::string hex = image.HexText();
    const std::size_t hexSecondWindow = BehindEndOfWindow(hex, 1) + 500;
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "HEX");
        SetUp();
        FileInjectReadError(binary ? static_cast<long>(kWindowBytes + 100)
                                   : static_cast<long>(hexSecondWindow));
        const int status = binary ? RunBinary(BinaryBytes(image)) : RunHex(hex);
        ExpectEnding(status, binary ? 250 : 249, binary ? kCannotRead : kFormat, 0);
        ExpectNeverTouched();
    }
}

// More windows than the chip holds: refused once the chip is known, before anything is erased.
TEST_F(BadInputTest, AnImageLargerThanTheChipIsRefusedBeforeTheFirstErase) {
    const int status = RunBinary(BinaryBytes(DriveImage(9)));
    ExpectEnding(status, 242, kTooSmall, 0);
    ExpectUntouched();
}

// Row 58: a 64 KB chip, erased whole before its only window, and an image of two windows.
TEST_F(BadInputTest, AHexImageLargerThanTheChipIsRefusedBeforeTheFirstErase) {
    const int status = RunHex(DriveImage(2).HexText(), 58);
    ExpectEnding(status, 242, kTooSmall, 0);
    EXPECT_EQ(Sim().Erases(), 0u);
    EXPECT_EQ(Sim().Programs(), 0u);
    EXPECT_TRUE(SameFlash(Sim().Flash(), TestImage(1, 77).Bytes()));
}

// Records in any order, overlapping: the later one wins, also where a record wraps from the
// end of the window to its start and where one crosses from the first bank to the second.
TEST_F(BadInputTest, OverlappingRecordsLeaveTheLaterBytes) {
    const TestImage source = DriveImage(1);
    const std::vector<BYTE> identity(source.Bytes().begin() + 0x100,
                                     source.Bytes().begin() + 0x138);
    std::string text = Record(0x0100, identity);
    text += Record(0x1000, std::vector<BYTE>(16, 0x11));
    text += Record(0x1008, std::vector<BYTE>(16, 0x22));
    text += Record(0xFFF0, std::vector<BYTE>(32, 0x33));
    text += Record(0x0004, std::vector<BYTE>(4, 0x44));
    text += kEndOfWindow;
    text += Record(0x0000, std::vector<BYTE>(16, 0x55));
    text += Record(0x0000, std::vector<BYTE>(8, 0x66));
    text += Record(0x7FF8, std::vector<BYTE>(16, 0x77));
    text += Record(0x8000, std::vector<BYTE>(4, 0x88));
    text += kEndOfFile;

    std::vector<BYTE> windows(2 * kWindowBytes, 0xFF);
    auto fill = [&](std::size_t from, std::size_t to, BYTE value) {
        std::fill(windows.begin() + from, windows.begin() + to, value);
    };
    std::copy(identity.begin(), identity.end(), windows.begin() + 0x100);
    fill(0x1000, 0x1008, 0x11);
    fill(0x1008, 0x1018, 0x22);
    fill(0xFFF0, 0x10000, 0x33);
    fill(0x0000, 0x0004, 0x33);
    fill(0x0004, 0x0008, 0x44);
    fill(0x0008, 0x0010, 0x33);
    fill(kWindowBytes + 0x0000, kWindowBytes + 0x0008, 0x66);
    fill(kWindowBytes + 0x0008, kWindowBytes + 0x0010, 0x55);
    fill(kWindowBytes + 0x7FF8, kWindowBytes + 0x8000, 0x77);
    fill(kWindowBytes + 0x8000, kWindowBytes + 0x8004, 0x88);
    fill(kWindowBytes + 0x8004, kWindowBytes + 0x8008, 0x77);

    ExpectEnding(RunHex(text), 0, "", Sum(windows));
    EXPECT_TRUE(SameFlash(Sim().Flash(), WindowsOver(old_, windows, 2)));
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Text mode reads CR LF as LF; a lone CR, like any text between records, is skipped.
TEST_F(BadInputTest, LineEndsOfEveryKindReadTheSame) {
    TestImage image = DriveImage(2);
    const std::string crlf = image.HexText();
    const std::pair<const char*, std::string> kinds[] = {
        {"CR LF", crlf},
        {"LF", Replaced(crlf, "\r\n", "\n")},
        {"CR", Replaced(crlf, "\r\n", "\r")},
        {"CR CR LF", Replaced(crlf, "\r\n", "\r\r\n")},
    };
    for (const auto& [what, text] : kinds) {
        SCOPED_TRACE(what);
        SetUp();
        ExpectEnding(RunHex(text), 0, "", image.Checksum());
        EXPECT_TRUE(SameFlash(Sim().Flash(), WindowsOver(old_, image.Bytes(), 2)));
    }
}

// A byte 26 ends a text file: before the end-of-file record the image is cut short there.
TEST_F(BadInputTest, AByte26EndsAHexImageWhereItStands) {
    TestImage image = DriveImage(2);
    const std::string text = image.HexText();
    struct Case {
        const char* what;
        std::size_t at;
        int status;
        int written;
    };
    // Cut short, the image is refused by the check: nothing is written.
    const Case cases[] = {
        {"behind the end-of-file record", text.size(), 0, 2},
        {"between two records of the second window", BehindEndOfWindow(text, 1) + 45 * 8, 249, 0},
        {"inside the first record", 5, 249, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::string marked = text;
        marked.insert(c.at, 1, '\x1A');
        ExpectEnding(RunHex(marked), c.status, c.status == 0 ? "" : kFormat, image.Checksum());
        EXPECT_TRUE(SameFlash(Sim().Flash(), WindowsOver(old_, image.Bytes(), c.written)));
    }
}

// Binary mode reads every byte as it is.
TEST_F(BadInputTest, AByte26IsDataInABinaryImage) {
    TestImage image = DriveImage(1);
    image.Bytes()[0] = 0x1A;
    image.Bytes()[0x8000] = 0x1A;
    ExpectEnding(RunBinary(BinaryBytes(image)), 0, "", image.Checksum());
    EXPECT_TRUE(SameFlash(Sim().Flash(), WindowsOver(old_, image.Bytes(), 1)));
}

TEST_F(BadInputTest, ADirectoryIsNoImageFile) {
    for (const char* extension : {".KBN", ".HEX"}) {
        SCOPED_TRACE(extension);
        SetUp();
        std::filesystem::create_directories(base_ + extension);
        const bool binary = extension[1] == 'K';
        const int status = binary ? Run(Config(), {base_, "b"}) : Run(Config(), {base_});
        ExpectEnding(status, 252, kCannotOpen, 0);
        ExpectNeverTouched();
    }
}

// Root reads whatever the permission bits say: the update then runs in a child process that
// has given up root, and reports back through a pipe.
TEST_F(BadInputTest, AFileWithoutReadPermissionCannotBeOpened) {
    const std::string path = base_ + ".KBN";
    WriteFileBytes(path, BinaryBytes(DriveImage(1)));
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        std::string report;
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            report = "skip: cannot give up root";
        } else if (access(path.c_str(), F_OK) != 0) {
            report = "skip: the temporary directory is out of reach without root";
        } else if (access(path.c_str(), R_OK) == 0) {
            report = "skip: the file is readable all the same";
        } else {
            const int status = Run(Config(), {base_, "b"});
            report = std::to_string(status) + " " + ErrorMessage() +
                     (HasFailure() ? " (with failures)" : "") +
                     (Sim().Erases() != 0 ? " (erased)" : "");
        }
        (void)!write(channel[1], report.data(), report.size());
        _exit(0);
    }
    close(channel[1]);
    std::string report;
    char buffer[256];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    int wait = 0;
    ASSERT_EQ(waitpid(child, &wait, 0), child);
    EXPECT_TRUE(WIFEXITED(wait) && WEXITSTATUS(wait) == 0) << "the child crashed: " << report;
    chmod(path.c_str(), 0644);
    if (report.rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << report.substr(6);
    }
    EXPECT_EQ(report, std::string("252 ") + kCannotOpen);
}

// No file system takes a single name of 5000 characters.
TEST_F(BadInputTest, ANameOfThousandsOfCharactersIsNoFile) {
    ExpectEnding(Run(Config(), {std::string(5000, 'x'), "b"}), 252, kCannotOpen, 0);
    ExpectNeverTouched();
}

// A path of about 3000 characters through a hundred directories is found and read; its name
// runs over the screen from the FILE NAME cell on.
TEST_F(BadInputTest, APathOfThousandsOfCharactersIsFound) {
    std::string directory = TempPath("deep");
    std::filesystem::remove_all(directory);
    for (int level = 0; level < 100; ++level) {
        directory += "/level" + std::to_string(level) + std::string(22, 'd');
    }
    std::filesystem::create_directories(directory);
    const std::string base = directory + "/fw";
    ASSERT_GT(base.size(), 3000u);
    TestImage image = DriveImage(1);
    image.WriteBinary(base + ".KBN");

    ExpectEnding(Run(Config(), {base, "b"}), 0, "", image.Checksum());
    EXPECT_TRUE(SameFlash(Sim().Flash(), WindowsOver(old_, image.Bytes(), 1)));
    std::filesystem::remove_all(TempPath("deep"));
}

// Only a-z are upper-cased: bytes above 127 stay as they are and name the file they name.
TEST_F(BadInputTest, ANameWithBytesAbove127IsFound) {
    const std::string base = TempPath("fw-\xC3\xA9\xE9\x80\xFF");
    TestImage image = DriveImage(1);
    image.WriteBinary(base + ".KBN");
    ExpectEnding(Run(Config(), {base, "b"}), 0, "", image.Checksum());
    EXPECT_TRUE(SameFlash(Sim().Flash(), WindowsOver(old_, image.Bytes(), 1)));
}

// The same names through km7-sim as a process: the screen goes to standard output as text at
// the end, the name's bytes through the code-page table.
TEST(BadInputProcess, LongAndNonAsciiNamesEndCleanly) {
    const std::string base = TempPath("fw-\xC3\xA9\xE9\x80\xFF");
    TestImage image = DriveImage(1);
    image.WriteBinary(base + ".KBN");
    const std::string report = TempPath("report.txt");
    const struct {
        std::string name;
        int status;
    } cases[] = {{base, 0}, {std::string(5000, 'x'), 252}};
    for (const auto& c : cases) {
        ToolRun run = RunTool("km7-sim", {"--report", report, c.name, "b"});
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string text = ReadFileBytes(report);
        EXPECT_NE(text.find("exit=" + std::to_string(c.status) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("violations=0\n"), std::string::npos) << text;
        EXPECT_NE(text.find("flash_mode_at_exit=0\n"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace km7::test
