// km7-image info's verdict against the update itself: for each image the verdict's status,
// worked out here from the update's flow, is the status km7-sim ends with on the same image
// and chip, and info's exit status says take (0) or refuse (1).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_image.hpp"
#include "tests/tools/km7_image_run.hpp"

namespace km7::test {
namespace {

constexpr std::size_t kWindow = 0x10000;

TestImage DriveImage(int windows) {
    TestImage image(windows, 3);
    image.PlaceIdentity(0x200, Identity{});
    return image;
}

// A two-window HEX image with one character of its second window's records changed: at
// `at` characters after the end-of-window record, to `c`, or for '\0' to another digit.
void WriteHexWith(const std::string& path, std::size_t at, char c) {
    DriveImage(2).WriteHex(path);
    std::string text = ReadFileBytes(path);
    const std::string endOfWindow = ":00000155AA\r\n";
    char& changed = text[text.find(endOfWindow) + endOfWindow.size() + at];
    changed = c != '\0' ? c : (changed == '0' ? '1' : '0');
    WriteFileBytes(path, text);
}

struct VerdictCase {
    const char* what;
    const char* name;         // the image file's name, NAME.HEX or NAME.KBN
    std::optional<int> chip;  // --chip ROW for both tools; km7-sim's default is row 10
    int status;               // the update's exit status
    const char* verdict;      // in the verdict line
    std::function<void(const std::string& path)> write;
    const char* drive = nullptr;  // km7-sim --drive, when not the default drive
};

const VerdictCase kCases[] = {
    {"a good binary image", "GOOD.KBN", std::nullopt, 0,
     "takes the image, on a drive whose product is \"RW/DVD TRX-7310K\", with a chip of 128 KB",
     [](const std::string& path) { DriveImage(2).WriteBinary(path); }},
    {"a good HEX image on a 128 KB chip", "GOOD.HEX", 36, 0,
     "takes the image, on a drive whose product is \"RW/DVD TRX-7310K\", with the chip of row 36",
     [](const std::string& path) { DriveImage(2).WriteHex(path); }},
    {"three windows on a 128 KB chip", "BIG.KBN", 36, 242,
     "\"flash size is smaller then the selected address!\" (exit status 242): 3 windows",
     [](const std::string& path) { DriveImage(3).WriteBinary(path); }},
    // Row 24 answers the IDs of row 5, a 512 KB chip. Its 256 KB read the same again 256 KB
    // higher, so the update takes it as row 24; past 256 KB it cannot know which chip it has.
    {"four windows on row 24", "FOUR.KBN", 24, 0, "(taken as row 24, 256 KB; row 5 (512 KB)",
     [](const std::string& path) { DriveImage(4).WriteBinary(path); }},
    {"eight windows on row 24", "EIGHT.KBN", 24, 243,
     "\"fail to identify the flash type!\" (exit status 243): 8 windows (512 KB) reach past "
     "the 256 KB of the chip of row 24",
     [](const std::string& path) { DriveImage(8).WriteBinary(path); }},
    {"seventeen windows", "HUGE.KBN", std::nullopt, 242,
     "(exit status 242): more than 16 windows: no chip holds them",
     [](const std::string& path) { DriveImage(17).WriteBinary(path); }},
    // The HEX reader meets the end of the file before the first record.
    {"an empty HEX image", "EMPTY.HEX", std::nullopt, 249,
     "\"input file format mismatched!\" (exit status 249)",
     [](const std::string& path) { WriteFileBytes(path, ""); }},
    {"an empty binary image", "EMPTY.KBN", std::nullopt, 250,
     "\"fail to read input file!\" (exit status 250)",
     [](const std::string& path) { WriteFileBytes(path, ""); }},
    {"another model in the third window", "MIXED.KBN", std::nullopt, 240,
     "\"unsuitable F/W model\" (exit status 240): no drive the update accepts",
     [](const std::string& path) {
         TestImage image = DriveImage(3);
         Identity other;
         other.product = "TRX-7310K";
         image.PlaceIdentity(2 * kWindow + 0x200, other);
         image.WriteBinary(path);
     }},
    // An image for the drive that names itself "7310K": no window names another model.
    {"an image for a 7310K drive", "SHORT.KBN", std::nullopt, 0,
     "on a drive whose product is \"7310K           \"",
     [](const std::string& path) {
         TestImage image(1, 3);
         Identity other;
         other.product = "7310K";
         image.PlaceIdentity(0x200, other);
         image.WriteBinary(path);
     },
     "1=7310K"},
    // The rest of the bad images of the update's own tests, as files on the disk.
    {"a character that is no hex digit in the last window", "DIGIT.HEX", std::nullopt, 249,
     "\"input file format mismatched!\" (exit status 249)",
     [](const std::string& path) { WriteHexWith(path, 20 * 45 + 12, 'G'); }},
    {"a wrong record checksum in the last window", "SUM.HEX", std::nullopt, 249,
     "\"input file format mismatched!\" (exit status 249)",
     [](const std::string& path) { WriteHexWith(path, 9, '\0'); }},
    {"no file at all", "ABSENT.KBN", std::nullopt, 252,
     "\"fail to open input file!\" (exit status 252): cannot open: no such file",
     [](const std::string&) {}},
    {"a FIFO", "PIPE.KBN", std::nullopt, 252,
     "(exit status 252): cannot open: a FIFO, not a regular file",
     [](const std::string& path) { EXPECT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    {"a directory", "FOLDER.HEX", std::nullopt, 252,
     "(exit status 252): cannot open: a directory, not a regular file",
     [](const std::string& path) { std::filesystem::create_directories(path); }},
    {"two files equal ignoring case", "TWICE.KBN", std::nullopt, 252,
     "\"fail to open input file!\" (exit status 252): cannot open: more than one file matches",
     [](const std::string& path) {
         DriveImage(1).WriteBinary(path);
         const std::string lower = path.substr(0, path.rfind('/') + 1) + "twice.kbn";
         DriveImage(1).WriteBinary(lower);
     }},
};

TEST(Km7ImageVerdict, SaysWhatTheUpdateDoes) {
    for (const VerdictCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string directory = TempPath(std::string("verdict-") + c.name);
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        const std::string path = directory + "/" + c.name;
        c.write(path);

        std::vector<std::string> info = {"info"};
        std::vector<std::string> sim;
        if (c.chip) {
            info.insert(info.end(), {"--chip", std::to_string(*c.chip)});
            sim.insert(sim.end(), {"--chip", std::to_string(*c.chip)});
        }
        info.push_back(path);
        ToolRun judged = RunImageTool(info);
        const std::size_t line = judged.out.find("verdict: ");
        ASSERT_NE(line, std::string::npos) << judged.out << judged.err;
        const std::string verdict = judged.out.substr(line, judged.out.find('\n', line) - line);
        EXPECT_NE(verdict.find(c.verdict), std::string::npos) << verdict;
        const bool hex = std::string(c.name).find(".HEX") != std::string::npos;
        EXPECT_EQ(judged.status, c.status == 0 ? 0 : 1) << verdict;
        if (c.status != 0) {
            EXPECT_NE(verdict.find("(exit status " + std::to_string(c.status) + ")"),
                      std::string::npos)
                << verdict;
        }

        if (c.drive != nullptr) {
            sim.insert(sim.end(), {"--drive", c.drive});
        }
        const std::string base = path.substr(0, path.size() - 4);
        sim.push_back(base);
        if (!hex) {
            sim.push_back("b");
        }
        ToolRun update = RunTool("km7-sim", sim);
        EXPECT_EQ(update.status, c.status) << update.err;
    }
}

}  // namespace
}  // namespace km7::test
