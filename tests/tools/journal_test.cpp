// The journal KM7.LOG, run as km7-sim processes in a folder of their own: the lines of an
// update and of a save, step by step; an update whose journal has no end, named by the next
// run before its first port cycle with the way on; and a KM7.LOG that is not the program's own
// regular file, which is never written through.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fresh_directory.hpp"
#include "tests/support/hex4.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

constexpr char kProduct[] = "RW/DVD TRX-7310K";  // the simulator's default drive

// A two-window image for the default drive as FW.KBN; its checksum.
std::string WriteImage() {
    TestImage image(2, 3);
    image.PlaceIdentity(0x200, Identity{});
    image.WriteBinary("FW.KBN");
    return Hex4(image.Checksum());
}

// The line with its start's date replaced by DATE, once the date has its form:
// YYYY-MM-DDTHH:MM:SSZ, in digits where the form has them.
std::string MaskedDate(const std::string& line) {
    constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:ddZ";
    const std::size_t at = line.find(" date=");
    if (at == std::string::npos) {
        return line;
    }
    const std::size_t from = at + 6;
    const std::string date = line.substr(from, kForm.size());
    bool formed = date.size() == kForm.size() && line.size() > from + kForm.size() &&
                  line[from + kForm.size()] == ' ';
    for (std::size_t i = 0; formed && i < kForm.size(); ++i) {
        formed = kForm[i] == 'd' ? std::isdigit(static_cast<unsigned char>(date[i])) != 0
                                 : date[i] == kForm[i];
    }
    return formed ? line.substr(0, from) + "DATE" + line.substr(from + kForm.size()) : line;
}

// The journal's lines with each start's date replaced by DATE, after checking its form.
std::vector<std::string> JournalLines(const std::string& path = "KM7.LOG") {
    std::vector<std::string> lines = SplitLines(ReadFileBytes(path));
    for (std::string& line : lines) {
        line = MaskedDate(line);
    }
    return lines;
}

std::string UpdateLine(const std::string& sum, const std::string& backup) {
    return "update date=DATE image=FW.KBN checksum=" + sum +
           " windows=2 address=0x00000 position=1 product=\"" + kProduct +
           "\" chip=10 backup=" + backup;
}

const std::vector<std::string> kTwoWindows = {"erased window=1", "written window=1",
                                              "erased window=2", "written window=2",
                                              "read-back",       "verified"};

TEST(Journal, AnUpdateWritesEachStepAndItsEnd) {
    FreshDirectory directory("journal-update");
    const std::string sum = WriteImage();
    const TestImage old(8, 77);
    WriteFileBytes("old.bin", std::string(old.Bytes().begin(), old.Bytes().end()));

    const ToolRun run = RunTool("km7-sim", {"--flash-in", "old.bin", "--backup", "old", "fw", "b"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected = {
        UpdateLine(sum, "OLD.KBN"),
        "saved file=OLD.KBN bytes=524288 checksum=" + Hex4(old.Checksum())};
    expected.insert(expected.end(), kTwoWindows.begin(), kTwoWindows.end());
    expected.push_back("end status=0");
    EXPECT_EQ(JournalLines(), expected);
}

// Window 2's fifth sector fails eleven times: the restart is in the journal, and the whole
// image again after it.
TEST(Journal, ARestartAndAFailureAreSteps) {
    FreshDirectory directory("journal-restart");
    const std::string sum = WriteImage();
    ASSERT_EQ(RunTool("km7-sim", {"--fault", "erase-fail=11@20", "fw", "b"}).status, 0);
    std::vector<std::string> expected = {UpdateLine(sum, "none"), "erased window=1",
                                         "written window=1", "erase-failed window=2",
                                         "restart number=1"};
    expected.insert(expected.end(), kTwoWindows.begin(), kTwoWindows.end());
    expected.push_back("end status=0");
    EXPECT_EQ(JournalLines(), expected);

    // Ten restarts and the eleventh failure: the end says the status.
    std::filesystem::remove("KM7.LOG");
    ASSERT_EQ(RunTool("km7-sim", {"--fault", "erase-fail=200", "fw", "b"}).status, 246);
    expected = {UpdateLine(sum, "none")};
    for (int restart = 1; restart <= 10; ++restart) {
        expected.push_back("erase-failed window=1");
        expected.push_back("restart number=" + std::to_string(restart));
    }
    expected.push_back("erase-failed window=1");
    expected.push_back("end status=246");
    EXPECT_EQ(JournalLines(), expected);
}

TEST(Journal, ASaveIsJournalledInItsFolder) {
    FreshDirectory directory("journal-read");
    std::filesystem::create_directory("saves");
    const TestImage old(8, 41);
    WriteFileBytes("old.bin", std::string(old.Bytes().begin(), old.Bytes().end()));
    ASSERT_EQ(RunTool("km7-sim", {"--flash-in", "old.bin", "--read", "saves/old"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists("KM7.LOG"));
    const std::vector<std::string> expected = {
        "read date=DATE save=SAVES/OLD.KBN position=1 product=\"" + std::string(kProduct) +
            "\" chip=10",
        "saved file=SAVES/OLD.KBN bytes=524288 checksum=" + Hex4(old.Checksum()), "end status=0"};
    EXPECT_EQ(JournalLines("saves/KM7.LOG"), expected);
}

// The journal of an update cut off after its first window, as a power cut leaves it.
TEST(Journal, AnUnfinishedUpdateIsNamedBeforeTheDriveIsTouched) {
    FreshDirectory directory("journal-unfinished");
    const std::string sum = WriteImage();
    ASSERT_EQ(RunTool("km7-sim", {"--backup", "old", "fw", "b"}).status, 0);
    std::vector<std::string> lines = SplitLines(ReadFileBytes("KM7.LOG"));
    ASSERT_GE(lines.size(), 4u);
    const std::string started = lines[0].substr(lines[0].find("date=") + 5, 20);
    lines.resize(4);  // the start, the save, window 1 erased and written
    std::string cut;
    for (const std::string& line : lines) {
        cut += line + "\n";
    }
    cut += "erased wi";  // the line being written when the power went
    WriteFileBytes("KM7.LOG", cut);

    // Said before the drive is touched: also by a run that never touches it.
    const ToolRun refused = RunTool("km7-sim", {"--report", "report.txt", "other", "b"});
    EXPECT_EQ(refused.status, 252);
    EXPECT_EQ(refused.err.find("km7: the journal KM7.LOG shows an update that did not finish: "
                               "FW.KBN"),
              0u)
        << refused.err;
    EXPECT_NE(ReadFileBytes("report.txt").find("\nport_cycles=0\n"), std::string::npos);

    const ToolRun run = RunTool("km7-sim", {"fw", "b"});
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> err = SplitLines(run.err);
    ASSERT_GE(err.size(), 3u) << run.err;
    EXPECT_EQ(err[0],
              "km7: the journal KM7.LOG shows an update that did not finish: FW.KBN "
              "(checksum " +
                  sum + ", 2 windows) at position 1, drive " + kProduct +
                  ", chip row 10, started " + started + ".");
    EXPECT_EQ(err[1],
              "km7: the last step it recorded: window 1 of 2 erased and written; nothing "
              "after it is known.");
    EXPECT_EQ(err[2],
              "km7: the chip may hold part of a firmware: run the update again with the "
              "same image and position, km7 FW 1 B, or write back the saved firmware "
              "OLD.KBN, km7 OLD 1 B.");

    // Its own start stands on a line of its own, after the one cut short.
    const std::vector<std::string> after = SplitLines(ReadFileBytes("KM7.LOG"));
    ASSERT_GE(after.size(), 6u);
    EXPECT_EQ(after[4], "erased wi");
    EXPECT_EQ(after[5].rfind("update date=", 0), 0u) << after[5];

    // That run finished: the next one has nothing to say about the journal.
    const ToolRun next = RunTool("km7-sim", {"fw", "b"});
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.err.find("did not finish"), std::string::npos) << next.err;
}

// What stands at KM7.LOG is not written, and the update goes on without a journal.
void ExpectNoJournal(const std::string& warning) {
    const ToolRun run = RunTool("km7-sim", {"fw", "b"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("km7: warning: no journal is kept this run: KM7.LOG " + warning + "."),
              std::string::npos)
        << run.err;
}

TEST(Journal, ALinkAtItsNameIsNotFollowed) {
    FreshDirectory directory("journal-link");
    WriteImage();
    const std::string kept = "another file's own contents\n";
    WriteFileBytes("target.txt", kept);
    ASSERT_EQ(symlink("target.txt", "KM7.LOG"), 0);
    ExpectNoJournal("is a symbolic link");
    EXPECT_EQ(ReadFileBytes("target.txt"), kept);

    // A link to nothing yet: no file is made where it points.
    std::filesystem::remove("KM7.LOG");
    ASSERT_EQ(symlink("made.txt", "KM7.LOG"), 0);
    ExpectNoJournal("is a symbolic link");
    EXPECT_FALSE(std::filesystem::exists("made.txt"));
}

TEST(Journal, AFifoAtItsNameIsNotWaitedOn) {
    FreshDirectory directory("journal-fifo");
    WriteImage();
    ASSERT_EQ(mkfifo("KM7.LOG", 0644), 0);
    ExpectNoJournal("is not a regular file");
}

TEST(Journal, AJournalOfAnotherUserIsNotUsed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    FreshDirectory directory("journal-owner");
    WriteImage();
    // An unfinished update in it: not believed either.
    const std::string planted =
        "update date=2026-01-01T00:00:00Z image=EVIL.KBN checksum=0000 windows=1 position=1\n";
    WriteFileBytes("KM7.LOG", planted);
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(chown("KM7.LOG", kNobody, kNobody), 0);
    ExpectNoJournal("belongs to another user");
    EXPECT_EQ(ReadFileBytes("KM7.LOG"), planted);
    EXPECT_EQ(RunTool("km7-sim", {"fw", "b"}).err.find("EVIL"), std::string::npos);
}

}  // namespace
}  // namespace km7::test
