// A host for the simulator's tests: it drives the task-file registers through the port
// functions, one cycle at a time, the way software on the PC reaches the drive.
#pragma once

#include <array>
#include <span>
#include <utility>
#include <vector>

#include "platform/ports.hpp"
#include "sim/simulator.hpp"

namespace km7::sim::test {

// A simulator installed as the port bus and the clock for the lifetime of the run.
struct SimRun {
    explicit SimRun(SimConfig config) : sim(std::move(config)), install(sim) {}
    Simulator sim;
    InstallSimulator install;
};

// A drive at `position` with the default identity, or the one given.
inline DriveConfig DriveAt(int position, DriveIdentity identity = {}) {
    DriveConfig drive;
    drive.position = position;
    drive.identity = std::move(identity);
    return drive;
}

using Packet = std::array<BYTE, 12>;

inline constexpr Packet kTestUnitReady{};
inline constexpr Packet kStopUnit{0x1B};
inline constexpr Packet kInquiry{0x12, 0, 0, 0, 56};
Packet UpgradePacket(WORD guard);

inline constexpr BYTE kBsy = 0x80;
inline constexpr BYTE kDrq = 0x08;
inline constexpr BYTE kErr = 0x01;
inline constexpr BYTE kFlashReady = 0x70;

// ATAPI in normal operation, on one channel, at one slot.
class AtapiHost {
public:
    explicit AtapiHost(int position = 1);

    WORD Base() const { return base_; }
    BYTE Status() { return inportb(base_ + 7); }
    BYTE AltStatus() { return inportb(base_ + 0x206); }
    void Select() { outportb(base_ + 6, select_); }
    // Polls the alternate status, 1 ms apart, until BSY is clear; false if it never clears.
    bool WaitNotBusy(int polls = 2000);
    // Polls the status, 1 ms apart, until the drive asks for or offers data.
    bool WaitRequest(int polls = 2000);

    // DEVICE RESET of the selected slot; the status right after the command.
    BYTE DeviceReset();
    // Task file and PACKET; false when the drive never asks for the packet.
    bool StartPacket(WORD byteCount = 12);
    void WritePacket(const Packet& packet);
    // The whole command: the status at its end (BSY clear).
    BYTE Run(const Packet& packet, WORD byteCount = 12);
    // INQUIRY, reading every block the drive offers; the data, or empty if none came.
    std::vector<BYTE> Inquiry(WORD byteCount = 0x0C00);
    // The upgrade packet without a wait, as the entry into flash mode sends it.
    void Upgrade(WORD guard);
    void EntryCommand();
    void LeaveCommand();
    // Polls the status until it reads exactly 0x70.
    bool WaitFlashReady(int polls = 1000);
    // Reset, upgrade packet, the long pause, the entry command; true once the status is 0x70.
    bool EnterFlashMode(WORD guard = kDefaultGuardWord);

private:
    WORD base_;
    BYTE select_;
};

// The flash-mode register steps, on one channel; the drive is already in flash mode.
class FlashHost {
public:
    explicit FlashHost(WORD base = 0x1F0) : base_(base) {}

    static BYTE A16(DWORD address) { return (address & 0x10000) != 0 ? 0x80 : 0x00; }

    void Code(BYTE code) { outportb(base_ + 2, code); }
    void Data(BYTE data) { outportb(base_ + 3, data); }
    BYTE DataRead() { return inportb(base_ + 3); }
    // A19-A17 of `address` into the features register.
    void Features(DWORD address);
    // Sector count 0x15, cylinder high, cylinder low, then the status read of the wait.
    void AddressStep(DWORD address);
    BYTE ReadStep(BYTE a16);
    void WriteStep(BYTE a16, BYTE data);
    BYTE PollStep(BYTE a16);
    BYTE ProgramStep(BYTE a16, BYTE data);

    // One byte at A16-A0 of `address`, A19-A17 as the features register stands.
    BYTE Read(DWORD address);
    void Write(DWORD address, BYTE data);
    // The same with A19-A17 written first.
    BYTE ReadAt(DWORD address);
    void WriteAt(DWORD address, BYTE data);

    // AA to 0x5555, 55 to 0x2AAA, then `command` to 0x5555.
    void Command(BYTE command);
    // AA 55 80 AA 55, then `code` at `address` (sector erase) or 0x10 at 0x5555.
    void SectorErase(DWORD address, BYTE code = 0x30);
    void ChipErase();
    std::pair<BYTE, BYTE> ReadIds();
    // Two reads of `address` that differ in bit 6.
    bool Toggling(DWORD address);
    // Reads `address` until bit 6 stops toggling; the number of reads that still toggled,
    // or -1 if it kept toggling for `maxReads`.
    int WaitToggle(DWORD address, int maxReads = 1'000'000);
    // Program command, address step, program step, toggle wait on poll steps; the byte read
    // back at the end.
    BYTE ProgramByte(DWORD address, BYTE data);
    // Program command, the page's bytes, then 5 ms for the chip to write it.
    void PageWrite(DWORD start, std::span<const BYTE> page);

private:
    WORD base_;
};

// A run whose drive at position 1 has been put into flash mode the regular way.
struct FlashModeRun : SimRun {
    explicit FlashModeRun(SimConfig config);
    FlashHost flash;
};

}  // namespace km7::sim::test
