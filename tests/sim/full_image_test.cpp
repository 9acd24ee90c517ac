// A whole chip written by raw flash-mode cycles, read back through the ports, and saved as
// the flash-out file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/sim/sim_host.hpp"

namespace km7::sim::test {
namespace {

// The seed fixes the generator's sequence, so a failing byte address can be reproduced on the next
// run.
std::vector<BYTE> RandomImage(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<BYTE> image(size);
    for (BYTE& b : image) {
        b = static_cast<BYTE>(random());
    }
    return image;
}

// Every 64 KB window with its A19-A17 in the features register, as block operations set it.
void WriteByBytes(FlashHost& flash, const std::vector<BYTE>& image) {
    flash.ChipErase();
    // WaitToggle gives 0 when bit 6 never changed and -1 when it never settled. A positive count
    // therefore shows that the erase was seen running and then ended.
    EXPECT_GT(flash.WaitToggle(0), 0);
    for (DWORD address = 0; address < image.size(); ++address) {
        // The register changes value only every 128 KB: 0x00000 and 0x10000 both write 0, and
        // 0x20000 writes 1.
        if ((address & 0xFFFF) == 0) {
            flash.Features(address);
        }
        // The erase has already left 0xFF in these bytes, so programming them can be skipped.
        if (image[address] != 0xFF &&
            flash.ProgramByte(address, image[address]) != image[address]) {
            ADD_FAILURE() << "byte at " << address;
            // Stopping at the first bad byte avoids one failure message for each byte after it.
            return;
        }
    }
}

// No erase comes first; each page write has to replace the old contents itself. The image size
// must be a multiple of pageSize, or the last subspan would reach past the end: 512 KB in 256-byte
// pages makes 2048 writes.
void WriteByPages(FlashHost& flash, const std::vector<BYTE>& image, std::size_t pageSize) {
    for (std::size_t start = 0; start < image.size(); start += pageSize) {
        if ((start & 0xFFFF) == 0) {
            flash.Features(static_cast<DWORD>(start));
        }
        flash.PageWrite(static_cast<DWORD>(start),
                        std::span<const BYTE>(image).subspan(start, pageSize));
    }
}

std::vector<BYTE> ReadBack(FlashHost& flash, std::size_t size) {
    std::vector<BYTE> bytes(size);
    for (DWORD address = 0; address < size; ++address) {
        if ((address & 0xFFFF) == 0) {
            flash.Features(address);
        }
        bytes[address] = flash.Read(address);
    }
    return bytes;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty vector, which
// then fails the comparison.
std::vector<BYTE> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct ImageCase {
    const char* name;
    int row;
    std::size_t pageSize;  // 0: byte programming
};

TEST(FullImage, WrittenByRawCyclesReadsBackEqualAndSavesAsTheFlashOutFile) {
    const ImageCase cases[] = {{"byte programming, 256 KB", 30, 0},
                               {"page writing, 512 KB", 13, 256}};
    for (const ImageCase& imageCase : cases) {
        SimConfig config;
        config.chip.row = imageCase.row;
        // Starting from zeros makes a missing erase visible, since byte programming cannot turn a
        // 0 bit back into 1.
        config.flashIn.assign(ChipSize(config.chip), 0x00);  // whatever was there before
        FlashModeRun run(config);
        const std::vector<BYTE> image = RandomImage(run.sim.Flash().size(), 7);
        if (imageCase.pageSize == 0) {
            WriteByBytes(run.flash, image);
        } else {
            WriteByPages(run.flash, image, imageCase.pageSize);
        }
        EXPECT_EQ(ReadBack(run.flash, image.size()), image) << imageCase.name;
        // The row number in the name keeps the two cases' files apart.
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("km7-sim-flash-out-" + std::to_string(imageCase.row)))
                                     .string();
        SaveFlashFile(path, run.sim.Flash());
        EXPECT_EQ(FileBytes(path), image) << imageCase.name;
        std::filesystem::remove(path);
        // This check covers the read-back cycles as well as the writing.
        EXPECT_TRUE(run.sim.Violations().empty()) << imageCase.name;
    }
}

}  // namespace
}  // namespace km7::sim::test
