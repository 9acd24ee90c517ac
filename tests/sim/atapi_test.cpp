// The drive in normal operation: reset, the PACKET protocol and its four commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "tests/sim/sim_host.hpp"

namespace km7::sim::test {
namespace {

// Cuts out part of an answer as text, padding spaces included. The range is not checked: it must
// lie inside the data.
std::string Field(const std::vector<BYTE>& data, std::size_t offset, std::size_t length) {
    return std::string(data.begin() + static_cast<long>(offset),
                       data.begin() + static_cast<long>(offset + length));
}

// Vendor and product are shorter than their 8- and 16-byte fields, so the tests also see the
// padding.
SimConfig WithIdentity() {
    SimConfig config;
    config.drives[0].identity = {"VNDR", "PRODUCT-X", "2.05", "2004/11/30"};
    return config;
}

TEST(AtapiReset, IsBusyForAMomentThenShowsTheAtapiSignature) {
    SimRun run({});
    AtapiHost host;
    EXPECT_EQ(host.DeviceReset() & kBsy, kBsy);
    EXPECT_EQ(host.AltStatus() & (kBsy | kDrq), 0);
    // 0x14 and 0xEB in the cylinder registers mark a packet device; the ATA disk tested below
    // shows zeros there.
    EXPECT_EQ(inportb(0x1F4), 0x14);
    EXPECT_EQ(inportb(0x1F5), 0xEB);
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(AtapiInquiry, CarriesTheIdentityAtItsOffsets) {
    SimRun run(WithIdentity());
    AtapiHost host;
    host.DeviceReset();
    const std::vector<BYTE> data = host.Inquiry(0x0C00);
    ASSERT_EQ(data.size(), 56u);
    EXPECT_EQ(data[0], 0x05);  // CD/DVD unit
    EXPECT_EQ(data[1], 0x80);  // removable medium
    EXPECT_EQ(data[3], 0x31);
    EXPECT_EQ(Field(data, 8, 8), "VNDR    ");
    EXPECT_EQ(Field(data, 16, 16), "PRODUCT-X       ");
    EXPECT_EQ(Field(data, 32, 4), "2.05");
    EXPECT_EQ(Field(data, 44, 10), "2004/11/30");
    EXPECT_EQ(host.Status() & (kBsy | kDrq | kErr), 0);
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(AtapiInquiry, OffersAllFiftySixBytesAsTwentyEightWordsInOneBlock) {
    SimRun run(WithIdentity());
    AtapiHost host;
    host.DeviceReset();
    ASSERT_TRUE(host.StartPacket(0x0C00));
    host.WritePacket(kInquiry);
    ASSERT_TRUE(host.WaitRequest());
    // The drive replaces the limit the host put in these two registers with the size of the block
    // it offers: low byte 56, high byte 0.
    EXPECT_EQ(inportb(0x1F4) | (inportb(0x1F5) << 8), 56);
    EXPECT_EQ(inportb(0x1F2), 0x02);  // data, drive to host
    std::vector<BYTE> data;
    for (int word = 0; word < 28; ++word) {
        const WORD value = inport(0x1F0);
        // The low half of each word is the earlier byte. After the 28th word all 56 bytes are
        // taken, so DRQ has to be off.
        data.push_back(static_cast<BYTE>(value & 0xFF));
        data.push_back(static_cast<BYTE>(value >> 8));
    }
    EXPECT_EQ(Field(data, 16, 16), "PRODUCT-X       ");
    EXPECT_EQ(host.Status() & (kBsy | kDrq | kErr), 0);
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(AtapiInquiry, ASmallByteCountSplitsTheDataIntoBlocks) {
    SimRun run(WithIdentity());
    AtapiHost host;
    host.DeviceReset();
    const std::vector<BYTE> whole = host.Inquiry(0x0C00);
    // At 12 bytes a block, 56 bytes need at least five blocks (4 x 12 = 48, then 8); joined, they
    // must equal the unsplit answer.
    const std::vector<BYTE> inBlocks = host.Inquiry(12);
    EXPECT_EQ(inBlocks, whole);
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(AtapiPacket, AsksForThePacketWithDrqAndTheCommandPhase) {
    SimRun run({});
    AtapiHost host;
    host.DeviceReset();
    outportb(0x1F1, 0x00);
    // Low byte 0x00 and high byte 0x0C make the limit 0x0C00, which has to be in place before 0xA0
    // (PACKET) starts the command.
    outportb(0x1F4, 0x0C);
    outportb(0x1F5, 0x00);
    outportb(0x1F7, 0xA0);
    EXPECT_EQ(host.Status() & kBsy, kBsy);
    ASSERT_TRUE(host.WaitRequest());
    EXPECT_EQ(inportb(0x1F2), 0x01);  // command phase
    host.WritePacket(kTestUnitReady);
    // TEST UNIT READY moves no data, so the command ends after the packet without another DRQ.
    EXPECT_TRUE(host.WaitNotBusy());
    EXPECT_EQ(host.Status() & (kDrq | kErr), 0);
}

TEST(AtapiPacket, StopUnitTakesItsTimeAndEndsWithoutError) {
    SimRun run({});
    AtapiHost host;
    host.DeviceReset();
    ASSERT_TRUE(host.StartPacket());
    host.WritePacket(kStopUnit);
    // Still busy after 50 ms and finished by 150 ms: the two checks bracket the time the command
    // takes.
    delay(50);
    EXPECT_EQ(host.AltStatus() & kBsy, kBsy);
    delay(100);
    EXPECT_EQ(host.AltStatus() & (kBsy | kDrq | kErr), 0);
}

TEST(AtapiPacket, WhatTheDriveDoesNotKnowEndsWithErr) {
    SimRun run({});
    AtapiHost host;
    host.DeviceReset();
    const Packet readCapacity{0x25};
    // The opcode is that of INQUIRY, which the drive knows; bit 0 of byte 1 asks for a vital
    // product data page, so the drive must look past the opcode to refuse it.
    const Packet vitalProductData{0x12, 0x01, 0x00, 0x00, 56};
    for (const Packet& packet : {readCapacity, vitalProductData}) {
        EXPECT_EQ(host.Run(packet) & kErr, kErr) << int{packet[0]};
        EXPECT_EQ(inportb(0x1F1) & 0x04, 0x04);  // aborted
    }
    EXPECT_EQ(host.Run(kTestUnitReady) & kErr, 0);  // the next command starts clean
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(AtapiPacket, LeaveCommandInNormalOperationIsRejectedWithoutViolation) {
    SimRun run({});
    AtapiHost host;
    host.DeviceReset();
    host.LeaveCommand();
    // 0x51 is the ready status 0x50 with ERR (0x01) added: the command fails, but the drive stays
    // ready.
    EXPECT_EQ(host.Status(), 0x51);
    EXPECT_FALSE(run.sim.InFlashMode());
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(AtapiChannels, OnlyTheSlotWithADriveAnswers) {
    SimConfig config;
    config.drives[0].position = 4;
    config.floatingBus = 0x7F;
    SimRun run(config);
    // Position 3 shares the second channel with the drive at 4, so only the device bit keeps them
    // apart; 1 and 2 are on the other channel.
    for (int position : {1, 2, 3}) {
        AtapiHost empty(position);
        empty.Select();
        EXPECT_EQ(empty.Status(), 0x7F) << position;
        EXPECT_EQ(empty.AltStatus(), 0x7F) << position;
        EXPECT_EQ(inportb(empty.Base() + 4), 0x7F) << position;
    }
    AtapiHost slave(4);
    slave.DeviceReset();
    EXPECT_EQ(slave.Inquiry().size(), 56u);
    EXPECT_TRUE(run.sim.Violations().empty());
}

TEST(AtapiChannels, TwoDrivesOnOneChannelAnswerByTheDeviceBit) {
    SimConfig config;
    config.drives = {DriveAt(1, {"MASTER", "M", "1", "1"}), DriveAt(2, {"SLAVE", "S", "2", "2"})};
    SimRun run(config);
    AtapiHost master(1);
    AtapiHost slave(2);
    // If the device bit were ignored, both inquiries would return the same identity.
    slave.DeviceReset();
    EXPECT_EQ(Field(slave.Inquiry(), 8, 8), "SLAVE   ");
    master.DeviceReset();
    EXPECT_EQ(Field(master.Inquiry(), 8, 8), "MASTER  ");
}

// A hard disk in the slot: it knows no packet command, so its cylinder registers keep the ATA
// signature after power-on, and every command it gets, the drive's own included, is aborted
// and recorded.
TEST(AtaDisk, CarriesTheAtaSignatureAbortsEveryCommandAndRecordsIt) {
    SimConfig config;
    config.drives[0].position = 3;
    config.drives[0].ataDisk = true;
    SimRun run(config);
    // 0x176 is the drive/head register of the second channel; with bit 4 clear, 0xA0 selects its
    // master, position 3.
    outportb(0x176, 0xA0);
    EXPECT_EQ(inportb(0x177), 0x50);  // ready for commands
    EXPECT_EQ(inportb(0x174), 0x00);
    EXPECT_EQ(inportb(0x175), 0x00);
    for (BYTE command : {BYTE{0x08}, BYTE{0xA0}, BYTE{0x80}, BYTE{0x81}}) {
        outportb(0x177, command);
        EXPECT_EQ(inportb(0x177), 0x51) << int{command};  // ERR
        EXPECT_EQ(inportb(0x171), 0x04) << int{command};  // ABRT
        EXPECT_EQ(inportb(0x174), 0x00) << "no packet signature after a reset";
    }
    // Commands are recorded per position in order of arrival, and apart from the violations, which
    // stay empty.
    EXPECT_EQ(run.sim.DiskCommands(3), (std::vector<BYTE>{0x08, 0xA0, 0x80, 0x81}));
    EXPECT_TRUE(run.sim.DiskCommands(1).empty());
    EXPECT_FALSE(run.sim.InFlashMode(3));
    EXPECT_TRUE(run.sim.Violations().empty());
}

}  // namespace
}  // namespace km7::sim::test
