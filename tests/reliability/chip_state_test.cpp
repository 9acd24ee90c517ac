// After a failure, km7 says on standard error what the run did to the chip. Each failure here
// comes after at least one restart, with sectors already erased or windows written; the line
// is compared with the one worked out by hand, and every range it names is checked against the
// chip as the simulator holds it at the end: erased ranges all 0xFF, written ones equal to the
// image, the rest of the chip as it was. Row 10: 512 KB, 4 KB sectors, byte programming.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/ports.hpp"
#include "sim/simulator.hpp"
#include "tests/reliability/judged_update.hpp"
#include "tests/support/fresh_directory.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

constexpr char kLinePrefix[] = "km7: the chip: ";
constexpr char kRest[] = "; the rest holds what it held before.";
constexpr char kRunAgain[] =
    "km7: the drive's firmware is not whole: keep the PC on and run the same update again, km7 "
    "FW 1 B.";

// Passes every cycle on; `beforeCycle` is asked first at each, and `readFilter`, when given,
// may change the byte a read returns.
class WatchingBus final : public PortBus {
public:
    WatchingBus(PortBus& next, std::function<void()> beforeCycle,
                std::function<BYTE(WORD, BYTE)> readFilter = {})
        : next_(next), beforeCycle_(std::move(beforeCycle)), readFilter_(std::move(readFilter)) {}
    BYTE ReadByte(WORD port) override {
        beforeCycle_();
        const BYTE value = next_.ReadByte(port);
        return readFilter_ ? readFilter_(port, value) : value;
    }
    void WriteByte(WORD port, BYTE value) override {
        beforeCycle_();
        next_.WriteByte(port, value);
    }
    WORD ReadWord(WORD port) override {
        beforeCycle_();
        return next_.ReadWord(port);
    }
    void WriteWord(WORD port, WORD value) override {
        beforeCycle_();
        next_.WriteWord(port, value);
    }

private:
    PortBus& next_;
    std::function<void()> beforeCycle_;
    std::function<BYTE(WORD, BYTE)> readFilter_;
};

// Once the read-back line shows, the data byte of the 40th chip read comes back changed. The
// count is looked at before the screen, so that the screen is read only until the flip.
std::unique_ptr<PortBus> ReadBackFlip(PortBus& next) {
    auto reads = std::make_shared<int>(0);
    return std::make_unique<WatchingBus>(
        next, [] {},
        [reads](WORD port, BYTE value) {
            if (port == 0x1F3 && *reads < 40 &&
                Screen().RowText(17).find("Verifying") != std::string::npos && ++*reads == 40) {
                return static_cast<BYTE>(value ^ 0x5A);
            }
            return value;
        });
}

struct StateCase {
    const char* name;
    std::vector<std::string> faults;  // as km7-sim --fault takes them
    // Given the image's path and the simulator, the bus between them; none when empty.
    std::function<std::unique_ptr<PortBus>(PortBus&, sim::Simulator&, const std::string&)> between;
    int status;
    std::string ranges;  // the line between its prefix and its end; empty: checked only
};

// `change` to the image file once the simulator has seen more than `n` erase commands.
std::function<std::unique_ptr<PortBus>(PortBus&, sim::Simulator&, const std::string&)> AfterErases(
    std::uint64_t n, std::function<void(const std::string&)> change) {
    return [n, change](PortBus& next, sim::Simulator& simulator, const std::string& path) {
        auto done = std::make_shared<bool>(false);
        return std::make_unique<WatchingBus>(next, [&simulator, n, change, path, done] {
            if (!*done && simulator.Erases() > n) {
                *done = true;
                change(path);
            }
        });
    };
}

// The first 20 sector erases pass: window 0 (sectors 0-15) is erased and written, window 1's
// sectors 0x10000-0x13FFF are erased, and sector 0x14000 then fails eleven times: the restart.
const std::vector<std::string> kFailInWindow1 = {"erase-fail=11@20"};
const std::string kAfterWindow1Restart =
    "0x00000-0x0FFFF written as the image, not read back, 0x10000-0x13FFF erased (all 0xFF), "
    "0x14000-0x14FFF erase not finished (contents unknown)";

const StateCase kCases[] = {
    // Allocations 1-4 are the check's banks, 5 and 6 window 0's; sectors 0-2 erase, sector 3
    // fails eleven times, and the restart's load of window 0 gets no memory.
    {"no_memory_on_the_restart",
     {"erase-fail=11@3", "alloc-fail=7"},
     {},
     244,
     "0x00000-0x02FFF erased (all 0xFF), 0x03000-0x03FFF erase not finished (contents unknown)"},
    {"image_truncated_before_the_restart", kFailInWindow1,
     AfterErases(20, [](const std::string& path) { std::filesystem::resize_file(path, 0x8000); }),
     250, kAfterWindow1Restart},
    {"image_deleted_before_the_restart", kFailInWindow1,
     AfterErases(20, [](const std::string& path) { std::filesystem::remove(path); }), 252,
     kAfterWindow1Restart},
    // As above, then every erase fails: each of the ten restarts ends at sector 0, the
    // eleventh failure ends the run.
    {"erase_failing_on_every_restart",
     {"erase-fail=200@20"},
     {},
     246,
     "0x00000-0x00FFF erase not finished (contents unknown), 0x01000-0x0FFFF written as the "
     "image, not read back, 0x10000-0x13FFF erased (all 0xFF), 0x14000-0x14FFF erase not "
     "finished (contents unknown)"},
    // The first byte never takes: every pass erases window 0 and fails in its first unit.
    {"program_failing_on_every_restart",
     {"program-fail=200"},
     {},
     247,
     "0x00000-0x0007F write unit not finished (contents unknown), 0x00080-0x0FFFF erased (all "
     "0xFF)"},
    // One restart, then the whole image written; the read-back meets a changed byte.
    {"read_back_differs_after_a_restart", kFailInWindow1,
     [](PortBus& next, sim::Simulator&, const std::string&) { return ReadBackFlip(next); }, 245,
     ""},
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

struct NamedRange {
    DWORD first;
    DWORD last;
    std::string state;
};

// Each "0xFFFFF-0xLLLLL STATE" of a chip-state line, the state up to the next range (", 0x")
// or the line's ';'.
std::vector<NamedRange> RangesOf(const std::string& text) {
    std::vector<NamedRange> ranges;
    for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at)) {
        unsigned first = 0;
        unsigned last = 0;
        int used = 0;
        if (std::sscanf(text.c_str() + at, "0x%5X-0x%5X %n", &first, &last, &used) != 2 ||
            used == 0) {
            at += 2;
            continue;
        }
        const std::size_t stateAt = at + static_cast<std::size_t>(used);
        const std::size_t stateEnd = std::min(text.find(", 0x", stateAt), text.find(';', stateAt));
        ranges.push_back({first, last, text.substr(stateAt, stateEnd - stateAt)});
        at = stateEnd == std::string::npos ? text.size() : stateEnd;
    }
    return ranges;
}

class ChipStateTest : public JudgedUpdateTest, public ::testing::WithParamInterface<StateCase> {
protected:
    FreshDirectory directory_{"chip-state"};
};

TEST_P(ChipStateTest, TheLineSaysWhatTheChipHolds) {
    const StateCase& c = GetParam();
    const TestImage image = DriveImage(2);
    image.WriteBinary("FW.KBN");
    const std::string path = std::filesystem::absolute("FW.KBN").string();
    sim::SimConfig config;
    config.flashIn = TestImage(8, 77).Bytes();
    for (const std::string& fault : c.faults) {
        config.faults.push_back(sim::ParseFault(fault));
    }
    const std::vector<BYTE> old = config.flashIn;

    ::testing::internal::CaptureStderr();
    const int status = Run(config, {"fw", "b"}, 0x1F0, true, [&](PortBus& simulator) {
        return c.between ? c.between(simulator, Sim(), path) : nullptr;
    });
    const std::vector<std::string> lines = SplitLines(::testing::internal::GetCapturedStderr());

    EXPECT_EQ(status, c.status);
    std::string line;
    for (const std::string& each : lines) {
        if (each.rfind(kLinePrefix, 0) == 0) {
            line = each;
        }
    }
    ASSERT_FALSE(line.empty()) << "no chip line";
    if (!c.ranges.empty()) {
        EXPECT_EQ(line, kLinePrefix + std::string("this run left ") + c.ranges + kRest);
    }
    EXPECT_EQ(lines.back(), kRunAgain);

    const std::vector<NamedRange> ranges = RangesOf(line);
    ASSERT_FALSE(ranges.empty()) << line;
    const std::span<const BYTE> flash = Sim().Flash();
    std::vector<bool> named(flash.size(), false);
    for (const NamedRange& range : ranges) {
        SCOPED_TRACE(range.state);
        for (DWORD a = range.first; a <= range.last; ++a) {
            named[a] = true;
        }
        const auto bytes = flash.subspan(range.first, range.last - range.first + 1);
        if (range.state == "erased (all 0xFF)") {
            EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](BYTE b) { return b == 0xFF; }))
                << std::hex << range.first;
        } else if (range.state.rfind("written", 0) == 0) {
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.Bytes().begin() + range.first))
                << std::hex << range.first;
        }
    }
    for (std::size_t a = 0; a < flash.size(); ++a) {
        if (!named[a] && flash[a] != old[a]) {
            ADD_FAILURE() << "0x" << std::hex << a << " changed but is not named";
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AfterRestarts, ChipStateTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The read-back case: the image verified up to the changed byte, that byte named, the rest of
// the image written.
TEST_F(ChipStateTest, AReadBackFailureNamesTheByteAndWhatWasVerified) {
    DriveImage(2).WriteBinary("FW.KBN");
    sim::SimConfig config;
    config.flashIn = TestImage(8, 77).Bytes();
    ::testing::internal::CaptureStderr();
    const int status = Run(config, {"fw", "b"}, 0x1F0, true,
                           [](PortBus& simulator) { return ReadBackFlip(simulator); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 245);
    const std::size_t lineAt = err.find("km7: the chip: this run left ");
    ASSERT_NE(lineAt, std::string::npos) << err;
    const std::string line = err.substr(lineAt, err.find('\n', lineAt) - lineAt);
    EXPECT_TRUE(line.ends_with("; the rest holds what it held before.")) << line;
    const std::vector<NamedRange> ranges = RangesOf(line);
    ASSERT_EQ(ranges.size(), 3u) << line;
    EXPECT_EQ(ranges[0].first, 0u);
    EXPECT_EQ(ranges[0].state, "written and verified");
    EXPECT_EQ(ranges[1].first, ranges[0].last + 1);
    EXPECT_EQ(ranges[1].last, ranges[1].first);
    EXPECT_EQ(ranges[1].state, "failed the read-back (differs, or the drive did not answer)");
    EXPECT_EQ(ranges[2].first, ranges[1].last + 1);
    EXPECT_EQ(ranges[2].last, 0x1FFFFu);
    EXPECT_EQ(ranges[2].state, "written as the image, not read back");
}

}  // namespace
}  // namespace km7::test
