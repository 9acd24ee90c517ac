// Files as the program reads them: DOS text mode, binary mode, names matched without case,
// and a short read at the end told from a read error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/files_cause.hpp"

namespace km7 {
namespace {

namespace fs = std::filesystem;

// Writes real files into a temporary folder of the test's own, opens them with kfopen and compares
// the bytes, the end and error flags and the position with what was written. An open that fails
// returns null and leaves its reason in LastFileFailure and, for a name with several matches, the
// candidates in AmbiguousMatches; both describe the latest open, so they are read before the next.
// The count of open files must be back at its starting value when a test ends, so each opened file
// has to be closed.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "km7-files-XXXXXX").string();
        // mkdtemp replaces the six X in the string itself, so pattern holds the real path only
        // after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        openAtStart_ = OpenFileCount();
    }
    void TearDown() override {
        // An injected error that no open has used up would otherwise hit the next test's file.
        FileInjectReadError(-1);
        EXPECT_EQ(OpenFileCount(), openAtStart_);
        fs::remove_all(dir_);
    }

    std::string Make(const std::string& relative, const std::string& bytes) {
        fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the test opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // Every byte kfgetc gives until kEof.
    static std::string ReadAll(KFILE* file) {
        std::string bytes;
        // ch is an int, compared before the cast, so byte 0xFF stays distinct from kEof.
        for (int ch = kfgetc(file); ch != kEof; ch = kfgetc(file)) {
            bytes.push_back(static_cast<char>(ch));
        }
        return bytes;
    }

    fs::path dir_;
    int openAtStart_ = 0;
};

TEST_F(FilesTest, TextModeTurnsCrLfIntoLfKeepsALoneCrAndStopsAtByte26) {
    struct Case {
        std::string bytes, text;
    };
    for (const Case& c : {
             Case{":10\r\n:00\r\n", ":10\n:00\n"},
             Case{"A\rB\r\r\nC", "A\rB\r\nC"},
             Case{"end\r", "end\r"},
             Case{"x\r\x1A\r\n", "x\r"},
             Case{":00\r\n\x1A:01\r\n", ":00\n"},
             Case{"\x1A", ""},
         }) {
        std::string path = Make("T.HEX", c.bytes);
        KFILE* file = kfopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadAll(file), c.text) << testing::PrintToString(c.bytes);
        EXPECT_EQ(kfgetc(file), kEof);  // byte 26 ends the file for good
        EXPECT_TRUE(kfeof(file));
        EXPECT_FALSE(kferror(file));
        kfclose(file);
    }
}

TEST_F(FilesTest, TextModeBlockReadCountsTheBytesAfterTranslation) {
    // The literal is split because a hex escape takes in all hex digits that follow: the e and f
    // would become part of it.
    std::string path = Make("T.HEX",
                            "ab\r\ncd\x1A"
                            "ef");
    KFILE* file = kfopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char buffer[16] = {};
    // Nine raw bytes give five: CR LF counts as one, and byte 26 and the two letters after it
    // don't count.
    EXPECT_EQ(kfread(buffer, sizeof buffer, file), 5u);
    EXPECT_EQ(std::string(buffer, 5), "ab\ncd");
    EXPECT_TRUE(kfeof(file));
    kfclose(file);
}

TEST_F(FilesTest, BinaryModeReadsEveryByteAsItIs) {
    // The length is given because the zero byte would end the string early.
    std::string bytes("\r\n\x1A\0\xFF\r", 6);
    std::string path = Make("FW.KBN", bytes);
    KFILE* file = kfopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), bytes);
    EXPECT_TRUE(kfeof(file));
    kfclose(file);
}

TEST_F(FilesTest, SeekAndTellCountRawBytesAndASeekClearsTheEnd) {
    std::string path = Make("FW.KBN", "0123456789");
    KFILE* file = kfopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(kfseek(file, 0, kSeekEnd), 0);
    EXPECT_EQ(kftell(file), 10);
    EXPECT_EQ(kfgetc(file), kEof);
    EXPECT_TRUE(kfeof(file));
    EXPECT_EQ(kfseek(file, 4, kSeekSet), 0);
    EXPECT_FALSE(kfeof(file));
    EXPECT_EQ(kfgetc(file), '4');
    EXPECT_EQ(kftell(file), 5);
    kfclose(file);
}

TEST_F(FilesTest, TheFlagsTellAShortReadAtTheEndFromAReadError) {
    std::string path = Make("FW.KBN", "0123456789");
    struct Case {
        const char* mode;
        long errorAt;  // -1: no read error
        std::size_t asked, read;
        bool atEnd, failed;
    };
    // Ten bytes asked of ten leave the end flag clear; it takes a read past the last byte, as with
    // twelve, to set it. An error at offset 4 lets bytes 0 to 3 through and sets only the error
    // flag.
    for (Case c : {Case{"rb", -1, 10, 10, false, false}, Case{"rb", -1, 12, 10, true, false},
                   Case{"rb", 4, 10, 4, false, true}, Case{"r", -1, 12, 10, true, false},
                   Case{"r", 4, 10, 4, false, true}}) {
        FileInjectReadError(c.errorAt);
        KFILE* file = kfopen(path.c_str(), c.mode);
        ASSERT_NE(file, nullptr);
        char buffer[16];
        EXPECT_EQ(kfread(buffer, c.asked, file), c.read) << c.mode << " " << c.errorAt;
        EXPECT_EQ(kfeof(file) != 0, c.atEnd) << c.mode << " " << c.errorAt;
        EXPECT_EQ(kferror(file) != 0, c.failed) << c.mode << " " << c.errorAt;
        kfclose(file);
    }
}

TEST_F(FilesTest, AnInjectedReadErrorHitsOnlyTheNextFileOpened) {
    std::string path = Make("FW.KBN", "0123456789");
    FileInjectReadError(4);
    // This open uses up the error although nothing is read.
    kfclose(kfopen(path.c_str(), "rb"));
    KFILE* file = kfopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char buffer[10];
    EXPECT_EQ(kfread(buffer, 10, file), 10u);
    EXPECT_FALSE(kferror(file));
    kfclose(file);
}

TEST_F(FilesTest, AnInjectedReadErrorOnTheLfOfALineEndIsNotReadPast) {
    std::string path = Make("T.HEX", "A\r\nB");
    // Offset 2 is the LF. The CR at 1 can be judged only by looking at the next byte; when that
    // look fails, the CR is delivered as it is, the error stays set and B isn't reached.
    FileInjectReadError(2);
    KFILE* file = kfopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), "A\r");
    EXPECT_TRUE(kferror(file));
    EXPECT_FALSE(kfeof(file));
    kfclose(file);
}

TEST_F(FilesTest, NamesAreMatchedWithoutCaseComponentByComponent) {
    std::string exact = Make("Images/Fw_v2.hex", ":00000001FF\r\n");
    for (std::string name : {"Images/Fw_v2.hex", "IMAGES/FW_V2.HEX", "images/fw_v2.HEX"}) {
        std::string full = (dir_ / name).string();
        EXPECT_EQ(ResolveFileName(full), exact) << name;
        KFILE* file = kfopen(full.c_str(), "r");
        ASSERT_NE(file, nullptr) << name;
        kfclose(file);
    }
    // The folder matches but the file doesn't; in the next line the folder is missing already.
    // Both give an empty name.
    EXPECT_EQ(ResolveFileName((dir_ / "IMAGES/FW_V3.HEX").string()), "");
    EXPECT_EQ(ResolveFileName((dir_ / "OTHER/FW_V2.HEX").string()), "");
}

TEST_F(FilesTest, OnlyRegularFilesOpenAndOnlyForReading) {
    // Making the inner file creates DIR.HEX as a folder.
    std::string path = Make("DIR.HEX/inner", "x");
    std::string directory = (dir_ / "dir.hex").string();
    EXPECT_EQ(kfopen(directory.c_str(), "r"), nullptr);
    EXPECT_EQ(kfopen((dir_ / "MISSING.HEX").string().c_str(), "r"), nullptr);
    // The path names a file that exists, so the mode alone is the reason for the refusal.
    for (const char* mode : {"w", "r+", "a", "rt", ""}) {
        EXPECT_EQ(kfopen(path.c_str(), mode), nullptr) << mode;
    }
    EXPECT_EQ(OpenFileCount(), openAtStart_);
}

// To the program, which upper-cases its names, two entries equal but for case are one name:
// neither is taken, not even the one spelt exactly, and both are named.
TEST_F(FilesTest, ANameThatMatchesTwoEntriesIgnoringCaseIsRefused) {
    const std::string upper = Make("FW.KBN", "new");
    // Needs a file system that tells upper from lower case; elsewhere this would overwrite the
    // first file.
    const std::string lower = Make("fw.kbn", "old");
    for (const char* name : {"FW.KBN", "fw.kbn", "Fw.Kbn"}) {
        const std::string full = (dir_ / name).string();
        EXPECT_EQ(kfopen(full.c_str(), "rb"), nullptr) << name;
        EXPECT_EQ(AmbiguousMatches(), (std::vector<std::string>{upper, lower})) << name;
        EXPECT_EQ(ResolveFileName(full), "") << name;
    }
    // A directory on the way counts the same.
    const std::string inner = Make("Images/A.HEX", "x");
    // Now Images and IMAGES both match the folder part, so the open is refused though only one of
    // them holds A.HEX.
    Make("IMAGES/B.HEX", "y");
    EXPECT_EQ(kfopen((dir_ / "images/A.HEX").string().c_str(), "r"), nullptr);
    EXPECT_EQ(AmbiguousMatches().size(), 2u);
    // A name that resolves leaves no candidates behind.
    const std::string single = Make("ONE.HEX", "z");
    KFILE* file = kfopen((dir_ / "one.hex").string().c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(AmbiguousMatches().empty());
    kfclose(file);
    EXPECT_EQ(OpenFileCount(), openAtStart_);
}

// Opened without blocking and judged by the descriptor: a FIFO without a writer would block an
// ordinary open for ever; it, a device and a directory give an empty result at once.
TEST_F(FilesTest, AFifoOrADeviceIsRefusedWithoutWaiting) {
    const std::string fifo = (dir_ / "FIFO.KBN").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(kfopen(fifo.c_str(), "rb"), nullptr);
    EXPECT_EQ(kfopen("/dev/null", "rb"), nullptr);
    EXPECT_EQ(kfopen(dir_.string().c_str(), "rb"), nullptr);
    EXPECT_EQ(OpenFileCount(), openAtStart_);
}

// A refused open keeps its result, and notes why for the line after the screen; the folder
// concerned is named, the file itself is not.
TEST_F(FilesTest, ARefusedOpenNotesItsCause) {
    Make("NOTES", "x");
    Make("DIR.HEX/inner", "x");
    Make("TWIN.HEX", "1");
    Make("twin.hex", "2");
    ASSERT_EQ(mkfifo((dir_ / "PIPE.HEX").c_str(), 0600), 0);
    struct Case {
        std::string name;  // below the test's folder
        FileCause cause;
        std::string where;  // below the test's folder; empty for the file itself
    };
    const Case kCases[] = {
        {"MISSING.HEX", FileCause::kNoSuchFile, ""},
        {"NOWHERE/FW.HEX", FileCause::kNoSuchFolder, "NOWHERE"},
        {"NOTES/FW.HEX", FileCause::kNotAFolder, "NOTES"},
        {"dir.hex", FileCause::kFolder, ""},
        {"pipe.hex", FileCause::kFifo, ""},
        {"Twin.Hex", FileCause::kAmbiguous, "Twin.Hex"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(kfopen((dir_ / c.name).string().c_str(), "rb"), nullptr) << c.name;
        EXPECT_EQ(LastFileFailure().cause, c.cause) << c.name;
        // The place is compared as a full path: Twin.Hex comes back as it was asked for, not in
        // either spelling on the disk.
        EXPECT_EQ(LastFileFailure().where, c.where.empty() ? "" : (dir_ / c.where).string())
            << c.name;
    }
    EXPECT_EQ(kfopen("/dev/null", "rb"), nullptr);
    EXPECT_EQ(LastFileFailure().cause, FileCause::kDevice);
    // The name matches NOTES, and the success must clear the kDevice left by the open before.
    KFILE* file = kfopen((dir_ / "notes").string().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(LastFileFailure().cause, FileCause::kNone) << "an open that works leaves none";
    kfclose(file);
}

TEST_F(FilesTest, OpenFilesAreCounted) {
    std::string path = Make("FW.KBN", "x");
    KFILE* first = kfopen(path.c_str(), "rb");
    // Two opens of one path count as two.
    KFILE* second = kfopen(path.c_str(), "r");
    EXPECT_EQ(OpenFileCount(), openAtStart_ + 2);
    EXPECT_EQ(kfclose(first), 0);
    EXPECT_EQ(kfclose(second), 0);
    EXPECT_EQ(OpenFileCount(), openAtStart_);
}

}  // namespace
}  // namespace km7
