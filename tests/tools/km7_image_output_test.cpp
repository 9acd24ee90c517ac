// km7-image never replaces a file unasked: make and convert over a file that is there, under
// the same name or one that differs only in case (the update takes them as one name), end with
// status 3, name the file and leave it as it was; --force replaces that very file. The new
// contents are worked out from the input: convert keeps a binary image byte for byte, make
// changes only the identity block's 56 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_image.hpp"
#include "tests/tools/km7_image_run.hpp"

namespace km7::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWindow = 65536;
constexpr std::size_t kBlockAt = 0x100;
const char kOldContents[] = "the only saved firmware";

// The names this test has made in the temporary folder, without the folder and test prefix;
// not the runner's captures of the tool's output.
std::vector<std::string> TestFiles() {
    const std::string prefix = fs::path(TempPath("")).filename().string();
    std::vector<std::string> names;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(TempPath("")).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && !name.starts_with(prefix + "km7-image.")) {
            names.push_back(name.substr(prefix.size()));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Command {
    const char* name;
    bool identifiedInput;  // IN is an image with the drive's identity, not raw contents
    std::vector<std::string> (*args)(const std::string& in, const std::string& out);
    // The bytes OUT holds after the command, from the bytes of IN.
    bool (*wrote)(const std::string& in, const std::string& out);
};

std::vector<std::string> ConvertArgs(const std::string& in, const std::string& out) {
    return {"convert", in, out};
}

// A binary image is written as its whole windows: the same bytes as the binary image read.
bool ConvertWrote(const std::string& in, const std::string& out) { return out == in; }

std::vector<std::string> MakeArgs(const std::string& in, const std::string& out) {
    return {"make",       "--vendor", "KARVOLIN", "--product",  "RW/DVD TRX-7310K",
            "--revision", "1.30",     "--date",   "2003/06/30", "--at",
            "0x100",      in,         out};
}

// The raw contents with the identity block at 0x100: its product field 16 bytes in.
bool MakeWrote(const std::string& in, const std::string& out) {
    return out.size() == in.size() && out.compare(0, kBlockAt, in, 0, kBlockAt) == 0 &&
           out.compare(kBlockAt + 16, 16, "RW/DVD TRX-7310K") == 0 &&
           out.compare(kBlockAt + 56, std::string::npos, in, kBlockAt + 56) == 0;
}

TEST(Km7ImageOutput, AFileThereIsReplacedOnlyWithForce) {
    struct Case {
        const char* what;
        std::vector<std::string> there;  // files under the output's name before the run
        bool force;
        int status;
        std::vector<std::string> message;  // in standard error when the file is kept
    };
    const std::vector<Case> cases = {
        {"same name", {"OLD.KBN"}, false, 3, {"OLD.KBN: there already", "--force replaces it"}},
        {"other case", {"old.kbn"}, false, 3, {"OLD.KBN: there already as ", "old.kbn"}},
        {"same name, forced", {"OLD.KBN"}, true, 0, {}},
        {"other case, forced", {"old.kbn"}, true, 0, {}},
        {"two spellings", {"OLD.KBN", "old.kbn"}, false, 3, {"more than one file", "old.kbn"}},
        {"two spellings, forced", {"OLD.KBN", "old.kbn"}, true, 3, {"none is replaced"}},
    };
    const std::vector<Command> commands = {
        {"convert", true, ConvertArgs, ConvertWrote},
        {"make", false, MakeArgs, MakeWrote},
    };
    for (const Command& command : commands) {
        TestImage image(2);
        if (command.identifiedInput) {
            image.PlaceIdentity(kBlockAt, Identity{});
        }
        const std::string in = TempPath("IN.KBN");
        image.WriteBinary(in);
        const std::string input = ReadFileBytes(in);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command.name) + ", " + c.what);
            for (const std::string& name : c.there) {
                WriteFileBytes(TempPath(name), kOldContents);
            }
            std::vector<std::string> before = TestFiles();

            std::vector<std::string> args = command.args(in, TempPath("OLD.KBN"));
            if (c.force) {
                args.insert(args.begin() + 1, "--force");
            }
            ToolRun run = RunImageTool(args);
            EXPECT_EQ(run.status, c.status) << run.err;
            for (const std::string& part : c.message) {
                EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
            }
            if (c.status == 0) {
                EXPECT_TRUE(command.wrote(input, ReadFileBytes(TempPath(c.there[0]))));
            } else {
                for (const std::string& name : c.there) {
                    EXPECT_EQ(ReadFileBytes(TempPath(name)), kOldContents) << name;
                }
            }
            // Nothing beside it: no second spelling, no temporary file, no reserved name.
            EXPECT_EQ(TestFiles(), before);
            for (const std::string& name : c.there) {
                fs::remove(TempPath(name));
            }
        }
    }
}

TEST(Km7ImageOutput, ANewNameIsCreatedAndTheStatusIsInTheHelp) {
    TestImage image(2);
    image.PlaceIdentity(kBlockAt, Identity{});
    const std::string in = TempPath("IN.KBN");
    image.WriteBinary(in);
    ToolRun run = RunImageTool({"convert", in, TempPath("NEW.KBN")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(TempPath("NEW.KBN")), ReadFileBytes(in));

    ToolRun help = RunImageTool({"--help"});
    EXPECT_NE(help.out.find("3 the output of make or\nconvert is there already"), std::string::npos)
        << help.out;
}

}  // namespace
}  // namespace km7::test
