// km7-sim --fault power-cut=N: the PC loses power at port cycle N. Each cut is placed by the
// port trace of the same run without the cut, decoded from the flash-mode protocol: the cycle
// that starts an erase, programs a byte, loads a page, or reads the read-back or a save. The
// cut run ends with km7-sim's own status and leaves the flash as the chip held it then; the
// same run again on that flash ends as a whole run does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/flash_trace.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

constexpr int kPowerCutStatus = 4;          // km7-sim's own: not the program's, nor 2 or 3
constexpr std::size_t kChipSize = 0x80000;  // rows 10 and 13: 512 KB
constexpr unsigned kWindow2 = 0x10000;
constexpr unsigned kImageEnd = 0x20000;      // two windows
constexpr unsigned kDataPerWindow = 0x2000;  // the rest of each window is erased flash

std::string Bytes(const std::vector<BYTE>& bytes) { return {bytes.begin(), bytes.end()}; }

// A two-window image whose first 8 KB of each window hold data (the rest 0xFF, which byte
// programming skips: short traces), for a chip that holds an older firmware.
struct Update {
    Update() {
        std::vector<BYTE>& bytes = image.Bytes();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i % 0x10000 >= kDataPerWindow) {
                bytes[i] = 0xFF;
            }
        }
        base = WriteIdentifiedBinary(image, 0x300);
        oldChip = Bytes(TestImage(8, 99).Bytes());
        WriteFileBytes(oldFlash, oldChip);
    }
    // The chip after a whole update: the image's windows, the rest as it was.
    std::string Updated() const { return Bytes(image.Bytes()) + oldChip.substr(kImageEnd); }

    TestImage image{2, 21};
    std::string base;
    std::string oldChip;
    std::string oldFlash = TempPath("old.bin");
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

struct PowerCutCase {
    const char* name;
    int chipRow;
    bool save;  // --read OLD of the old chip, not the update
    Placement placement;
    // The chip as it stood at the cut, from the chip before the run (old), the image and the
    // address the cut reached.
    std::function<std::string(const Update&, unsigned address)> flashAtCut;
    const char* logLineBeforeCut;  // the start of the log's line for the operation under way
    const char* updatingLine;      // the screen's row 19 at the cut; none for a save
    // What the rerun says first, on standard error, of the update that did not finish: room for
    // the journal's notice, which the program does not keep yet (none: nothing is checked).
    const char* rerunTellsFromJournal;
};

std::string Overlay(std::string chip, std::size_t at, const std::string& bytes) {
    return chip.replace(at, bytes.size(), bytes);
}

std::string ImageUpTo(const Update& update, std::size_t end) {
    return Bytes(update.image.Bytes()).substr(0, end);
}

const PowerCutCase kCases[] = {
    {"ByteRowErase", 10, false, InTheSecondErase,
     // Window 1 written; the first two sectors of window 2 erased, the second one as the chip
     // model erases it, at once; the rest of window 2 still the old firmware.
     [](const Update& u, unsigned) {
         return Overlay(Overlay(u.oldChip, 0, ImageUpTo(u, kWindow2)), kWindow2,
                        std::string(0x2000, '\xFF'));
     },
     "erase sector 0x11000-0x11FFF, 1 attempt", "Updating : 15%", nullptr},
    {"ByteRowProgram", 10, false, AtAByteProgram,
     // Window 1 written; window 2 erased, and written up to the byte being programmed.
     [](const Update& u, unsigned address) {
         const std::string upToTheByte = ImageUpTo(u, address + 1);
         return Overlay(Overlay(u.oldChip, 0, std::string(kImageEnd, '\xFF')), 0, upToTheByte);
     },
     "write 0x11000-", "Updating : 15%", nullptr},
    {"ByteRowReadBack", 10, false, AtTheReadOf(kWindow2),
     [](const Update& u, unsigned) { return u.Updated(); }, "read 0x00000-0x10000 65537 bytes",
     "Updating : 27%", nullptr},
    {"ByteRowSave", 10, true, AtTheReadOf(0x40000),
     [](const Update& u, unsigned) { return u.oldChip; }, "read 0x00000-0x40000 262145 bytes",
     nullptr, nullptr},
    {"PageRowPageWrite", 13, false, HalfWayThroughAPageLoad,
     // Pages are written whole once loaded: the page half loaded keeps its old bytes.
     [](const Update& u, unsigned address) {
         return Overlay(u.oldChip, 0, ImageUpTo(u, address & ~0xFFu));
     },
     "write page 0x10F00-0x10FFF 256 bytes, 1 attempt", "Updating : 15%", nullptr},
    {"PageRowReadBack", 13, false, AtTheReadOf(kWindow2),
     [](const Update& u, unsigned) { return u.Updated(); }, "read 0x00000-0x10000 65537 bytes",
     "Updating : 27%", nullptr},
    {"PageRowSave", 13, true, AtTheReadOf(0x40000),
     [](const Update& u, unsigned) { return u.oldChip; }, "read 0x00000-0x40000 262145 bytes",
     nullptr, nullptr},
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

TEST_P(Km7SimPowerCut, EndsWithItsOwnStatusAndTheFlashAsItStoodAndTheRerunEndsWell) {
    const PowerCutCase& c = GetParam();
    const Update update;
    const std::string chip = std::to_string(c.chipRow);
    const std::string save = TempPath("OLD");
    // The program saves under the name upper-cased, as it shows it.
    std::filesystem::path saved(save + ".KBN");
    std::string savedName = saved.filename();
    std::transform(savedName.begin(), savedName.end(), savedName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    saved.replace_filename(savedName);
    std::vector<std::string> program = {update.base, "b"};
    if (c.save) {
        program = {"--read", save};
    }
    auto args = [&](std::vector<std::string> simOptions) {
        simOptions.insert(simOptions.begin(), {"--chip", chip});
        simOptions.insert(simOptions.end(), program.begin(), program.end());
        return simOptions;
    };

    // The run without the cut, for the cycle to cut at.
    const std::string uncutTrace = TempPath("uncut.txt");
    const ToolRun uncut =
        RunTool("km7-sim", args({"--flash-in", update.oldFlash, "--trace", uncutTrace}));
    ASSERT_EQ(uncut.status, 0) << uncut.err;
    std::filesystem::remove(saved);
    Events events;
    FlashTraceDecoder([&events](const FlashEvent& event) {
        if (event.kind != FlashEvent::kBlockStart) {
            events.push_back(event);
        }
    }).File(uncutTrace);
    const std::optional<Cut> at = c.placement(events);
    ASSERT_TRUE(at.has_value()) << "the phase is not in the uncut run";
    const std::string cutAt = std::to_string(at->cycle);

    const std::string cutFlash = TempPath("cut.bin");
    const std::string trace = TempPath("cut-trace.txt");
    const std::string log = TempPath("cut.log");
    const std::string report = TempPath("cut-report.txt");
    const std::string screen = TempPath("cut-screen.txt");
    const ToolRun cut = RunTool(
        "km7-sim",
        args({"--fault", "power-cut=" + cutAt, "--flash-in", update.oldFlash, "--flash-out",
              cutFlash, "--trace", trace, "--log", log, "--report", report, "--screen", screen}));
    EXPECT_EQ(cut.status, kPowerCutStatus) << cut.err;
    EXPECT_NE(cut.err.find("km7-sim: the power was cut at port cycle " + cutAt), std::string::npos)
        << cut.err;
    EXPECT_TRUE(ReadFileBytes(cutFlash) == c.flashAtCut(update, at->address))
        << "the flash at the cut";

    const std::vector<std::string> reportLines = SplitLines(ReadFileBytes(report));
    const std::vector<std::string> expectedInReport = {"exit=" + std::to_string(kPowerCutStatus),
                                                       "port_cycles=" + cutAt, "power_cut=" + cutAt,
                                                       "fault_power-cut=1"};
    for (const std::string& line : expectedInReport) {
        EXPECT_NE(std::find(reportLines.begin(), reportLines.end(), line), reportLines.end())
            << line << "\n"
            << ReadFileBytes(report);
    }
    // The trace is the uncut run's up to the cycle of the cut, and ends with it.
    std::uint64_t traced = 0;
    const std::vector<std::string> traceLines = TraceLines(trace, &traced);
    EXPECT_EQ(traced, at->cycle);
    ASSERT_FALSE(traceLines.empty());
    EXPECT_TRUE(traceLines.back().starts_with("R") || traceLines.back().starts_with("W"))
        << traceLines.back();
    EXPECT_TRUE(StartsWith(uncutTrace, traceLines));
    // The log tells the operation under way as far as it came, then the cut.
    const std::vector<std::string> logLines = SplitLines(ReadFileBytes(log));
    ASSERT_GE(logLines.size(), 2u);
    EXPECT_EQ(logLines.back(), "power cut at port cycle " + cutAt);
    EXPECT_TRUE(logLines[logLines.size() - 2].starts_with(c.logLineBeforeCut))
        << logLines[logLines.size() - 2];
    // The screen as it stood: the update under way, not its end.
    const std::vector<std::string> screenLines = SplitLines(ReadFileBytes(screen));
    ASSERT_GE(screenLines.size(), 25u);
    if (c.updatingLine != nullptr) {
        EXPECT_NE(screenLines[18].find(c.updatingLine), std::string::npos) << screenLines[18];
    }
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(screenLines[static_cast<std::size_t>(row)].find("DONE"), std::string::npos);
    }
    if (c.save) {
        // A save cut short is no save: the name stays free, and only the hidden unfinished
        // file beside it is left, which the rerun names.
        EXPECT_FALSE(std::filesystem::exists(saved)) << "a partial save under its name";
    }

    // The same run again on the flash the cut left.
    const std::string again = TempPath("again.bin");
    const ToolRun rerun = RunTool("km7-sim", args({"--flash-in", cutFlash, "--flash-out", again}));
    ASSERT_EQ(rerun.status, 0) << rerun.err;
    if (c.rerunTellsFromJournal != nullptr) {
        EXPECT_NE(rerun.err.find(c.rerunTellsFromJournal), std::string::npos) << rerun.err;
    }
    if (c.save) {
        EXPECT_NE(rerun.err.find("was left by a save of the chip that did not finish"),
                  std::string::npos)
            << rerun.err;
        EXPECT_TRUE(ReadFileBytes(saved) == update.oldChip) << "the save of the chip";
        EXPECT_TRUE(ReadFileBytes(again) == update.oldChip) << "a save writes nothing";
    } else {
        EXPECT_TRUE(ReadFileBytes(again) == update.Updated()) << "the flash after the rerun";
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, Km7SimPowerCut, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first cycle of all, a cut that a run never reaches, and a cut whose flash cannot be
// written whole.
TEST(Km7SimPowerCutEdges, TheFirstCycleARunTooShortAndAFlashOutThatCannotBeWritten) {
    const Update update;
    const std::string flash = TempPath("flash.bin");
    const std::string report = TempPath("report.txt");
    ToolRun first =
        RunTool("km7-sim", {"--fault", "power-cut", "--flash-in", update.oldFlash, "--flash-out",
                            flash, "--report", report, update.base, "b"});
    EXPECT_EQ(first.status, kPowerCutStatus) << first.err;
    EXPECT_TRUE(ReadFileBytes(flash) == update.oldChip);
    const std::vector<std::string> lines = SplitLines(ReadFileBytes(report));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "port_cycles=1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "power_cut=1"), lines.end());

    // A missing image: the program ends before its first port cycle.
    ToolRun missed =
        RunTool("km7-sim", {"--fault", "power-cut=5", "--report", report, TempPath("absent"), "b"});
    EXPECT_EQ(missed.status, 252);
    EXPECT_NE(missed.err.find("km7-sim: warning: --fault power-cut=5 did not strike: the run "
                              "ended after 0 port cycles"),
              std::string::npos)
        << missed.err;
    const std::string missedReport = ReadFileBytes(report);
    EXPECT_NE(missedReport.find("fault_power-cut=0\n"), std::string::npos) << missedReport;
    EXPECT_EQ(missedReport.find("power_cut="), std::string::npos) << missedReport;

    // An output that cannot be written whole says more than the cut: status 3.
    ToolRun full = RunTool(
        "km7-sim", {"--fault", "power-cut=5", "--flash-out", "/dev/full", update.base, "b"});
    EXPECT_EQ(full.status, 3) << full.err;
    EXPECT_NE(full.err.find("--flash-out"), std::string::npos) << full.err;
}

}  // namespace
}  // namespace km7::test
