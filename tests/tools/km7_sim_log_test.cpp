// km7-sim --log: the run told in operations. Its erases and write units are checked against
// the port trace of the same run, decoded here from the flash-mode register protocol.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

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

// The flash-mode protocol of the primary channel: an address step (sector count 0x15 with A16
// in bit 7, cylinder high, cylinder low; A19-A17 in the features register), a write step
// (data in the sector number register, codes 0x60 0x42 0x01) and a program step (0x60 0x42,
// then the poll codes 0x05 0x08). The chip's JEDEC commands are write steps: AA to 0x5555, 55
// to 0x2AAA, the command to 0x5555; a sector erase is 0x80, AA, 55, then 0x30 at the sector.
// A write unit starts with A19-A17 written to the features register, and its bytes follow a
// 0xA0 command each; a byte programmed again in the same unit is a further attempt.
class TraceDecoder {
public:
    void Line(const std::string& line) {
        unsigned port = 0;
        unsigned value = 0;
        if (std::sscanf(line.c_str(), "W8 %x %x", &port, &value) != 2) {
            return;
        }
        switch (port) {
            case 0x1F1:
                features_ = value;
                blockStarted_ = blockStarted_ || inFlashMode_;
                break;
            case 0x1F2:
                Code(value);
                break;
            case 0x1F3:
                data_ = value;
                break;
            case 0x1F4:
                low_ = value;
                break;
            case 0x1F5:
                high_ = value;
                break;
            case 0x1F7:
                inFlashMode_ = value == 0x80 || (inFlashMode_ && value != 0x81);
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
    unsigned Address() const {
        return ((features_ & 7) << 17) | ((a16_ & 0x80) << 9) | (high_ << 8) | low_;
    }
    void Code(unsigned value) {
        const unsigned code = value & 0x7F;
        a16_ = code == 0x15 ? value & 0x80 : a16_;
        if (code == 0x60) {
            stage_ = 1;
        } else if (code == 0x42 && stage_ == 1) {
            stage_ = 2;
        } else if (code == 0x01 && stage_ == 2) {
            stage_ = 0;
            WriteCycle(Address(), data_);
        } else if (code == 0x05 && stage_ == 2) {
            stage_ = 0;
            if (programArmed_) {
                programArmed_ = false;
                Program(Address());
            }
        } else {
            stage_ = 0;
        }
    }
    void WriteCycle(unsigned address, unsigned data) {
        const unsigned unlock = address & 0x7FFF;
        if (unlockStep_ == 0 && unlock == 0x5555 && data == 0xAA) {
            unlockStep_ = 1;
        } else if (unlockStep_ == 1 && unlock == 0x2AAA && data == 0x55) {
            unlockStep_ = 2;
        } else if (unlockStep_ == 2 && eraseSetUp_ && data == 0x30) {
            ops_.erases.push_back(address);
            eraseSetUp_ = false;
            unlockStep_ = 0;
        } else if (unlockStep_ == 2 && unlock == 0x5555) {
            eraseSetUp_ = data == 0x80;
            programArmed_ = data == 0xA0;
            unlockStep_ = 0;
        } else {
            unlockStep_ = 0;
        }
    }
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
    unsigned features_ = 0, a16_ = 0, high_ = 0, low_ = 0, data_ = 0;
    int stage_ = 0;
    int unlockStep_ = 0;
    bool eraseSetUp_ = false;
    bool programArmed_ = false;
    bool inFlashMode_ = false;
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

    TraceDecoder decoder;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        decoder.Line(line);
    }
    const Operations fromTrace = decoder.Result();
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
