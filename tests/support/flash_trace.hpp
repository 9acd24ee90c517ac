// A km7-sim port trace read back as what reached the flash chip, decoded here from the
// flash-mode register protocol of the primary channel (not with the simulator's decoder): an
// address step (sector count 0x15 with A16 in bit 7, cylinder high, cylinder low; A19-A17 in
// the features register), a read step (codes 0x20 0x08, then the sector number register
// read), a write step (data in the sector number register, codes 0x60 0x42 0x01) and a program
// step (0x60 0x42, then the poll codes 0x05 0x08). The chip's JEDEC commands are write steps:
// AA to 0x5555, 55 to 0x2AAA, the command to 0x5555; a sector erase is 0x80, AA, 55, then 0x30
// at the sector. Every event carries the number of its port cycle, from 1, as the report and
// --fault power-cut count them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace km7::test {

struct FlashEvent {
    enum Kind {
        kBlockStart,      // A19-A17 written to the features register in flash mode
        kWrite,           // a write step reached the chip (data byte or command cycle)
        kSectorErase,     // the cycle that confirmed a sector erase at `address`
        kProgramCommand,  // the cycle that ended the program command (AA 55 A0)
        kByteProgram,     // a program step after the program command: `data` to `address`
        kRead,            // a read step (not a poll): the chip's byte `data` at `address`
    };
    Kind kind;
    std::uint64_t cycle;
    unsigned address = 0;
    unsigned data = 0;
};

class FlashTraceDecoder {
public:
    explicit FlashTraceDecoder(std::function<void(const FlashEvent&)> onEvent);
    // One line of the trace.
    void Line(const std::string& line);
    // Every line of the trace file at `path`.
    void File(const std::string& path);
    // Port cycles so far.
    std::uint64_t Cycles() const { return cycle_; }

private:
    unsigned Address() const;
    void Code(unsigned value);
    void WriteCycle(unsigned data);

    std::function<void(const FlashEvent&)> onEvent_;
    std::uint64_t cycle_ = 0;
    unsigned features_ = 0, a16_ = 0, high_ = 0, low_ = 0, data_ = 0;
    int stage_ = 0;         // 1 after 0x60, 2 after 0x42; 3 after 0x20
    bool fetched_ = false;  // a read step's 0x08: the next sector number read is its byte
    int unlockStep_ = 0;
    bool eraseSetUp_ = false;
    bool programArmed_ = false;
    bool inFlashMode_ = false;
};

}  // namespace km7::test
