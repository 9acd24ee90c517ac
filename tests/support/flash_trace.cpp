/*
 * Turns the text lines of a port trace into flash events handed to a callback. Line counts the
 * port cycles, latches the register values and gives the sector count codes to Code, which tracks
 * the step in stage_. Finished write steps go on to WriteCycle, which tracks the unlock sequence.
 * State carries over between lines, so a trace has to be fed in order from its start.
 */
#include "tests/support/flash_trace.hpp"

#include <cstdio>
#include <fstream>
#include <utility>

namespace km7::test {

FlashTraceDecoder::FlashTraceDecoder(std::function<void(const FlashEvent&)> onEvent)
    : onEvent_(std::move(onEvent)) {}

void FlashTraceDecoder::File(const std::string& path) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        Line(line);
    }
}

void FlashTraceDecoder::Line(const std::string& line) {
    char kind[4] = {};
    unsigned port = 0;
    unsigned value = 0;
    if (std::sscanf(line.c_str(), "%3s %x %x", kind, &port, &value) != 3) {
        return;  // a delay or a key: no port cycle
    }
    // Word cycles are counted as well, although only byte cycles are decoded; otherwise the event
    // numbers would drift from the trace's own cycles.
    ++cycle_;
    const std::string cycle = kind;
    if (cycle == "R8") {
        if (port == 0x1F3 && fetched_) {
            onEvent_({FlashEvent::kRead, cycle_, Address(), value});
        }
        fetched_ = false;
        return;
    }
    if (cycle != "W8") {
        return;
    }
    switch (port) {
        case 0x1F1:
            features_ = value;
            if (inFlashMode_) {
                onEvent_({FlashEvent::kBlockStart, cycle_, Address()});
            }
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

unsigned FlashTraceDecoder::Address() const {
    // Features 5, A16 set and cylinders 0x12 and 0x34 give 0xA0000 + 0x10000 + 0x1234 = 0xB1234;
    // the shift by 9 moves bit 7 to bit 16.
    return ((features_ & 7) << 17) | ((a16_ & 0x80) << 9) | (high_ << 8) | low_;
}

void FlashTraceDecoder::Code(unsigned value) {
    const unsigned code = value & 0x7F;
    a16_ = code == 0x15 ? value & 0x80 : a16_;
    // Tested before stage_ changes below, because stage 3 means that the code just before this one
    // was 0x20.
    fetched_ = code == 0x08 && stage_ == 3;
    if (code == 0x60) {
        stage_ = 1;
    } else if (code == 0x42 && stage_ == 1) {
        stage_ = 2;
    } else if (code == 0x01 && stage_ == 2) {
        stage_ = 0;
        WriteCycle(data_);
    } else if (code == 0x05 && stage_ == 2) {
        stage_ = 0;
        // One program command covers one byte: the flag is used up here, and a program step
        // without it raises no event.
        if (programArmed_) {
            programArmed_ = false;
            onEvent_({FlashEvent::kByteProgram, cycle_, Address(), data_});
        }
    } else if (code == 0x20) {
        stage_ = 3;
    } else {
        stage_ = 0;
    }
}

void FlashTraceDecoder::WriteCycle(unsigned data) {
    const unsigned address = Address();
    onEvent_({FlashEvent::kWrite, cycle_, address, data});
    // Only A14-A0 count for the unlock addresses, so 0x15555 is taken as 0x5555.
    const unsigned unlock = address & 0x7FFF;
    if (unlockStep_ == 0 && unlock == 0x5555 && data == 0xAA) {
        unlockStep_ = 1;
    } else if (unlockStep_ == 1 && unlock == 0x2AAA && data == 0x55) {
        unlockStep_ = 2;
    } else if (unlockStep_ == 2 && eraseSetUp_ && data == 0x30) {
        // This case stands before the general command case, so that a sector address ending in
        // 0x5555 still counts as an erase.
        onEvent_({FlashEvent::kSectorErase, cycle_, address});
        eraseSetUp_ = false;
        unlockStep_ = 0;
    } else if (unlockStep_ == 2 && unlock == 0x5555) {
        eraseSetUp_ = data == 0x80;
        programArmed_ = data == 0xA0;
        if (programArmed_) {
            onEvent_({FlashEvent::kProgramCommand, cycle_, address});
        }
        unlockStep_ = 0;
    } else {
        unlockStep_ = 0;
    }
}

}  // namespace km7::test
