// The saved firmware's file: created new, never over a file of the same name in any letter
// case, written whole and flushed, and removed when it could not be finished.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/files_cause.hpp"
#include "platform/output_file.hpp"
#include "platform/rename_no_replace.hpp"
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
    // The names in the folder, sorted; symbolic links as links.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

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
    EXPECT_EQ(kfcommit(file), KCommit::kDone);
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
    EXPECT_TRUE(Entries().empty());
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

namespace km7 {
namespace {

// Until it is committed the save is a hidden file of its own name beside the save's name,
// and the save's name does not exist: a run cut short here leaves nothing under it.
TEST_F(OutputFileTest, TheSaveHasItsNameOnlyWhenItIsWhole) {
    KOUTFILE* file = kfcreate(Path("OLD.KBN").c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(kfwriteall(file, "whole", 5));
    const std::vector<std::string> meanwhile = Entries();
    ASSERT_EQ(meanwhile.size(), 1u);
    EXPECT_EQ(meanwhile[0].rfind(".OLD.KBN.km7-", 0), 0u) << meanwhile[0];
    EXPECT_EQ(meanwhile[0].size(), std::string(".OLD.KBN.km7-").size() + 6) << meanwhile[0];
    EXPECT_EQ(test::ReadFileBytes(Path(meanwhile[0])), "whole");
    EXPECT_TRUE(kfunfinished(Path("OLD.KBN").c_str()) ==
                std::vector<std::string>{Path(meanwhile[0])});

    EXPECT_EQ(kfcommit(file), KCommit::kDone);
    EXPECT_EQ(Entries(), std::vector<std::string>{"OLD.KBN"});
    EXPECT_EQ(test::ReadFileBytes(Path("OLD.KBN")), "whole");
}

// A file that takes the name while the chip is read, in any spelling, or a link planted under
// it, stays as it was; the save is refused as its creation would have been, and removed.
TEST_F(OutputFileTest, ANameTakenWhileTheFileIsWrittenIsNotReplaced) {
    struct Case {
        const char* what;
        const char* planted;  // the entry that appears after the creation
        bool link;            // a symbolic link to the other file, else a file of its own
    };
    const Case kCases[] = {
        {"the name itself", "OLD.KBN", false},
        {"the name in other case", "old.kbn", false},
        {"a link under the name", "OLD.KBN", true},
    };
    for (const Case& c : kCases) {
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        test::WriteFileBytes(Path("OTHER"), "another file");
        KOUTFILE* file = kfcreate(Path("OLD.KBN").c_str());
        ASSERT_NE(file, nullptr) << c.what;
        EXPECT_TRUE(kfwriteall(file, "the chip", 8)) << c.what;
        if (c.link) {
            fs::create_symlink(Path("OTHER"), Path(c.planted));
        } else {
            test::WriteFileBytes(Path(c.planted), "came meanwhile");
        }

        EXPECT_EQ(kfcommit(file), KCommit::kNameRefused) << c.what;
        EXPECT_EQ(LastFileFailure().cause, FileCause::kTaken) << c.what;
        std::vector<std::string> expected{c.planted, "OTHER"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Entries(), expected) << c.what;
        EXPECT_EQ(test::ReadFileBytes(Path("OTHER")), "another file") << c.what;
        EXPECT_EQ(fs::is_symlink(Path(c.planted)), c.link) << c.what;
        if (!c.link) {
            EXPECT_EQ(test::ReadFileBytes(Path(c.planted)), "came meanwhile") << c.what;
        }
    }
}

// Where others may write the folder, a link planted at the name the save is written under
// must not lead the save into another file: the save takes another name and the file linked
// to is unchanged.
TEST_F(OutputFileTest, ALinkAtTheUnfinishedNameIsNotWrittenThrough) {
    test::WriteFileBytes(Path("VICTIM"), "not to be touched");
    const std::string planted = ".OLD.KBN.km7-AAAAAA";
    fs::create_symlink(Path("VICTIM"), Path(planted));
    SaveSuffixForTest("AAAAAA");

    KOUTFILE* file = kfcreate(Path("OLD.KBN").c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(kfwriteall(file, "the chip", 8));
    EXPECT_EQ(kfcommit(file), KCommit::kDone);

    EXPECT_EQ(test::ReadFileBytes(Path("VICTIM")), "not to be touched");
    EXPECT_TRUE(fs::is_symlink(Path(planted)));
    EXPECT_EQ(fs::read_symlink(Path(planted)), Path("VICTIM"));
    EXPECT_EQ(test::ReadFileBytes(Path("OLD.KBN")), "the chip");
    EXPECT_FALSE(fs::is_symlink(Path("OLD.KBN")));
    EXPECT_EQ(Entries(), (std::vector<std::string>{planted, "OLD.KBN", "VICTIM"}));
}

// Only names of the unfinished form are taken for leftovers, sorted, with the folder as it is
// spelt on the disk; a name without a folder gets none.
TEST_F(OutputFileTest, LeftoversAreNamedWithTheirFolder) {
    fs::create_directory(dir_ / "Saves");
    for (const char* name :
         {".OLD.KBN.km7-Zz0a9B", ".A.KBN.km7-abcdef", "OLD.KBN.km7-abcdef", ".OLD.KBN.km7-abcde",
          ".OLD.KBN.km7-abc!ef", ".OLD.KBN.km7-abcdefg", ".km7-abcdef", "OLD.KBN"}) {
        test::WriteFileBytes(Path(std::string("Saves/") + name), "x");
    }
    const std::string folder = Path("Saves");
    EXPECT_EQ(
        kfunfinished(Path("SAVES/NEW.KBN").c_str()),
        (std::vector<std::string>{folder + "/.A.KBN.km7-abcdef", folder + "/.OLD.KBN.km7-Zz0a9B"}));
    EXPECT_TRUE(kfunfinished(Path("NOSUCH/NEW.KBN").c_str()).empty());

    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    EXPECT_EQ(kfunfinished("NEW.KBN"),
              (std::vector<std::string>{".A.KBN.km7-abcdef", ".OLD.KBN.km7-Zz0a9B"}));
    fs::current_path(previous);
}

// The rename and its fallback on a file system that cannot rename on condition: each gives a
// free name and refuses a taken one, a link there included, leaving both entries as they were.
TEST_F(OutputFileTest, TheRenameNeverReplacesAnEntry) {
    using Rename = int (*)(int, const char*, const char*);
    const std::pair<const char*, Rename> kRenames[] = {{"rename", RenameNoReplace},
                                                       {"link, unlink", LinkThenUnlink}};
    for (const auto& [what, rename] : kRenames) {
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const int dirFd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(dirFd, 0);
        test::WriteFileBytes(Path("NEW"), "new");
        test::WriteFileBytes(Path("TAKEN"), "taken");
        fs::create_symlink(Path("ELSEWHERE"), Path("LINK"));

        EXPECT_EQ(rename(dirFd, "NEW", "TAKEN"), -1) << what;
        EXPECT_EQ(errno, EEXIST) << what;
        EXPECT_EQ(rename(dirFd, "NEW", "LINK"), -1) << what;
        EXPECT_EQ(errno, EEXIST) << what;
        EXPECT_EQ(test::ReadFileBytes(Path("TAKEN")), "taken") << what;
        EXPECT_FALSE(fs::exists(Path("ELSEWHERE"))) << what;
        EXPECT_EQ(test::ReadFileBytes(Path("NEW")), "new") << what;

        EXPECT_EQ(rename(dirFd, "NEW", "FREE"), 0) << what;
        EXPECT_EQ(Entries(), (std::vector<std::string>{"FREE", "LINK", "TAKEN"})) << what;
        EXPECT_EQ(test::ReadFileBytes(Path("FREE")), "new") << what;
        close(dirFd);
    }
}

}  // namespace
}  // namespace km7
