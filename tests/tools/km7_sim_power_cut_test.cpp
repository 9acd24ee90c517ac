// km7-sim --fault power-cut=N: the PC loses power at port cycle N. Each cut is placed by the
// port trace of the same run without the cut, decoded from the flash-mode protocol: the cycle
// that starts an erase, programs a byte, loads a page, or reads the read-back or a save. The
// cut run ends with km7-sim's own status and leaves the flash as the chip held it then; the
// same run again on that flash first tells from the journal KM7.LOG what did not finish, and
// ends as a whole run does. A save is whole under its name or not there at all; a whole backup
// writes the old chip back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/flash_trace.hpp"
#include "tests/support/fresh_directory.hpp"
#include "tests/support/hex4.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"
#include "tests/support/unfinished_save_line.hpp"

namespace km7::test {
namespace {

constexpr int kPowerCutStatus = 4;          // km7-sim's own: not the program's, nor 2 or 3
constexpr std::size_t kChipSize = 0x80000;  // rows 10 and 13: 512 KB
constexpr unsigned kWindow2 = 0x10000;
constexpr unsigned kImageEnd = 0x20000;      // two windows
constexpr unsigned kDataPerWindow = 0x2000;  // the rest of each window is erased flash
constexpr std::size_t kIdentityAt = 0x300;
constexpr char kProduct[] = "RW/DVD TRX-7310K";  // the simulator's default drive
// Each case runs in a folder of its own, which holds its journal: the image FW.KBN and the
// save OLD.KBN, as the program names them from "FW" and "OLD".
constexpr char kImageFile[] = "FW.KBN";
constexpr char kSaveFile[] = "OLD.KBN";
constexpr char kUnfinishedSaveStart[] = ".OLD.KBN.km7-";  // and six letters and digits

std::string Bytes(const std::vector<BYTE>& bytes) { return {bytes.begin(), bytes.end()}; }

// A two-window image whose first 8 KB of each window hold data (the rest 0xFF, which byte
// programming skips: short traces), for a chip that holds an older firmware of the same drive,
// which the drive takes back from a save of it.
struct Update {
    Update() {
        std::vector<BYTE>& bytes = image.Bytes();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i % 0x10000 >= kDataPerWindow) {
                bytes[i] = 0xFF;
            }
        }
        image.PlaceIdentity(kIdentityAt, Identity{});
        image.WriteBinary(kImageFile);
        TestImage old(8, 99);
        old.PlaceIdentity(kIdentityAt, Identity{});
        oldChip = Bytes(old.Bytes());
        WriteFileBytes(oldFlash, oldChip);
    }
    // The chip after a whole update: the image's windows, the rest as it was.
    std::string Updated() const { return Bytes(image.Bytes()) + oldChip.substr(kImageEnd); }

    TestImage image{2, 21};
    std::string oldChip;
    std::string oldFlash = "old.bin";
};

// The events of an uncut run that the cuts are placed by.
using Events = std::vector<FlashEvent>;

const FlashEvent* First(const Events& events, std::size_t from,
                        const std::function<bool(const FlashEvent&)>& wanted) {
    const auto found =
        std::find_if(events.begin() + static_cast<std::ptrdiff_t>(from), events.end(), wanted);
    return found != events.end() ? &*found : nullptr;
}

bool Is(const FlashEvent& event, FlashEvent::Kind kind, unsigned first, unsigned end) {
    return event.kind == kind && event.address >= first && event.address < end;
}

// Where a phase is cut: the cycle, and the address of the byte it reaches.
struct Cut {
    std::uint64_t cycle;
    unsigned address;
};
// Finds the cut in the uncut run's events; none when the phase is not in the run.
using Placement = std::function<std::optional<Cut>(const Events&)>;

std::optional<Cut> At(const FlashEvent* event) {
    return event != nullptr ? std::optional(Cut{event->cycle, event->address}) : std::nullopt;
}

// Half-way through the polls of the erase of the second sector of window 2 (4 KB sectors),
// between the cycle that starts it and the one that starts the next.
std::optional<Cut> InTheSecondErase(const Events& events) {
    const FlashEvent* erase = First(events, 0, [](const FlashEvent& e) {
        return Is(e, FlashEvent::kSectorErase, kWindow2 + 0x1000, kWindow2 + 0x2000);
    });
    if (erase == nullptr) {
        return std::nullopt;
    }
    const FlashEvent* next =
        First(events, static_cast<std::size_t>(erase - events.data()) + 1,
              [](const FlashEvent& e) { return e.kind == FlashEvent::kSectorErase; });
    return next != nullptr ? std::optional(Cut{(erase->cycle + next->cycle) / 2, erase->address})
                           : std::nullopt;
}

// The cycle that programs the 64th byte from 0x11000 on.
std::optional<Cut> AtAByteProgram(const Events& events) {
    int seen = 0;
    return At(First(events, 0, [&seen](const FlashEvent& e) {
        return Is(e, FlashEvent::kByteProgram, kWindow2 + 0x1000, kImageEnd) && ++seen == 64;
    }));
}

// The 128th of the 256 loads of the page at 0x11000: the page is half loaded.
std::optional<Cut> HalfWayThroughAPageLoad(const Events& events) {
    int seen = 0;
    return At(First(events, 0, [&seen](const FlashEvent& e) {
        return Is(e, FlashEvent::kWrite, kWindow2 + 0x1000, kWindow2 + 0x1100) && ++seen == 128;
    }));
}

// The read of `address` after the last program command: the read-back, or a save's read.
Placement AtTheReadOf(unsigned address) {
    return [address](const Events& events) -> std::optional<Cut> {
        const auto lastCommand = std::find_if(events.rbegin(), events.rend(), [](const auto& e) {
            return e.kind == FlashEvent::kProgramCommand;
        });
        const std::size_t from = lastCommand != events.rend()
                                     ? static_cast<std::size_t>(events.rend() - lastCommand)
                                     : 0;
        return At(First(events, from, [address](const FlashEvent& e) {
            return Is(e, FlashEvent::kRead, address, address + 1);
        }));
    };
}

// The read of the chip's last byte, which only the save reads (the image's windows end well
// before it), and `later` port cycles after it: 1 is the first cycle after the save, which the
// program sends only once the save is whole under its name.
Placement AtTheSavesLastRead(std::uint64_t later) {
    return [later](const Events& events) -> std::optional<Cut> {
        const std::optional<Cut> last = At(First(events, 0, [](const FlashEvent& e) {
            return Is(e, FlashEvent::kRead, kChipSize - 1, kChipSize);
        }));
        return last ? std::optional(Cut{last->cycle + later, last->address}) : std::nullopt;
    };
}

enum class Command {
    kUpdate,            // FW B
    kUpdateWithBackup,  // --backup OLD FW B
    kRead,              // --read OLD of the old chip
};

// What the cut left of the save.
enum class SaveAtCut {
    kNone,        // the run makes none
    kUnfinished,  // the hidden file only, OLD.KBN not there
    kWhole,       // OLD.KBN, the old chip
};

struct PowerCutCase {
    const char* name;
    int chipRow;
    Command command;
    Placement placement;
    // The chip as it stood at the cut, from the chip before the run (old), the image and the
    // address the cut reached.
    std::function<std::string(const Update&, unsigned address)> flashAtCut;
    const char* logLineBeforeCut;  // the start of the log's line for the operation under way
    const char* row19AtCut;        // the screen's row 19 at the cut: the share updated or saved
    SaveAtCut save;
    // The last step of the unfinished update that the rerun tells from the journal, as the
    // cut phase leaves it; none for --read, whose journal holds no update.
    const char* rerunTellsFromJournal;
};

std::string Overlay(std::string chip, std::size_t at, const std::string& bytes) {
    return chip.replace(at, bytes.size(), bytes);
}

std::string ImageUpTo(const Update& update, std::size_t end) {
    return Bytes(update.image.Bytes()).substr(0, end);
}

// Window 1 written; the first two sectors of window 2 erased, the second one as the chip model
// erases it, at once; the rest of window 2 still the old firmware.
std::string InTheSecondEraseFlash(const Update& u, unsigned) {
    return Overlay(Overlay(u.oldChip, 0, ImageUpTo(u, kWindow2)), kWindow2,
                   std::string(0x2000, '\xFF'));
}

std::string OldChip(const Update& u, unsigned) { return u.oldChip; }
std::string UpdatedChip(const Update& u, unsigned) { return u.Updated(); }

// The journal's last steps: window 1 done, window 2 under way, the read-back; a backup cut
// before its rename was never recorded, the update's start is the last step.
constexpr char kWindow1Done[] = "window 1 of 2 erased and written";
constexpr char kWindow2Erased[] = "window 2 of 2 erased, not yet written";
constexpr char kReadBackBegun[] = "every window written, the read-back begun";
constexpr char kOnlyTheStart[] = "its start, before any save or erase";
constexpr char kSavedWhole[] = "the chip saved whole in OLD.KBN, nothing erased yet";

// The save reads the chip in one run of addresses, 0 to its end.
constexpr char kWholeChipRead[] = "read 0x00000-0x7FFFF 524288 bytes";
// The share saved is shown before each kilobyte is read: half the chip at 0x40000, 99 from the
// last kilobyte on.
constexpr char kSavedHalf[] = "Reading : 50%";
constexpr char kSavedLastKilobyte[] = "Reading : 99%";

const PowerCutCase kCases[] = {
    {"ByteRowErase", 10, Command::kUpdate, InTheSecondErase, InTheSecondEraseFlash,
     "erase sector 0x11000-0x11FFF, 1 attempt", "Updating : 15%", SaveAtCut::kNone, kWindow1Done},
    {"ByteRowProgram", 10, Command::kUpdate, AtAByteProgram,
     // Window 1 written; window 2 erased, and written up to the byte being programmed.
     [](const Update& u, unsigned address) {
         const std::string upToTheByte = ImageUpTo(u, address + 1);
         return Overlay(Overlay(u.oldChip, 0, std::string(kImageEnd, '\xFF')), 0, upToTheByte);
     },
     "write 0x11000-", "Updating : 15%", SaveAtCut::kNone, kWindow2Erased},
    {"ByteRowReadBack", 10, Command::kUpdate, AtTheReadOf(kWindow2), UpdatedChip,
     "read 0x00000-0x10000 65537 bytes", "Updating : 27%", SaveAtCut::kNone, kReadBackBegun},
    {"ByteRowSave", 10, Command::kRead, AtTheReadOf(0x40000), OldChip,
     "read 0x00000-0x40000 262145 bytes", kSavedHalf, SaveAtCut::kUnfinished, nullptr},
    {"ByteRowBackupBeforeItsRename", 10, Command::kUpdateWithBackup, AtTheSavesLastRead(0), OldChip,
     kWholeChipRead, kSavedLastKilobyte, SaveAtCut::kUnfinished, kOnlyTheStart},
    {"ByteRowBackupAfterItsRename", 10, Command::kUpdateWithBackup, AtTheSavesLastRead(1), OldChip,
     kWholeChipRead, kSavedLastKilobyte, SaveAtCut::kWhole, kSavedWhole},
    {"ByteRowBackupThenErase", 10, Command::kUpdateWithBackup, InTheSecondErase,
     InTheSecondEraseFlash, "erase sector 0x11000-0x11FFF, 1 attempt", "Updating : 15%",
     SaveAtCut::kWhole, kWindow1Done},
    {"PageRowPageWrite", 13, Command::kUpdate, HalfWayThroughAPageLoad,
     // Pages are written whole once loaded: the page half loaded keeps its old bytes.
     [](const Update& u, unsigned address) {
         return Overlay(u.oldChip, 0, ImageUpTo(u, address & ~0xFFu));
     },
     // A page chip erases each page as it is written: the window's erase step sends nothing,
     // and is journalled all the same.
     "write page 0x10F00-0x10FFF 256 bytes, 1 attempt", "Updating : 15%", SaveAtCut::kNone,
     kWindow2Erased},
    {"PageRowReadBack", 13, Command::kUpdate, AtTheReadOf(kWindow2), UpdatedChip,
     "read 0x00000-0x10000 65537 bytes", "Updating : 27%", SaveAtCut::kNone, kReadBackBegun},
    {"PageRowSave", 13, Command::kRead, AtTheReadOf(0x40000), OldChip,
     "read 0x00000-0x40000 262145 bytes", kSavedHalf, SaveAtCut::kUnfinished, nullptr},
    {"PageRowBackupBeforeItsRename", 13, Command::kUpdateWithBackup, AtTheSavesLastRead(0), OldChip,
     kWholeChipRead, kSavedLastKilobyte, SaveAtCut::kUnfinished, kOnlyTheStart},
    {"PageRowBackupAfterItsRename", 13, Command::kUpdateWithBackup, AtTheSavesLastRead(1), OldChip,
     kWholeChipRead, kSavedLastKilobyte, SaveAtCut::kWhole, kSavedWhole},
};

void PrintTo(const PowerCutCase& c, std::ostream* out) { *out << c.name; }

class Km7SimPowerCut : public ::testing::TestWithParam<PowerCutCase> {};

// The lines of a file, and the number of port cycles among them.
std::vector<std::string> TraceLines(const std::string& path, std::uint64_t* cycles) {
    FlashTraceDecoder counter([](const FlashEvent&) {});
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        counter.Line(line);
        lines.push_back(line);
    }
    *cycles = counter.Cycles();
    return lines;
}

// Whether the first lines of the file at `path` are `prefix`.
bool StartsWith(const std::string& path, const std::vector<std::string>& prefix) {
    std::ifstream in(path);
    std::string line;
    for (const std::string& expected : prefix) {
        if (!std::getline(in, line) || line != expected) {
            return false;
        }
    }
    return true;
}

// The hidden files of saves that did not finish, in the case's folder.
std::vector<std::string> UnfinishedSaves() {
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kUnfinishedSaveStart)) {
            EXPECT_EQ(name.size(), std::string(kUnfinishedSaveStart).size() + 6) << name;
            names.push_back(name);
        }
    }
    return names;
}

// No run leaves a NAME.KBN that is not a complete save: besides the image, the only one is
// OLD.KBN, and it holds the chip it was saved from whole.
void ExpectOnlyWholeSaves(const std::string& savedChip, const char* after) {
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".KBN") || name == kImageFile) {
            continue;
        }
        EXPECT_EQ(name, kSaveFile) << after;
        EXPECT_TRUE(ReadFileBytes(name) == savedChip) << name << " is not a whole save " << after;
    }
}

// The journal's three lines on an update that did not finish, with the way on: the same update
// again, or the backup written back when the journal recorded it whole.
std::vector<std::string> UnfinishedUpdateLines(const PowerCutCase& c, const Update& update) {
    const std::string wayBack = c.save == SaveAtCut::kWhole
                                    ? ", or write back the saved firmware OLD.KBN, km7 OLD 1 B"
                                    : "";
    return {"km7: the journal KM7.LOG shows an update that did not finish: FW.KBN (checksum " +
                Hex4(update.image.Checksum()) + ", 2 windows) at position 1, drive " + kProduct +
                ", chip row " + std::to_string(c.chipRow) + ", started ",
            "km7: the last step it recorded: " + std::string(c.rerunTellsFromJournal) +
                "; nothing after it is known.",
            "km7: the chip may hold part of a firmware: run the update again with the same image "
            "and position, km7 FW 1 B" +
                wayBack + "."};
}

TEST_P(Km7SimPowerCut, EndsWithItsOwnStatusAndTheFlashAsItStoodAndTheRerunEndsWell) {
    const PowerCutCase& c = GetParam();
    FreshDirectory directory(std::string("power-cut-") + c.name);
    const Update update;
    const std::string chip = std::to_string(c.chipRow);
    std::vector<std::string> program = {"FW", "b"};
    if (c.command == Command::kUpdateWithBackup) {
        program = {"--backup", "OLD", "FW", "b"};
    } else if (c.command == Command::kRead) {
        program = {"--read", "OLD"};
    }
    auto args = [&](std::vector<std::string> simOptions) {
        simOptions.insert(simOptions.begin(), {"--chip", chip});
        simOptions.insert(simOptions.end(), program.begin(), program.end());
        return simOptions;
    };

    // The run without the cut, for the cycle to cut at.
    const ToolRun uncut =
        RunTool("km7-sim", args({"--flash-in", update.oldFlash, "--trace", "uncut.txt"}));
    ASSERT_EQ(uncut.status, 0) << uncut.err;
    ExpectOnlyWholeSaves(update.oldChip, "after the uncut run");
    std::filesystem::remove(kSaveFile);
    Events events;
    FlashTraceDecoder([&events](const FlashEvent& event) {
        if (event.kind != FlashEvent::kBlockStart) {
            events.push_back(event);
        }
    }).File("uncut.txt");
    const std::optional<Cut> at = c.placement(events);
    ASSERT_TRUE(at.has_value()) << "the phase is not in the uncut run";
    const std::string cutAt = std::to_string(at->cycle);

    const ToolRun cut = RunTool(
        "km7-sim", args({"--fault", "power-cut=" + cutAt, "--flash-in", update.oldFlash,
                         "--flash-out", "cut.bin", "--trace", "cut-trace.txt", "--log", "cut.log",
                         "--report", "cut-report.txt", "--screen", "cut-screen.txt"}));
    EXPECT_EQ(cut.status, kPowerCutStatus) << cut.err;
    EXPECT_NE(cut.err.find("km7-sim: the power was cut at port cycle " + cutAt), std::string::npos)
        << cut.err;
    EXPECT_TRUE(ReadFileBytes("cut.bin") == c.flashAtCut(update, at->address))
        << "the flash at the cut";

    const std::vector<std::string> reportLines = SplitLines(ReadFileBytes("cut-report.txt"));
    const std::vector<std::string> expectedInReport = {"exit=" + std::to_string(kPowerCutStatus),
                                                       "port_cycles=" + cutAt, "power_cut=" + cutAt,
                                                       "fault_power-cut=1"};
    for (const std::string& line : expectedInReport) {
        EXPECT_NE(std::find(reportLines.begin(), reportLines.end(), line), reportLines.end())
            << line << "\n"
            << ReadFileBytes("cut-report.txt");
    }
    // The trace is the uncut run's up to the cycle of the cut, and ends with it.
    std::uint64_t traced = 0;
    const std::vector<std::string> traceLines = TraceLines("cut-trace.txt", &traced);
    EXPECT_EQ(traced, at->cycle);
    ASSERT_FALSE(traceLines.empty());
    EXPECT_TRUE(traceLines.back().starts_with("R") || traceLines.back().starts_with("W"))
        << traceLines.back();
    EXPECT_TRUE(StartsWith("uncut.txt", traceLines));
    // The log tells the operation under way as far as it came, then the cut.
    const std::vector<std::string> logLines = SplitLines(ReadFileBytes("cut.log"));
    ASSERT_GE(logLines.size(), 2u);
    EXPECT_EQ(logLines.back(), "power cut at port cycle " + cutAt);
    EXPECT_TRUE(logLines[logLines.size() - 2].starts_with(c.logLineBeforeCut))
        << logLines[logLines.size() - 2];
    // The screen as it stood: the update or the save under way, not its end.
    const std::vector<std::string> screenLines = SplitLines(ReadFileBytes("cut-screen.txt"));
    ASSERT_GE(screenLines.size(), 25u);
    EXPECT_NE(screenLines[18].find(c.row19AtCut), std::string::npos) << screenLines[18];
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(screenLines[static_cast<std::size_t>(row)].find("DONE"), std::string::npos);
    }
    // A save cut short is no save: the name stays free, and only the hidden unfinished file
    // beside it is left. A save renamed before the cut is whole.
    const std::vector<std::string> unfinished = UnfinishedSaves();
    EXPECT_EQ(unfinished.size(), c.save == SaveAtCut::kUnfinished ? 1u : 0u);
    EXPECT_EQ(std::filesystem::exists(kSaveFile), c.save == SaveAtCut::kWhole);
    ExpectOnlyWholeSaves(update.oldChip, "after the cut");

    // The same run again on the flash the cut left. A whole backup takes its name: the update
    // is run again as the journal says, without a save that the taken name would refuse.
    if (c.save == SaveAtCut::kWhole) {
        program = {"FW", "b"};
    }
    const ToolRun rerun =
        RunTool("km7-sim", args({"--flash-in", "cut.bin", "--flash-out", "again.bin"}));
    ASSERT_EQ(rerun.status, 0) << rerun.err;
    const std::vector<std::string> said = SplitLines(rerun.err);
    if (c.rerunTellsFromJournal != nullptr) {
        // Told first, before anything of the run itself.
        const std::vector<std::string> expected = UnfinishedUpdateLines(c, update);
        ASSERT_GE(said.size(), expected.size()) << rerun.err;
        EXPECT_TRUE(said[0].starts_with(expected[0])) << said[0];
        EXPECT_EQ(said[1], expected[1]);
        EXPECT_EQ(said[2], expected[2]);
    }
    // Each hidden file the cut left is named. After a --read, whose journal holds no update,
    // that is all the rerun says did not finish.
    for (const std::string& name : unfinished) {
        EXPECT_NE(std::find(said.begin(), said.end(), UnfinishedSaveLine(name)), said.end())
            << rerun.err;
    }
    if (c.rerunTellsFromJournal == nullptr) {
        for (const std::string& line : said) {
            EXPECT_TRUE(line.find("did not finish") == std::string::npos ||
                        (unfinished.size() == 1 && line == UnfinishedSaveLine(unfinished[0])))
                << line;
        }
    }
    if (c.command == Command::kRead) {
        EXPECT_TRUE(ReadFileBytes("again.bin") == update.oldChip) << "a save writes nothing";
    } else {
        EXPECT_TRUE(ReadFileBytes("again.bin") == update.Updated()) << "the flash after the rerun";
    }
    // The rerun's own save, where the cut left none, is whole; a whole one is kept as it was.
    EXPECT_EQ(std::filesystem::exists(kSaveFile), c.save != SaveAtCut::kNone);
    ExpectOnlyWholeSaves(update.oldChip, "after the rerun");

    // The backup written back onto the flash the cut left: the old chip, exactly.
    if (c.save == SaveAtCut::kWhole) {
        const ToolRun back = RunTool("km7-sim", {"--chip", chip, "--flash-in", "cut.bin",
                                                 "--flash-out", "back.bin", "OLD", "b"});
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_TRUE(ReadFileBytes("back.bin") == update.oldChip) << "the write-back";
        ExpectOnlyWholeSaves(update.oldChip, "after the write-back");
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, Km7SimPowerCut, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first cycle of all, a cut that a run never reaches, and a cut whose flash cannot be
// written whole.
TEST(Km7SimPowerCutEdges, TheFirstCycleARunTooShortAndAFlashOutThatCannotBeWritten) {
    FreshDirectory directory("power-cut-edges");
    const Update update;
    const std::string flash = "flash.bin";
    const std::string report = "report.txt";
    ToolRun first = RunTool("km7-sim", {"--fault", "power-cut", "--flash-in", update.oldFlash,
                                        "--flash-out", flash, "--report", report, "FW", "b"});
    EXPECT_EQ(first.status, kPowerCutStatus) << first.err;
    EXPECT_TRUE(ReadFileBytes(flash) == update.oldChip);
    const std::vector<std::string> lines = SplitLines(ReadFileBytes(report));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "port_cycles=1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "power_cut=1"), lines.end());

    // A missing image: the program ends before its first port cycle.
    ToolRun missed =
        RunTool("km7-sim", {"--fault", "power-cut=5", "--report", report, "absent", "b"});
    EXPECT_EQ(missed.status, 252);
    EXPECT_NE(missed.err.find("km7-sim: warning: --fault power-cut=5 did not strike: the run "
                              "ended after 0 port cycles"),
              std::string::npos)
        << missed.err;
    const std::string missedReport = ReadFileBytes(report);
    EXPECT_NE(missedReport.find("fault_power-cut=0\n"), std::string::npos) << missedReport;
    EXPECT_EQ(missedReport.find("power_cut="), std::string::npos) << missedReport;

    // An output that cannot be written whole says more than the cut: status 3.
    ToolRun full =
        RunTool("km7-sim", {"--fault", "power-cut=5", "--flash-out", "/dev/full", "FW", "b"});
    EXPECT_EQ(full.status, 3) << full.err;
    EXPECT_NE(full.err.find("--flash-out"), std::string::npos) << full.err;
}

}  // namespace
}  // namespace km7::test
