// Drive-link tests on the recording bus: fresh program state, the bus and a virtual clock whose
// delays land in the trace, and builders for trace lines and INQUIRY answers.
#pragma once

#include <string>
#include <vector>

#include "drive/drive_link.hpp"
#include "platform/recording_bus.hpp"
#include "platform/types.hpp"
#include "tests/ui/ui_fixture.hpp"

namespace km7::test {

using Lines = std::vector<std::string>;

// "W8 1F6 A0", "R8 3F6 FF", "W16 1F0 0012", "R16 1F0 4B41", "D 5".
std::string W8(WORD port, BYTE value);
std::string R8(WORD port, BYTE value);
std::string W16(WORD port, WORD value);
std::string R16(WORD port, WORD value);
std::string D(WORD ms);

Lines& operator+=(Lines& lines, const Lines& more);
Lines Times(int count, const Lines& lines);

// Task-file registers of the primary channel.
inline constexpr WORD kData = 0x1F0, kFeatures = 0x1F1, kSectorCount = 0x1F2, kSectorNumber = 0x1F3,
                      kCylLow = 0x1F4, kCylHigh = 0x1F5, kDriveHead = 0x1F6, kStatus = 0x1F7,
                      kAltStatus = 0x3F6;

// PACKET with a byte count of 12, as STOP UNIT, TEST UNIT READY and the upgrade packet send it.
extern const Lines kPacket12;
// PACKET with the INQUIRY's byte count of 0x0C00.
extern const Lines kPacketInquiry;
// The INQUIRY packet 12 00 00 00 38 00 ..., low byte first.
extern const Lines kInquiryWords;

// A 56-byte INQUIRY answer of a CD-ROM device with these identity fields (blank-padded).
std::vector<BYTE> InquiryData(const std::string& vendor, const std::string& product,
                              const std::string& revision, const std::string& date);
// The answer as the 28 data-register words, low byte first.
std::vector<WORD> DataWords(const std::vector<BYTE>& data);
// The 28 data-register reads that deliver `data`.
Lines DataReads(const std::vector<BYTE>& data);
// Queues `values` for the next reads of `port`.
void ScriptAll(RecordingBus& bus, WORD port, const std::vector<WORD>& values);

// Forwards to the recording bus and charges every cycle 1 us of virtual time, as the
// simulator does, so that a wait bounded by time ends on a drive that never comes ready.
class TimedBus final : public PortBus {
public:
    TimedBus(PortBus& bus, VirtualClock& clock) : bus_(bus), clock_(clock) {}
    BYTE ReadByte(WORD port) override {
        Tick();
        return bus_.ReadByte(port);
    }
    void WriteByte(WORD port, BYTE value) override {
        Tick();
        bus_.WriteByte(port, value);
    }
    WORD ReadWord(WORD port) override {
        Tick();
        return bus_.ReadWord(port);
    }
    void WriteWord(WORD port, WORD value) override {
        Tick();
        bus_.WriteWord(port, value);
    }

private:
    void Tick() { clock_.Advance(1); }

    PortBus& bus_;
    VirtualClock& clock_;
};

class DriveBusTest : public UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    Lines Trace() const { return bus_.TraceLines(); }

    DriveLink link;  // fresh for each test, at the primary master

private:
    TimedBus timed_{bus_, clock_};
};

}  // namespace km7::test
