/*
 * Turns port cycles into text lines and builds the INQUIRY bytes a simulated drive answers with,
 * so that a test can compare a whole trace by value. Scripted words and expected reads both go
 * through DataWords, which keeps the two sides in step. SetUp puts the timed bus between the
 * program and the recording bus.
 */
#include "tests/drive/drive_bus_fixture.hpp"

#include <cstdio>

#include "drive/atapi.hpp"

namespace km7::test {

namespace {

// The port has no leading zeros while the value is padded to `digits`: "W8", 0x1F6, 0xA0, 2 gives
// "W8 1F6 A0".
std::string Cycle(const char* kind, WORD port, unsigned value, int digits) {
    char line[32];
    std::snprintf(line, sizeof line, "%s %X %0*X", kind, port, digits, value);
    return line;
}

// Pads or cuts `text` to exactly `length`. The caller must keep offset + length within `data`, as
// nothing is checked here.
void Place(std::vector<BYTE>& data, std::size_t offset, std::string text, std::size_t length) {
    text.resize(length, ' ');
    std::copy(text.begin(), text.end(), data.begin() + static_cast<long>(offset));
}

}  // namespace

std::string W8(WORD port, BYTE value) { return Cycle("W8", port, value, 2); }
std::string R8(WORD port, BYTE value) { return Cycle("R8", port, value, 2); }
std::string W16(WORD port, WORD value) { return Cycle("W16", port, value, 4); }
std::string R16(WORD port, WORD value) { return Cycle("R16", port, value, 4); }
std::string D(WORD ms) { return "D " + std::to_string(ms); }

// Filled at run-time start-up, so a namespace-scope constant in another source file must not copy
// it.
const Lines kPacket12 = {W8(kFeatures, 0x00), W8(kCylLow, 0x0C), W8(kCylHigh, 0x00),
                         W8(kStatus, 0xA0)};
const Lines kPacketInquiry = {W8(kFeatures, 0x00), W8(kCylLow, 0x00), W8(kCylHigh, 0x0C),
                              W8(kStatus, 0xA0)};
// The third word holds bytes 4 and 5: 0x38 asks for 56 bytes, the size InquiryData builds.
const Lines kInquiryWords = {W16(kData, 0x0012), W16(kData, 0x0000), W16(kData, 0x0038),
                             W16(kData, 0x0000), W16(kData, 0x0000), W16(kData, 0x0000)};

Lines& operator+=(Lines& lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

Lines Times(int count, const Lines& lines) {
    Lines all;
    for (int i = 0; i < count; ++i) {
        all += lines;
    }
    return all;
}

std::vector<BYTE> InquiryData(const std::string& vendor, const std::string& product,
                              const std::string& revision, const std::string& date) {
    // Peripheral type 5 (CD-ROM), removable, ATAPI version 3, additional length 0x1F.
    std::vector<BYTE> data(56, 0x00);
    data[0] = 0x05;
    data[1] = 0x80;
    data[3] = 0x32;
    data[4] = 0x1F;
    Place(data, 8, vendor, 8);
    Place(data, 16, product, 16);
    Place(data, 32, revision, 4);
    Place(data, 44, date, 10);
    return data;
}

std::vector<WORD> DataWords(const std::vector<BYTE>& data) {
    std::vector<WORD> words;
    // An odd last byte would be dropped. The low byte comes first, so 'K', 'A' (4B 41) becomes
    // 0x414B.
    for (std::size_t k = 0; k + 1 < data.size(); k += 2) {
        words.push_back(static_cast<WORD>(data[k] | data[k + 1] << 8));
    }
    return words;
}

Lines DataReads(const std::vector<BYTE>& data) {
    Lines lines;
    for (WORD word : DataWords(data)) {
        lines.push_back(R16(kData, word));
    }
    return lines;
}

void ScriptAll(RecordingBus& bus, WORD port, const std::vector<WORD>& values) {
    for (WORD value : values) {
        bus.Script(port, {value});
    }
}

void DriveBusTest::SetUp() {
    UiTest::SetUp();
    InstallPortBus(&timed_);
}

void DriveBusTest::TearDown() { UiTest::TearDown(); }

}  // namespace km7::test
