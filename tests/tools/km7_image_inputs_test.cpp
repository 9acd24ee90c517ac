// km7-image's inputs: regular files only, and none read further than an image of the drive's
// flash can reach. A FIFO, a device, a directory and files far too large end at once with a
// message and a status of 1, without being read. Last, options as command-line tools take
// them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_image.hpp"
#include "tests/tools/km7_image_run.hpp"

namespace km7::test {
namespace {

namespace fs = std::filesystem;

// The commands that read an image or raw flash contents, with `in` as their input.
std::vector<std::vector<std::string>> Readers(const std::string& in) {
    return {
        {"info", in},
        {"convert", in, TempPath("out.KBN")},
        {"make", "--vendor", "KARVOLIN", "--product", "RW/DVD TRX-7310K", "--revision", "1.30",
         "--date", "2003/06/30", in, TempPath("out.HEX")},
    };
}

TEST(Km7ImageInputs, AFifoADeviceOrADirectoryIsRefusedAtOnce) {
    const std::string fifo = TempPath("pipe.HEX");
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = TempPath("folder.KBN");
    fs::remove_all(directory);
    fs::create_directory(directory);
    struct Input {
        std::string path;
        const char* what;
    };
    const Input inputs[] = {
        {fifo, "a FIFO"}, {"/dev/zero", "a device"}, {directory, "a directory"}};
    for (const Input& input : inputs) {
        for (const std::vector<std::string>& args : Readers(input.path)) {
            ToolRun run = RunImageTool(args);
            EXPECT_EQ(run.status, 1) << args[0] << " " << input.path << "\n" << run.err;
            EXPECT_NE(run.err.find(input.path + ": " + input.what + ", not a regular file"),
                      std::string::npos)
                << args[0] << "\n"
                << run.err;
        }
        // The update cannot open it either, and info's verdict says so.
        ToolRun info = RunImageTool({"info", input.path});
        EXPECT_NE(info.out.find("(exit status 252): cannot open: " + std::string(input.what) +
                                ", not a regular file"),
                  std::string::npos)
            << info.out;
    }
}

TEST(Km7ImageInputs, AnInputLargerThanTheFlashCanHoldIsJudgedByItsSizeAlone) {
    // Sparse: the size is there, the bytes are not, and reading them would take long.
    const std::string binary = TempPath("huge.KBN");
    WriteFileBytes(binary, "");
    fs::resize_file(binary, std::uintmax_t{2} << 30);  // 2 GiB
    ToolRun make = RunImageTool(Readers(binary)[2]);
    EXPECT_EQ(make.status, 1);
    EXPECT_NE(make.err.find("2147483648 bytes need 32768 windows of 64 KB"), std::string::npos)
        << make.err;
    ToolRun convert = RunImageTool(Readers(binary)[1]);
    EXPECT_EQ(convert.status, 1);
    EXPECT_NE(convert.err.find("more than 16 windows of 64 KB"), std::string::npos) << convert.err;
    EXPECT_NE(convert.err.find("(2147483648 bytes)"), std::string::npos) << convert.err;

    // Past 4 GiB, where a 32-bit count of characters would wrap.
    const std::string hex = TempPath("huge.HEX");
    WriteFileBytes(hex, "");
    fs::resize_file(hex, std::uintmax_t{5} << 30);  // 5 GiB
    ToolRun text = RunImageTool(Readers(hex)[1]);
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.err.find("5368709120 bytes of HEX text"), std::string::npos) << text.err;
    fs::remove(binary);
    fs::remove(hex);
}

TEST(Km7ImageInputs, AHexImageIsReadNoFurtherThanSixteenWindows) {
    // Seventeen windows of records: the reader stops once the sixteenth is passed.
    TestImage image(17, 9);
    image.PlaceIdentity(0x200, Identity{});
    const std::string path = TempPath("SEVENTEEN.HEX");
    image.WriteHex(path);
    ToolRun run = RunImageTool({"convert", path, TempPath("out.KBN")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("more than 16 windows of 64 KB"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the rest of the file is not read"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace km7::test

namespace km7::test {
namespace {

TEST(Km7ImageCommandLine, OptionsTakeTheirValueAfterAnEqualsSignAndComeInAnyOrder) {
    TestImage image(2, 4);
    const std::string base = WriteIdentifiedBinary(image, 0x200);
    ToolRun run = RunImageTool({"info", base + ".KBN", "--chip=10"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("with the chip of row 10"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace km7::test
