// Drive-link tests on the recording bus: fresh program state, the bus and a virtual clock whose
// delays land in the trace, and builders for trace lines and INQUIRY answers.
#pragma once

#include <string>
#include <vector>

#include "platform/recording_bus.hpp"
#include "platform/types.hpp"
#include "tests/driver/driver_fixture.hpp"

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

// A 56-byte INQUIRY answer of a CD-ROM device with these identity fields (blank-padded).
std::vector<BYTE> InquiryData(const std::string& vendor, const std::string& product,
                              const std::string& revision, const std::string& date);
// The answer as the 28 data-register words, low byte first.
std::vector<WORD> DataWords(const std::vector<BYTE>& data);
// Queues `values` for the next reads of `port`.
void ScriptAll(RecordingBus& bus, WORD port, const std::vector<WORD>& values);

class DriveBusTest : public DriverTest {
protected:
    void SetUp() override;
    void TearDown() override;

    Lines Trace() const { return bus_.TraceLines(); }
};

}  // namespace km7::test
