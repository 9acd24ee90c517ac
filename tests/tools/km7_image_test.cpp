// km7-image as a process: images built by `make`, read back by `info`, converted, refused.
// Expected checksums and identity blocks are worked out here from the input bytes and the
// block's layout, never taken from the tool.
#include <gtest/gtest.h>

#include <dirent.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/hex4.hpp"
#include "tests/support/test_image.hpp"
#include "tests/tools/km7_image_run.hpp"

namespace km7::test {
namespace {

constexpr std::size_t kWindow = 65536;

// The identity block as make documents it: header, flags 00 00, the four fields blank-padded,
// blanks in the vendor-specific bytes 36-43 and 54-55.
std::string ExpectedBlock(const std::string& vendor, const std::string& product,
                          const std::string& revision, const std::string& date) {
    // The length is given because the literal holds zero bytes: without it the string would end
    // after 0x05 0x80. With the fields behind it the block comes to 8 + 8 + 16 + 4 + 8 + 10 + 2 =
    // 56 bytes, the vendor at 8, the product at 16, the revision at 32 and the date at 44.
    std::string block("\x05\x80\x00\x31\x5B\x00\x00\x00", 8);
    // The text must not be longer than its field: the subtraction is unsigned and would wrap to a
    // huge count of blanks.
    auto field = [](const std::string& text, std::size_t length) {
        return text + std::string(length - text.size(), ' ');
    };
    block += field(vendor, 8) + field(product, 16) + field(revision, 4) + std::string(8, ' ') +
             field(date, 10) + "  ";
    return block;
}

// Adds the bytes as values from 0 to 255. Without the cast a 0xFF byte would count as -1 where
// char is signed. The sum is not cut to 16 bits here; callers hand it to Hex4 for comparison with
// the four digits info prints.
unsigned Sum(const std::string& bytes) {
    unsigned sum = 0;
    for (char c : bytes) {
        sum += static_cast<unsigned char>(c);
    }
    return sum;
}

// Raw flash contents, at least 28 KB: a pattern with no erased stretch but 0x6000-0x6FFF.
std::string RawInput(std::size_t length) {
    // The erased stretch filled below ends at 0x7000, so the input has to reach at least that far.
    EXPECT_GE(length, 0x7000u);
    // Whole windows are built and then cut to length: 100,000 bytes give (100000 + 65535) / 65536
    // = 2 windows, of which the first 100,000 bytes are kept.
    TestImage pattern(static_cast<int>((length + kWindow - 1) / kWindow));
    std::string bytes(pattern.Bytes().begin(), pattern.Bytes().begin() + length);
    std::fill(bytes.begin() + 0x6000, bytes.begin() + 0x7000, '\xFF');
    return bytes;
}

// Returns the word behind the first place where key stands, up to a blank, a colon or a line end,
// or an empty string if key is not there. From "checksum: FF12 (the update" the key "checksum: "
// gives "FF12"; from "identity block at 0x0200: vendor" the key "identity block at " gives
// "0x0200".
std::string Field(const std::string& report, const std::string& key) {
    std::size_t at = report.find(key);
    if (at == std::string::npos) {
        return {};
    }
    at += key.size();
    return report.substr(at, report.find_first_of(" :\n", at) - at);
}

// Tests rely on this order: the command is first, so further options can be inserted at begin() +
// 1, and the output path is last, so args.back() can be changed. No --at is given, which leaves
// the place of the block to make.
std::vector<std::string> MakeArgs(const std::string& in, const std::string& out) {
    return {"make",       "--vendor", "KARVOLIN", "--product",  "RW/DVD TRX-7310K",
            "--revision", "1.30",     "--date",   "2003/06/30", in,
            out};
}

// Each of these values fills its field exactly (8, 16, 4 and 10 characters), so no padding blanks
// show between the quotes. It also describes a default Identity, as the tests that place one
// expect.
const char kIdentityLine[] =
    "vendor \"KARVOLIN\" product \"RW/DVD TRX-7310K\" revision \"1.30\" date \"2003/06/30\"";

// Takes 100,000 bytes, which end inside the second window, through make and info. That covers the
// choice of a place for the block, the 0xFF filler behind the input and the checksum over both
// windows.
TEST(Km7Image, InfoOnMadeHexImageReportsIdentityAndChecksum) {
    const std::string input = RawInput(100000);
    const std::string in = TempPath("in.bin");
    const std::string out = TempPath("FW.HEX");
    WriteFileBytes(in, input);

    ToolRun made = RunImageTool(MakeArgs(in, out));
    ASSERT_EQ(made.status, 0) << made.err;

    ToolRun info = RunImageTool({"info", out});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("HEX image, 2 windows"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(std::string("window 0 (flash 0x00000-0x0FFFF): ends with an "
                                        "end-of-window record; identity block at ")),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find(std::string("firmware after the update: ") + kIdentityLine),
              std::string::npos)
        << info.out;
    EXPECT_EQ(info.out.find("warning"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("verdict: the update takes the image, on a drive whose product is "
                            "\"RW/DVD TRX-7310K\", with a chip of 128 KB or more\n"),
              std::string::npos)
        << info.out;

    // The block sits in the erased stretch, in the first half of window 0.
    unsigned long at = std::stoul(Field(info.out, "identity block at "), nullptr, 16);
    // The last start at which all 56 bytes still lie in the stretch is 0x7000 - 56 = 0x6FC8.
    EXPECT_GE(at, 0x6000u);
    EXPECT_LE(at, 0x7000u - 56);

    // Two windows: the input, 0xFF behind it, and the block over 56 bytes 0xFF.
    const std::string block = ExpectedBlock("KARVOLIN", "RW/DVD TRX-7310K", "1.30", "2003/06/30");
    // The filler is 131072 - 100000 = 31072 bytes of 0xFF. It and the input are summed as if there
    // were no block; then the block's bytes are added and the 56 * 255 = 14280 they displaced is
    // taken off. This holds only because the block lies in the erased stretch, as checked just
    // above.
    unsigned sum = Sum(input) + 0xFF * (2 * kWindow - input.size()) + Sum(block) - 56 * 0xFF;
    EXPECT_EQ(Field(info.out, "checksum: "), Hex4(sum)) << info.out;
}

// info reads the image once, in the update's own check, and reports each window as the
// update searches it: a HEX image's last window is never searched, so its block stays unseen
// and window 0's identity is carried to the end; read as binary, every window is searched.
TEST(Km7Image, InfoReportsEachWindowAsTheUpdateSearchesIt) {
    TestImage image(3, 7);
    image.PlaceIdentity(0x0200, Identity{});
    Identity other;
    other.product = "OTHER MODEL 2.00";
    // This is 0x20300 in the image, but info counts from the start of the window and reports
    // 0x0300.
    image.PlaceIdentity(2 * kWindow + 0x0300, other);
    // One text serves both reports below, since the HEX and the binary file are written from the
    // same image and have the same checksum.
    char checksum[96];
    std::snprintf(
        checksum, sizeof checksum,
        "checksum: %04X (the update shows \">>> FIRMWARE CHECK SUM CODE [ %04X ] <<<\")\n",
        image.Checksum(), image.Checksum());
    const std::string first = std::string("identity block at 0x0200: ") + kIdentityLine;
    const std::string compares = "  the update compares product \"RW/DVD TRX-7310K\"\n";

    const std::string hex = TempPath("FW.HEX");
    image.WriteHex(hex);
    ToolRun hexInfo = RunImageTool({"info", hex});
    EXPECT_EQ(hexInfo.status, 0) << hexInfo.err;
    // The whole output is compared, so the order of the lines is fixed too, and an extra line
    // fails the test. Windows 1 and 2 repeat the product of window 0 because no block of their own
    // is found.
    EXPECT_EQ(hexInfo.out,
              hex + ": HEX image, 3 windows, flash 0x00000-0x2FFFF (192 KB)\n" +
                  "window 0 (flash 0x00000-0x0FFFF): ends with an end-of-window record; " + first +
                  "\n" + compares +
                  "window 1 (flash 0x10000-0x1FFFF): ends with an end-of-window record; no "
                  "identity block in its first 32 KB\n" +
                  compares +
                  "window 2 (flash 0x20000-0x2FFFF): ends with the end-of-file record; not "
                  "searched for an identity block\n" +
                  compares + "firmware after the update: " + kIdentityLine + "\n" + checksum +
                  "warning: window 2: identity header at 0x0300 lies in the last window of a HEX "
                  "image, which is never searched\n"
                  "verdict: the update takes the image, on a drive whose product is "
                  "\"RW/DVD TRX-7310K\", with a chip of 192 KB or more\n");

    const std::string binary = TempPath("FW.KBN");
    image.WriteBinary(binary);
    ToolRun binaryInfo = RunImageTool({"info", binary});
    // The same bytes now fail: window 2 is searched, its block replaces the carried identity, and
    // a drive that matched the product of window 0 cannot match this one as well.
    EXPECT_EQ(binaryInfo.status, 1) << binaryInfo.err;
    const std::string otherLine =
        "vendor \"KARVOLIN\" product \"OTHER MODEL 2.00\" revision \"1.30\" date \"2003/06/30\"";
    // Compared only up to the verdict, whose opening words are checked separately below.
    EXPECT_EQ(binaryInfo.out.substr(0, binaryInfo.out.find("verdict: ")),
              binary + ": binary image, 3 windows, flash 0x00000-0x2FFFF (192 KB)\n" +
                  "window 0 (flash 0x00000-0x0FFFF): " + first + "\n" + compares +
                  "window 1 (flash 0x10000-0x1FFFF): no identity block in its first 32 KB\n" +
                  compares + "window 2 (flash 0x20000-0x2FFFF): identity block at 0x0300: " +
                  otherLine + "\n" + "  the update compares product \"OTHER MODEL 2.00\"\n" +
                  "firmware after the update: " + otherLine + "\n" + checksum +
                  "warning: window 2 compares product \"OTHER MODEL 2.00\", window 0 compared "
                  "\"RW/DVD TRX-7310K\": no drive matches both, the update refuses the image at "
                  "window 2 (\"unsuitable F/W model\")\n");
    EXPECT_NE(binaryInfo.out.find("verdict: the update refuses the image with \"unsuitable F/W "
                                  "model\" (exit status 240)"),
              std::string::npos)
        << binaryInfo.out;
}

// The 70,000 bytes need two windows, and --windows 3 asks for one more, so the filler runs from
// inside window 1 to the end of window 2. The short field values show the padding, and --at puts
// the block over pattern bytes instead of the erased stretch.
TEST(Km7Image, MadeBinaryImageHoldsBlockAtGivenOffset) {
    const std::string input = RawInput(70000);
    const std::string in = TempPath("in.bin");
    const std::string out = TempPath("fw.kbn");
    WriteFileBytes(in, input);
    std::vector<std::string> args = {"make",       "--vendor",  "K",      "--product", "TRX",
                                     "--revision", "9",         "--date", "2024",      "--at",
                                     "0x100",      "--windows", "3",      in,          out};

    ToolRun made = RunImageTool(args);
    ASSERT_EQ(made.status, 0) << made.err;
    // Image data was there: make says it replaced it.
    EXPECT_NE(made.err.find("replaces 56 bytes"), std::string::npos) << made.err;

    // The filler is 196608 - 70000 = 126608 bytes. The block then replaces exactly as many bytes
    // as it has, so nothing behind it moves.
    std::string expected = input + std::string(3 * kWindow - input.size(), '\xFF');
    expected.replace(0x100, 56, ExpectedBlock("K", "TRX", "9", "2024"));
    EXPECT_EQ(ReadFileBytes(out), expected);

    // No drive the update accepts is a "TRX": the update would refuse the image.
    ToolRun info = RunImageTool({"info", out});
    ASSERT_EQ(info.status, 1) << info.err;
    EXPECT_NE(info.out.find("verdict: the update refuses the image with \"unsuitable F/W "
                            "model\" (exit status 240)"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("binary image, 3 windows"), std::string::npos) << info.out;
    // Info prints the fields with their padding: "K" is followed by seven blanks and "TRX" by
    // thirteen.
    EXPECT_NE(info.out.find("identity block at 0x0100: vendor \"K       \" product "
                            "\"TRX             \" revision \"9   \" date \"2024      \""),
              std::string::npos)
        << info.out;
    // The checksum covers the filler as well, including the third window, which holds nothing
    // else.
    EXPECT_EQ(Field(info.out, "checksum: "), Hex4(Sum(expected)));
}

// Goes from HEX to binary and back to HEX. The input is exactly two windows long, so there is no
// filler and each byte of the binary file has its counterpart in the input.
TEST(Km7Image, ConvertKeepsEveryWindowByte) {
    const std::string input = RawInput(2 * kWindow);
    const std::string in = TempPath("in.bin");
    const std::string hex = TempPath("FW.HEX");
    const std::string binary = TempPath("FW.KBN");
    const std::string again = TempPath("AGAIN.HEX");
    WriteFileBytes(in, input);
    ASSERT_EQ(RunImageTool(MakeArgs(in, hex)).status, 0);

    ToolRun toBinary = RunImageTool({"convert", hex, binary});
    ASSERT_EQ(toBinary.status, 0) << toBinary.err;
    std::string bytes = ReadFileBytes(binary);
    // Has to stop the test on failure, since the loop below indexes the input by positions in
    // bytes.
    ASSERT_EQ(bytes.size(), 2 * kWindow);
    // Only the block's 56 bytes differ from the input.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        differing += bytes[i] != input[i];
    }
    // An upper bound, because a block byte equal to the input byte it replaces would not count as
    // differing.
    EXPECT_LE(differing, 56u);

    ToolRun toHex = RunImageTool({"convert", binary, again});
    ASSERT_EQ(toHex.status, 0) << toHex.err;
    // Compares the text, not just the data: make and convert have to divide the same windows into
    // the same records.
    EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(hex));
}

TEST(Km7Image, OneWindowHexIsReportedAndNotMade) {
    const std::string image = TempPath("ONE.HEX");
    // The first record puts the single byte 0x11 at address 0; its checksum is 0x100 - (0x01 +
    // 0x11) = 0xEE. The second ends the file. The rest of the window counts as 0xFF, so the full
    // sum is 0xFEFF12, of which info shows the last four digits.
    WriteFileBytes(image, ":0100000011EE\r\n:00000001FF\r\n");
    ToolRun info = RunImageTool({"info", image});
    EXPECT_EQ(info.status, 1) << info.err;
    EXPECT_NE(info.out.find("warning: a HEX image of one window carries no identity"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("\"unsuitable F/W model\""), std::string::npos) << info.out;
    // 65 535 bytes 0xFF and one 0x11: 0xFF0000 - 0xFF + 0x11.
    EXPECT_EQ(Field(info.out, "checksum: "), "FF12");

    const std::string in = TempPath("in.bin");
    const std::string out = TempPath("NEW.HEX");
    // 40,000 bytes fit in one window. As HEX that window would also be the last one, where an
    // identity block is not searched for, so make refuses to write the image.
    WriteFileBytes(in, RawInput(40000));
    ToolRun made = RunImageTool(MakeArgs(in, out));
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(made.err.find("one window"), std::string::npos) << made.err;
    EXPECT_TRUE(ReadFileBytes(out).empty());
}

// Puts blocks in places the update searches and in places it does not, and expects a warning with
// the window and the offset for each one that matters. The two HEX cases have no block at all.
TEST(Km7Image, InfoWarnsWhereTheUpdateWouldRefuse) {
    std::string binary = RawInput(2 * kWindow);
    // Lies in the first 32 KB of window 0 and gives that window its product. The block at 0x9000
    // is past 0x8000 and does not count.
    binary.replace(0x1000, 56, ExpectedBlock("KARVOLIN", "RW/DVD TRX-7310K", "1.30", "2003"));
    binary.replace(0x9000, 56, ExpectedBlock("KARVOLIN", "SECOND HALF", "1.30", "2003"));
    binary.replace(kWindow + 0x0200, 56, ExpectedBlock("KARVOLIN", "OTHER MODEL", "2.00", "2004"));
    // 32740 is 0x7FE4. The block would end at 32796, which is 28 bytes past the first 32 KB; the
    // last start that fits is 32768 - 56 = 32712. Window 1 therefore keeps the product "OTHER
    // MODEL" from 0x0200.
    binary.replace(kWindow + 32740, 56, ExpectedBlock("KARVOLIN", "STRADDLING", "2.00", "2004"));
    struct Case {
        const char* name;
        std::string contents;
        std::vector<std::string> warnings;
    };
    // In the HEX texts the record ending in 55AA closes window 0 and the next one ends the file,
    // which makes two windows without any data. Only the name differs between NOID.HEX and
    // NAMED.TXT, so the warning about the name comes from the name alone.
    const std::vector<Case> cases = {
        {"MIXED.KBN",
         binary,
         {"warning: window 1 compares product \"OTHER MODEL     \", window 0 compared "
          "\"RW/DVD TRX-7310K\": no drive matches both",
          "warning: window 0: identity header at 0x9000 lies in the second 32 KB",
          "warning: window 1: identity header at 0x7FE4 starts too near the end of the first 32 "
          "KB"}},
        {"NOID.HEX",
         ":00000155AA\r\n:00000001FF\r\n",
         {"warning: no identity block the update can find in any window"}},
        {"NAMED.TXT",
         ":00000155AA\r\n:00000001FF\r\n",
         {"warning: the update opens a HEX image under a name ending in .HEX"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(c.name);
        WriteFileBytes(path, c.contents);
        // Each of them the update refuses: a model no drive has in some window.
        ToolRun info = RunImageTool({"info", path});
        EXPECT_EQ(info.status, 1) << info.err;
        EXPECT_NE(info.out.find("verdict: the update refuses the image with \"unsuitable F/W "
                                "model\" (exit status 240)"),
                  std::string::npos)
            << info.out;
        for (const std::string& warning : c.warnings) {
            EXPECT_NE(info.out.find(warning), std::string::npos) << warning << "\n" << info.out;
        }
    }
}

// These inputs cannot be read as images, so the message goes to standard error with the path, the
// byte offset and, for HEX text, the line and the window.
TEST(Km7Image, MalformedImagesNameFileAndPlace) {
    struct Case {
        const char* name;
        std::string contents;
        std::vector<std::string> options;
        std::string message;  // after the path
    };
    // Offsets count from 0 and include the line ends. In BAD.HEX the first line takes 13 + 2 bytes
    // and "note" 4 + 2, so the third line starts at 21; its colon and eight digits fill 21 to 29,
    // and the G is at 30. In TYPE.HEX and CUT.HEX the first line takes 11 + 2 bytes, so what
    // follows starts at 13, already in window 1.
    const std::vector<Case> cases = {
        {"BAD.HEX",
         ":0100000011EE\r\nnote\r\n:01000100G",
         {},
         ": record at offset 21 (line 3) in window 0: at offset 30 a character that is no hex "
         "digit"},
        {"SUM.HEX",
         ":0100000011EF\r\n:00000001FF\r\n",
         {},
         ": record at offset 0 (line 1) in window 0: a wrong checksum"},
        {"TYPE.HEX",
         ":00000155AA\r\n:020000040001F9\r\n",
         {},
         ": record at offset 13 (line 2) in window 1: a wrong checksum, a record type other"},
        {"CUT.HEX", ":00000155AA\r\n", {}, ": offset 13 (line 2) in window 1: the file ends"},
        {"HEX.KBN",
         ":00000001FF\r\n",
         {"--binary"},
         ": offset 0: a binary image must not start with ':'"},
        {"EMPTY.KBN", "", {}, ": the file is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(c.name);
        WriteFileBytes(path, c.contents);
        std::vector<std::string> args = {"info"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path);
        ToolRun run = RunImageTool(args);
        EXPECT_EQ(run.status, 1);
        // The message has to follow the path directly, which ties the place to the right file.
        EXPECT_NE(run.err.find(path + c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("the update ends with \""), std::string::npos) << run.err;
    }
}

// The names in `directory` that begin with `prefix`.
std::vector<std::string> DirectoryEntries(const std::string& directory, const std::string& prefix) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    // If the directory cannot be opened, the loop ends at once and the list is empty.
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        // Matching the beginning also catches a leftover file whose name is the destination's with
        // something added.
        if (std::string(entry->d_name).rfind(prefix, 0) == 0) {
            names.emplace_back(entry->d_name);
        }
    }
    if (dir) {
        closedir(dir);
    }
    // readdir promises no order, and the lists are compared as a whole.
    std::sort(names.begin(), names.end());
    return names;
}

// Runs make twice on the same unacceptable input, first over an existing file with --force, then
// to a new name without it. In both runs the folder must look as it did before.
TEST(Km7Image, RefusedImageLeavesDestinationAsItWas) {
    // A later identity block in window 0 would win over one placed before it.
    std::string input = RawInput(2 * kWindow);
    // With --at 0x100 the new block would come before this one at 0x2000 in the same window, so
    // the image would carry the wrong identity.
    input.replace(0x2000, 56, ExpectedBlock("OTHER", "OTHER PRODUCT", "0.01", "1999"));
    const std::string in = TempPath("in.bin");
    const std::string out = TempPath("KEEP.HEX");
    WriteFileBytes(in, input);
    WriteFileBytes(out, "old contents");
    const std::string directory = out.substr(0, out.rfind('/'));
    const std::string name = out.substr(out.rfind('/') + 1);
    // Taken after KEEP.HEX is written, so the list holds at least that name and the later
    // comparison also notices if the file goes missing.
    const auto before = DirectoryEntries(directory, name);

    // Even a forced replacement keeps the file when the new image is refused.
    std::vector<std::string> args = MakeArgs(in, out);
    // The options go right behind "make", which leaves the output path last for the second run.
    args.insert(args.begin() + 1, {"--at", "0x100", "--force"});
    ToolRun made = RunImageTool(args);
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(made.err.find("window 0 holds another identity block at 0x2000"), std::string::npos)
        << made.err;
    EXPECT_EQ(ReadFileBytes(out), "old contents");
    EXPECT_EQ(DirectoryEntries(directory, name), before);  // no temporary file left behind

    // A new name is taken before the image is written; refused, the image leaves none.
    const std::string fresh = TempPath("FRESH.HEX");
    args.back() = fresh;
    // The option is known to be there, since it was inserted above; erasing at end() would be
    // undefined.
    args.erase(std::find(args.begin(), args.end(), "--force"));
    ToolRun refused = RunImageTool(args);
    EXPECT_EQ(refused.status, 1) << refused.err;
    // Empty means neither FRESH.HEX itself nor a file whose name begins with it.
    EXPECT_EQ(DirectoryEntries(directory, fresh.substr(fresh.rfind('/') + 1)),
              std::vector<std::string>{});
}

// Tells the three exit statuses apart: 0 for help, 2 for a command line that is wrong in itself,
// and 1 for a correct one whose input cannot be opened.
TEST(Km7Image, CommandLines) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string inOut;  // expected in standard output, or in standard error
    };
    const std::string in = TempPath("in.bin");
    WriteFileBytes(in, RawInput(40000));
    // The values sit just past their limits: a product of 17 characters for a field of 16, and an
    // offset of 32713 where 32768 - 56 = 32712 is the last at which a block fits in the first 32
    // KB. The input is a usable file, so these cases fail on the arguments and not on reading it.
    const std::vector<Case> cases = {
        {{"--help"}, 0, "usage: km7-image COMMAND"},
        {{"info", "--help"}, 0, "usage: km7-image info"},
        {{"make", "--help"}, 0, "usage: km7-image make"},
        {{"convert", "--help"}, 0, "usage: km7-image convert"},
        {{}, 2, "usage: km7-image COMMAND"},
        {{"flash", in}, 2, "unknown command \"flash\""},
        {{"info", "--verbose", in}, 2, "unrecognized or ambiguous option '--verbose'"},
        {{"info", in, "--chip"}, 2, "option '--chip' requires an argument"},
        {{"info", "--hex=yes", in}, 2, "option '--hex' doesn't allow an argument"},
        {{"info", "--hex", "--hex", in}, 2, "--hex given twice"},
        {{"info", "--hex", "--binary", in}, 2, "exclude each other"},
        {{"make", "--vendor", "K", "--product", "12345678901234567", "--revision", "1", "--date",
          "D", in, TempPath("x.kbn")},
         2,
         "--product takes 1 to 16 characters, not 17"},
        {{"make", "--vendor", "K\t", "--product", "P", "--revision", "1", "--date", "D", in,
          TempPath("x.kbn")},
         2,
         "only printable ASCII"},
        {{"make", "--product", "P", "--revision", "1", "--date", "D", in, TempPath("x.kbn")},
         2,
         "--vendor is required"},
        {{"make", "--vendor", "K", "--product", "P", "--revision", "1", "--date", "D", in,
          TempPath("x.bin")},
         2,
         "must end in .HEX (HEX image) or .KBN"},
        {{"make", "--vendor", "K", "--product", "P", "--revision", "1", "--date", "D", "--at",
          "32713", in, TempPath("x.kbn")},
         2,
         "--at: \"32713\" is not a number from 0 to 32712"},
        {{"info", TempPath("missing.kbn")}, 1, "cannot open: no such file"},
    };
    for (const Case& c : cases) {
        // The case without arguments needs its own label, as an empty vector has no first or last
        // element.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0] + " " + c.args.back());
        ToolRun run = RunImageTool(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // Help that was asked for is expected on standard output; usage and errors of a failed run
        // are expected on standard error.
        const std::string& text = c.status == 0 ? run.out : run.err;
        EXPECT_NE(text.find(c.inOut), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace km7::test
