// The saved firmware's file: created new, never over a file of the same name in any letter
// case, written whole and flushed, and removed when it could not be finished.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files_cause.hpp"
#include "platform/output_file.hpp"
#include "tests/support/tool_run.hpp"

namespace km7 {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "km7-out-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& relative) const { return (dir_ / relative).string(); }

    fs::path dir_;
};

TEST_F(OutputFileTest, AFileIsCreatedWrittenWholeAndCommitted) {
    fs::create_directory(dir_ / "sub");
    // The program upper-cases the names it builds; directories match as input names do.
    KOUTFILE* file = kfcreate(Path("SUB/OLD.KBN").c_str());
    ASSERT_NE(file, nullptr);
    const std::string bytes(5000, '\x5A');
    EXPECT_TRUE(kfwriteall(file, bytes.data(), 3000));
    EXPECT_TRUE(kfwriteall(file, bytes.data() + 3000, 2000));
    EXPECT_TRUE(kfcommit(file));
    EXPECT_EQ(test::ReadFileBytes(Path("sub/OLD.KBN")), bytes);
}

TEST_F(OutputFileTest, NothingIsCreatedWhereTheNameIsTaken) {
    std::ofstream(Path("old.kbn")) << "first";
    fs::create_directory(dir_ / "DIR.KBN");
    for (const char* name :
         {"old.kbn", "OLD.KBN", "Old.Kbn", "DIR.KBN", "dir.kbn", "NODIR/OLD.KBN", ""}) {
        EXPECT_EQ(kfcreate(Path(name).c_str()), nullptr) << name;
    }
    EXPECT_EQ(test::ReadFileBytes(Path("old.kbn")), "first");
    EXPECT_FALSE(fs::exists(dir_ / "OLD.KBN"));
    EXPECT_FALSE(fs::exists(dir_ / "NODIR"));
}

TEST_F(OutputFileTest, NothingIsCreatedBesideTwoSpellingsOfTheName) {
    std::ofstream(Path("old.kbn")) << "one";
    std::ofstream(Path("Old.kbn")) << "two";
    EXPECT_EQ(kfcreate(Path("OLD.KBN").c_str()), nullptr);
    EXPECT_FALSE(fs::exists(dir_ / "OLD.KBN"));
}

// The name check and the creation keep their results, and note why for the line after the
// screen: the entry that takes the name as it is spelt, the missing folder as it was given.
TEST_F(OutputFileTest, ARefusedNameNotesItsCause) {
    std::ofstream(Path("old.kbn")) << "first";
    std::ofstream(Path("NOTES")) << "x";
    struct Case {
        std::string name;
        FileCause cause;
        std::string where;
    };
    const Case kCases[] = {
        {Path("OLD.KBN"), FileCause::kTaken, Path("old.kbn")},
        {Path("NODIR/OLD.KBN"), FileCause::kNoSuchFolder, Path("NODIR")},
        {Path("NOTES/OLD.KBN"), FileCause::kNotAFolder, Path("NOTES")},
    };
    for (const Case& c : kCases) {
        EXPECT_FALSE(kfnamefree(c.name.c_str())) << c.name;
        EXPECT_EQ(LastFileFailure().cause, c.cause) << c.name;
        EXPECT_EQ(LastFileFailure().where, c.where) << c.name;
        EXPECT_EQ(kfcreate(c.name.c_str()), nullptr) << c.name;
        EXPECT_EQ(LastFileFailure().cause, c.cause) << c.name;
    }
    EXPECT_TRUE(kfnamefree(Path("NEW.KBN").c_str()));
    EXPECT_EQ(LastFileFailure().cause, FileCause::kNone);
}

TEST_F(OutputFileTest, ADiscardedFileIsRemoved) {
    KOUTFILE* file = kfcreate(Path("OLD.KBN").c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(kfwriteall(file, "half", 4));
    kfdiscard(file);
    EXPECT_FALSE(fs::exists(dir_ / "OLD.KBN"));
}

TEST_F(OutputFileTest, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProcess) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    KOUTFILE* file = kfcreate(Path("OLD.KBN").c_str());
    ASSERT_NE(file, nullptr);
    const std::string bytes(4096, '\x11');
    const bool written = kfwriteall(file, bytes.data(), bytes.size());
    kfdiscard(file);
    setrlimit(RLIMIT_FSIZE, &before);

    EXPECT_FALSE(written);
    EXPECT_EQ(LastFileFailure().cause, FileCause::kSizeLimit);
    EXPECT_FALSE(fs::exists(dir_ / "OLD.KBN"));
    struct sigaction after {};
    sigaction(SIGXFSZ, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL) << "the signal's disposition comes back";
}

}  // namespace
}  // namespace km7
