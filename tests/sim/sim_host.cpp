/*
 * Drives the simulated IDE ports the way a host program would, so that tests can state drive
 * commands and flash operations in a few calls. AtapiHost resets the drive, sends packets and
 * switches flash mode on and off. Once it is on, FlashHost builds chip accesses from register
 * codes: an address step first, then a read, write, poll or program step, with erase and program
 * commands composed from those. A19-A17 live in the features register and persist between calls,
 * so callers set them before using the functions that send just A16-A0. Waiting goes through polls
 * and delay().
 */
#include "tests/sim/sim_host.hpp"

#include <gtest/gtest.h>

#include "platform/clock.hpp"

namespace km7::sim::test {

// The guard word goes low byte first: 0x1234 puts 0x34 in byte 10 and 0x12 in byte 11.
Packet UpgradePacket(WORD guard) {
    Packet packet{0xF4};
    packet[10] = static_cast<BYTE>(guard & 0xFF);
    packet[11] = static_cast<BYTE>(guard >> 8);
    return packet;
}

// Positions 1 and 2 use the ports at 0x1F0, higher ones those at 0x170; odd is master, even is
// slave. Position 3 thus becomes 0x170 with select value 0xA0.
AtapiHost::AtapiHost(int position)
    : base_(position <= 2 ? 0x1F0 : 0x170), select_(position % 2 == 1 ? 0xA0 : 0xB0) {}

bool AtapiHost::WaitNotBusy(int polls) {
    for (int i = 0; i < polls; ++i) {
        if ((AltStatus() & kBsy) == 0) {
            return true;
        }
        delay(1);
    }
    return false;
}

bool AtapiHost::WaitRequest(int polls) {
    for (int i = 0; i < polls; ++i) {
        // DRQ counts only while BSY is clear, so both bits are masked and compared together.
        if ((Status() & (kBsy | kDrq)) == kDrq) {
            return true;
        }
        delay(1);
    }
    return false;
}

// The returned status is the one read right after the reset command, before the wait, so a caller
// can see whether the drive reacted to it.
BYTE AtapiHost::DeviceReset() {
    Select();
    outportb(base_ + 7, 0x08);
    const BYTE status = AltStatus();
    WaitNotBusy();
    return status;
}

bool AtapiHost::StartPacket(WORD byteCount) {
    outportb(base_ + 1, 0x00);
    outportb(base_ + 4, static_cast<BYTE>(byteCount & 0xFF));
    outportb(base_ + 5, static_cast<BYTE>(byteCount >> 8));
    // The command goes last because writing it starts the drive, which needs the byte count in
    // place by then.
    outportb(base_ + 7, 0xA0);
    return WaitRequest();
}

void AtapiHost::WritePacket(const Packet& packet) {
    for (std::size_t i = 0; i < packet.size(); i += 2) {
        // Two packet bytes form one word, the first in the low half.
        outport(base_, static_cast<WORD>(packet[i] | (packet[i + 1] << 8)));
    }
}

BYTE AtapiHost::Run(const Packet& packet, WORD byteCount) {
    if (!StartPacket(byteCount)) {
        return Status();
    }
    WritePacket(packet);
    // The polls are a millisecond apart, which allows up to 200 virtual seconds, enough to sit
    // through an upgrade packet's preparation.
    WaitNotBusy(200'000);
    return Status();
}

std::vector<BYTE> AtapiHost::Inquiry(WORD byteCount) {
    std::vector<BYTE> data;
    if (!StartPacket(byteCount)) {
        return data;
    }
    WritePacket(kInquiry);
    // The drive may hand over its data in several blocks, so the loop goes on until DRQ is no
    // longer set. The byte count is read anew for each block.
    while (WaitNotBusy() && (Status() & kDrq) != 0) {
        const int bytes = inportb(base_ + 4) | (inportb(base_ + 5) << 8);
        for (int i = 0; i < bytes; i += 2) {
            const WORD word = inport(base_);
            data.push_back(static_cast<BYTE>(word & 0xFF));
            data.push_back(static_cast<BYTE>(word >> 8));
        }
    }
    return data;
}

// Returns while the drive is still preparing; the caller has to let that time pass before
// EntryCommand.
void AtapiHost::Upgrade(WORD guard) {
    if (StartPacket()) {
        WritePacket(UpgradePacket(guard));
    }
}

void AtapiHost::EntryCommand() {
    outportb(base_ + 3, 0x2A);
    outportb(base_ + 7, 0x80);
}

void AtapiHost::LeaveCommand() {
    outportb(base_ + 2, 0x88);
    outportb(base_ + 1, 0x03);
    outportb(base_ + 7, 0x81);
    inportb(base_ + 7);
}

// The status must equal kFlashReady exactly. The drive is selected again after each miss, and no
// delay is made.
bool AtapiHost::WaitFlashReady(int polls) {
    for (int i = 0; i < polls; ++i) {
        if (Status() == kFlashReady) {
            return true;
        }
        Select();
    }
    return false;
}

bool AtapiHost::EnterFlashMode(WORD guard) {
    DeviceReset();
    Upgrade(guard);
    delay(1000);
    EntryCommand();
    return WaitFlashReady();
}

void FlashHost::Features(DWORD address) {
    // For 0xB0001 the value is 5: A19 and A17 set, A18 clear.
    outportb(base_ + 1, static_cast<BYTE>((address >> 17) & 0x07));
}

void FlashHost::AddressStep(DWORD address) {
    // A16 travels in the code byte itself and is repeated in the codes of the step that follows.
    Code(0x15 | A16(address));
    outportb(base_ + 5, static_cast<BYTE>((address >> 8) & 0xFF));
    outportb(base_ + 4, static_cast<BYTE>(address & 0xFF));
    inportb(base_ + 7);
}

BYTE FlashHost::ReadStep(BYTE a16) {
    Code(0x20 | a16);
    Code(0x08 | a16);
    return DataRead();
}

void FlashHost::WriteStep(BYTE a16, BYTE data) {
    Data(data);
    Code(0x60 | a16);
    Code(0x42 | a16);
    Code(0x01 | a16);
}

BYTE FlashHost::PollStep(BYTE a16) {
    Code(0x05 | a16);
    Code(0x08 | a16);
    return DataRead();
}

BYTE FlashHost::ProgramStep(BYTE a16, BYTE data) {
    Data(data);
    Code(0x60 | a16);
    Code(0x42 | a16);
    // The poll's 0x05 takes the place of the write step's closing 0x01, so the first status byte
    // is read without another address step.
    return PollStep(a16);
}

BYTE FlashHost::Read(DWORD address) {
    AddressStep(address);
    return ReadStep(A16(address));
}

void FlashHost::Write(DWORD address, BYTE data) {
    AddressStep(address);
    WriteStep(A16(address), data);
}

BYTE FlashHost::ReadAt(DWORD address) {
    Features(address);
    return Read(address);
}

void FlashHost::WriteAt(DWORD address, BYTE data) {
    Features(address);
    Write(address, data);
}

void FlashHost::Command(BYTE command) {
    Write(0x5555, 0xAA);
    Write(0x2AAA, 0x55);
    Write(0x5555, command);
}

void FlashHost::SectorErase(DWORD address, BYTE code) {
    Command(0x80);
    // An erase needs a second unlock pair after 0x80, and its last write goes to the sector's own
    // address instead of 0x5555.
    Write(0x5555, 0xAA);
    Write(0x2AAA, 0x55);
    Write(address, code);
}

void FlashHost::ChipErase() {
    Command(0x80);
    Command(0x10);
}

std::pair<BYTE, BYTE> FlashHost::ReadIds() {
    Command(0x90);
    const BYTE manufacturer = Read(0);
    const BYTE device = Read(1);
    // Leaves ID mode, so that later reads return array data again.
    Command(0xF0);
    return {manufacturer, device};
}

bool FlashHost::Toggling(DWORD address) { return ((Read(address) ^ Read(address)) & 0x40) != 0; }

// Counts the reads before bit 6 repeats: the sequence 1, 0, 1, 1 returns 2. A result of -1 means
// it was still toggling after maxReads.
int FlashHost::WaitToggle(DWORD address, int maxReads) {
    BYTE previous = Read(address);
    for (int reads = 0; reads < maxReads; ++reads) {
        const BYTE current = Read(address);
        if (((previous ^ current) & 0x40) == 0) {
            return reads;
        }
        previous = current;
    }
    return -1;
}

BYTE FlashHost::ProgramByte(DWORD address, BYTE data) {
    Command(0xA0);
    // Command left 0x5555 as the current address, so the target has to be set before the program
    // step.
    AddressStep(address);
    const BYTE a16 = A16(address);
    BYTE current = ProgramStep(a16, data);
    for (int polls = 0; polls < 100'000; ++polls) {
        const BYTE previous = current;
        current = PollStep(a16);
        if (((previous ^ current) & 0x40) == 0) {
            break;
        }
    }
    // Reads the last polled byte once more without codes. If the polls run out, the caller still
    // gets that byte and must compare it.
    return DataRead();
}

void FlashHost::PageWrite(DWORD start, std::span<const BYTE> page) {
    Command(0xA0);
    for (std::size_t i = 0; i < page.size(); ++i) {
        Write(start + static_cast<DWORD>(i), page[i]);
    }
    // The pause ends the page load and gives the chip time to write before the next access.
    delay(5);
}

FlashModeRun::FlashModeRun(SimConfig config) : SimRun(std::move(config)) {
    // The SimRun base is built first, so its bus is already installed when these port cycles run.
    // A failed entry is recorded, but construction goes on.
    EXPECT_TRUE(AtapiHost().EnterFlashMode());
}

}  // namespace km7::sim::test
