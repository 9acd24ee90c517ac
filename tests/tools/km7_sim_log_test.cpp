// km7-sim --log: the run told in operations. Its erases and write units are checked against
// the port trace of the same run, decoded from the flash-mode register protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/support/flash_trace.hpp"
#include "tests/support/test_image.hpp"
#include "tests/support/tool_run.hpp"

namespace km7::test {
namespace {

struct WriteUnit {
    unsigned first = 0;
    unsigned last = 0;
    unsigned programmed = 0;  // distinct bytes programmed
    int attempts = 1;
    bool operator==(const WriteUnit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const WriteUnit& unit) {
    return out << std::hex << unit.first << "-" << unit.last << std::dec << " " << unit.programmed
               << " programmed, " << unit.attempts << " attempts";
}

struct Operations {
    std::vector<unsigned> erases;  // the address of every sector erase, in order
    std::vector<WriteUnit> units;
};

// The erases and write units of a trace: a write unit starts with A19-A17 written to the
// features register, and its bytes follow a program command each; a byte programmed again in
// the same unit is a further attempt.
class TraceOperations {
public:
    void Event(const FlashEvent& event) {
        switch (event.kind) {
            case FlashEvent::kBlockStart:
                blockStarted_ = true;
                break;
            case FlashEvent::kSectorErase:
                ops_.erases.push_back(event.address);
                break;
            case FlashEvent::kByteProgram:
                Program(event.address);
                break;
            default:
                break;
        }
    }
    Operations Result() const {
        Operations ops = ops_;
        for (std::size_t i = 0; i < ops.units.size(); ++i) {
            ops.units[i].programmed = static_cast<unsigned>(distinct_[i].size());
        }
        return ops;
    }

private:
    void Program(unsigned address) {
        if (blockStarted_ || ops_.units.empty()) {
            ops_.units.push_back({address, address, 0, 1});
            distinct_.emplace_back();
        }
        if (!distinct_.back().insert(address).second) {
            ++ops_.units.back().attempts;
        }
        ops_.units.back().last = std::max(ops_.units.back().last, address);
        blockStarted_ = false;
    }

    Operations ops_;
    std::vector<std::set<unsigned>> distinct_;
    bool blockStarted_ = false;
};

// The same operations as the log tells them, one entry per attempt of an erase.
Operations FromLog(const std::vector<std::string>& lines) {
    Operations ops;
    for (const std::string& line : lines) {
        unsigned first = 0;
        unsigned last = 0;
        unsigned bytes = 0;
        int attempts = 0;
        const std::size_t comma = line.rfind(", ");
        if (comma != std::string::npos) {
            std::sscanf(line.c_str() + comma, ", %d attempt", &attempts);
        }
        if (std::sscanf(line.c_str(), "erase sector 0x%x-0x%x", &first, &last) == 2) {
            ops.erases.insert(ops.erases.end(), static_cast<std::size_t>(attempts), first);
        } else if (std::sscanf(line.c_str(), "write 0x%x-0x%x %u bytes", &first, &last, &bytes) ==
                   3) {
            unsigned programmed = bytes;
            if (const std::size_t open = line.find(" ("); open != std::string::npos) {
                std::sscanf(line.c_str() + open, " (%u programmed", &programmed);
            }
            EXPECT_EQ(bytes, last - first + 1) << line;
            ops.units.push_back({first, last, programmed, attempts});
        }
    }
    return ops;
}

TEST(Km7SimLog, ErasesAndWriteUnitsAreThoseOfTheTrace) {
    // One window whose first 2 KB hold data with a byte of 0xFF here and there (skipped, not
    // programmed), the rest erased flash.
    TestImage image(1, 11);
    std::vector<BYTE>& bytes = image.Bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i >= 0x800 || i % 37 == 5) {
            bytes[i] = 0xFF;
        }
    }
    const std::string base = WriteIdentifiedBinary(image, 0x300);
    const std::string log = TempPath("run.log");
    const std::string trace = TempPath("trace.txt");
    // Two bytes of one unit and the sixth sector are tried again.
    ToolRun run = RunTool("km7-sim", {"--fault", "program-fail=2@300", "--fault", "erase-fail=1@5",
                                      "--log", log, "--trace", trace, base, "b"});
    ASSERT_EQ(run.status, 0) << run.err;

    TraceOperations operations;
    FlashTraceDecoder([&operations](const FlashEvent& event) {
        operations.Event(event);
    }).File(trace);
    const Operations fromTrace = operations.Result();
    const Operations fromLog = FromLog(SplitLines(ReadFileBytes(log)));
    // 64 KB in 4 KB sectors; 2 KB in units of 128 bytes.
    ASSERT_EQ(fromTrace.erases.size(), 17u);
    ASSERT_EQ(fromTrace.units.size(), 16u);
    EXPECT_EQ(fromLog.erases, fromTrace.erases);
    EXPECT_EQ(fromLog.units, fromTrace.units);
}

TEST(Km7SimLog, AFullUpdateIsToldInAFewThousandLines) {
    TestImage image(8, 5);
    const std::string base = WriteIdentifiedBinary(image, 0x7F00);
    const std::string log = TempPath("run.log");
    ToolRun run = RunTool("km7-sim", {"--log", log, base, "b"});
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<std::string> lines = SplitLines(ReadFileBytes(log));
    EXPECT_LT(lines.size(), 10000u);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "drive 1 (primary master) answers INQUIRY: vendor \"KARVOLIN\" product "
              "\"RW/DVD TRX-7310K\" revision \"1.20\" date \"2003/02/14\"");
    EXPECT_EQ(lines[1], "flash mode entered, drive 1");
    EXPECT_EQ(lines[2], "chip IDs BF D7: row 10, SST(SST39LV/VF040)(+3.3V)");
    std::size_t erases = 0;
    std::size_t writes = 0;
    for (const std::string& line : lines) {
        erases += line.rfind("erase sector ", 0) == 0 ? 1 : 0;
        writes += line.rfind("write ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(erases, 128u);   // 512 KB in 4 KB sectors
    EXPECT_EQ(writes, 4096u);  // 512 KB in write units of 128 bytes
    // The read-back after the last window: every byte, in order.
    EXPECT_EQ(lines[lines.size() - 3], "read 0x00000-0x7FFFF 524288 bytes");
    EXPECT_EQ(lines[lines.size() - 2], "flash mode left, drive 1");
    EXPECT_EQ(lines.back(), "exit 0");
}

}  // namespace
}  // namespace km7::test
