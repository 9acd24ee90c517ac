/*
 * Simulates the drive's answers to register, data and packet cycles in virtual time. A command
 * usually sets a busy time and the step that follows it; no timer runs, so the next cycle at or
 * after the deadline carries out that step through Finish before it is handled itself. A packet
 * command passes through asking for the packet, executing it, and offering data block by block or
 * completing. A valid upgrade packet arms the drive, and the entry command then switches it to
 * flash mode, where register writes go to the decoder and the chip until the leave command.
 */
#include "sim/atapi_drive.hpp"

#include <algorithm>
#include <string>

namespace km7::sim {
namespace {

constexpr BYTE kDeviceReset = 0x08;
constexpr BYTE kPacket = 0xA0;
constexpr BYTE kEnterFlash = 0x80;
constexpr BYTE kLeaveFlash = 0x81;
constexpr BYTE kEnterFlashSectorNumber = 0x2A;
constexpr BYTE kLeaveFeatures = 0x03;

constexpr BYTE kStatusReady = 0x50;  // DRDY, DSC
constexpr BYTE kStatusError = 0x51;  // DRDY, DSC, ERR

constexpr BYTE kAbort = 0x04;  // ABRT in the error register, below the sense key
constexpr BYTE kNotReady = 0x2;
constexpr BYTE kIllegalRequest = 0x5;

constexpr BYTE kTestUnitReady = 0x00;
constexpr BYTE kInquiry = 0x12;
constexpr BYTE kStartStopUnit = 0x1B;
constexpr BYTE kUpgrade = 0xF4;

// Fixed-width text as INQUIRY has it: short text is filled up with spaces, long text is cut. "AB"
// in a field of 8 becomes AB and six spaces.
template <std::size_t N>
void PutField(std::array<BYTE, N>& data, std::size_t offset, const std::string& text,
              std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        data[offset + i] = i < text.size() ? static_cast<BYTE>(text[i]) : BYTE{' '};
    }
}

}  // namespace

AtapiDrive::AtapiDrive(SimContext& context, const DriveConfig& config, WORD guardWord,
                       FlashChip& chip)
    : context_(context),
      decoder_(context, registers_, chip),
      chip_(chip),
      config_(config),
      guardWord_(guardWord) {
    // Standard INQUIRY data of a CD/DVD unit with removable media; the date sits in the
    // vendor-specific area.
    constexpr std::array<BYTE, 8> kHeader{0x05, 0x80, 0x00, 0x31, 0x5B, 0x00, 0x00, 0x00};
    std::copy(kHeader.begin(), kHeader.end(), inquiry_.begin());
    const DriveIdentity& identity = config.identity;
    PutField(inquiry_, 8, identity.vendor, 8);
    PutField(inquiry_, 16, identity.product, 16);
    PutField(inquiry_, 32, identity.revision, 4);
    PutField(inquiry_, 36, "", 8);
    PutField(inquiry_, 44, identity.date, 10);
    if (config_.ataDisk) {
        // The ATA signature after power-on (sector count and number 1, cylinder 0x0000), and
        // a disk ready for commands.
        registers_[kSectorCount] = 0x01;
        registers_[kSectorNumber] = 0x01;
        interruptReason_ = 0x01;
        idleStatus_ = kStatusReady;
    }
}

// Sets the mode before telling the observer. Called directly, without the entry command, it leaves
// flashEntryCycle_ as it was.
void AtapiDrive::StartInFlashMode() {
    flashMode_ = true;
    decoder_.Enter();
    if (context_.observer != nullptr) {
        context_.observer->FlashModeEntered(config_.position);
    }
}

bool AtapiDrive::InFlashMode() {
    // The entry's busy time may have run out with no cycle since, so it is ended before the mode
    // is read.
    Update();
    return flashMode_;
}

BYTE AtapiDrive::ReadAfterBusy(int reg) {
    // Each step Finish can take leaves the busy phase, so the Read that follows cannot come back
    // here.
    Finish(then_);
    return Read(reg);
}

void AtapiDrive::WriteAfterBusy(int reg, BYTE value) {
    Finish(then_);
    Write(reg, value);
}

void AtapiDrive::Latch(int reg, BYTE value) {
    // An ended busy time can itself write registers, such as the reset signature or a block's
    // size. It goes first, so that it cannot overwrite this newer value later.
    Update();
    if (reg != kCommand) {
        registers_[reg] = value;
    }
}

WORD AtapiDrive::ReadData() {
    Update();
    if (flashMode_ || phase_ != Phase::kDataIn) {
        context_.Violate("data register read while the drive offers no data");
        return 0;
    }
    // The lower byte of the word is the earlier one in the data.
    const WORD word = static_cast<WORD>(inquiry_[dataOffset_] | (inquiry_[dataOffset_ + 1] << 8));
    dataOffset_ += 2;
    if (dataOffset_ >= blockEnd_) {
        // A block of odd length ends inside a word. With 5 bytes, the third read moves the offset
        // to 6, and it is set back to 5 so that it meets the data length exactly.
        dataOffset_ = blockEnd_;
        if (dataOffset_ >= dataLength_) {
            Complete(kStatusReady, 0);
        } else {
            // More data is left: the host sees busy for a moment and then the next block, with its
            // own byte count.
            BusyFor(kDataBlockGapMicros, Then::kOfferData);
        }
    }
    return word;
}

void AtapiDrive::WriteData(WORD value) {
    Update();
    if (flashMode_ || phase_ != Phase::kPacket) {
        context_.Violate("packet word written while the drive asks for none");
        return;
    }
    packet_[packetBytes_++] = static_cast<BYTE>(value & 0xFF);
    packet_[packetBytes_++] = static_cast<BYTE>(value >> 8);
    // Six words fill the 12 bytes. The count goes back to zero before the packet runs, ready for
    // the next one.
    if (packetBytes_ == packet_.size()) {
        packetBytes_ = 0;
        ExecutePacket();
    }
}

void AtapiDrive::ObserveFetch() {
    // Only a fetch that the decoder reports as just completed is told to the chip, with the
    // address it was made from.
    if (flashMode_ && decoder_.ReadJustCompleted()) {
        chip_.ObserveRead(decoder_.ReadAddress());
    }
}

void AtapiDrive::ReportStepInNormalOperation(BYTE value) {
    context_.Violate("flash-mode step (sector count " + Hex(value) + ") in normal operation");
}

// Replaces whatever step was pending. That is how a device reset cancels a command still under
// way.
void AtapiDrive::BusyFor(std::uint64_t micros, Then then) {
    phase_ = Phase::kBusy;
    then_ = then;
    busyUntil_ = context_.Now() + micros;
}

void AtapiDrive::FailAfter(std::uint64_t micros, BYTE senseKey) {
    // The sense key goes in the upper half: illegal request, 5, gives 0x54. The value is kept
    // aside until the busy time ends, so the error register does not change early.
    pendingError_ = static_cast<BYTE>((senseKey << 4) | kAbort);
    BusyFor(micros, Then::kFail);
}

void AtapiDrive::Complete(BYTE status, BYTE error) {
    phase_ = Phase::kIdle;
    idleStatus_ = status;
    error_ = error;
    interruptReason_ = 0x03;  // I/O and C/D: command complete
}

// Runs the step that was waiting for the busy time. Each case must set a phase other than busy, or
// the same step would run again at the next cycle.
void AtapiDrive::Finish(Then then) {
    switch (then) {
        case Then::kResetDone:
            // The ATAPI signature, and a status without DRDY until the host talks to it.
            phase_ = Phase::kIdle;
            idleStatus_ = 0x00;
            error_ = 0x01;
            interruptReason_ = 0x01;
            registers_[kSectorNumber] = 0x01;
            registers_[kCylinderLow] = 0x14;
            registers_[kCylinderHigh] = 0xEB;
            break;
        case Then::kAskPacket:
            phase_ = Phase::kPacket;
            interruptReason_ = 0x01;  // C/D: the packet, host to drive
            packetBytes_ = 0;
            break;
        case Then::kOfferData:
            OfferBlock();
            break;
        case Then::kComplete:
            Complete(kStatusReady, 0);
            break;
        case Then::kFail:
            Complete(kStatusError, pendingError_);
            break;
        // Armed only now, at the end of the preparation: an entry command before this point finds
        // the drive still busy.
        case Then::kArm:
            Complete(kStatusReady, 0);
            armed_ = true;
            break;
        case Then::kEnterFlashMode:
            // Leaves the busy phase before flash mode starts; otherwise the next Update would
            // enter flash mode a second time.
            Complete(kStatusReady, 0);
            // Noted before the observer hears of the entry.
            flashEntryCycle_ = context_.cycle;
            StartInFlashMode();
            break;
    }
}

// Keeps the command for later inspection and answers with status 0x51 and error 0x04, at once and
// without a busy time.
void AtapiDrive::DiskCommand(BYTE command) {
    diskCommands_.push_back(command);
    Complete(kStatusError, kAbort);
}

// The order of the tests matters: a disk refuses everything, a reset is taken even from a busy
// drive, and only then does the busy check drop other commands. Write has already ended a busy
// time that ran out, so a busy phase here means one still running.
void AtapiDrive::Command(BYTE command) {
    if (config_.ataDisk) {
        DiskCommand(command);
        return;
    }
    if (command == kDeviceReset) {
        armed_ = false;
        packetBytes_ = 0;
        BusyFor(kDeviceResetMicros, Then::kResetDone);
        return;
    }
    // An entry command 250,000 us after the upgrade packet lands here, since the preparation takes
    // 300,000. It is recorded and dropped; the preparation goes on.
    if (phase_ == Phase::kBusy && then_ == Then::kArm && command == kEnterFlash) {
        context_.Violate("flash-mode entry command " + std::to_string(context_.Now() - upgradeAt_) +
                         " us after the upgrade packet; the drive needs " +
                         std::to_string(kUpgradePrepareMicros) + " us to prepare");
        return;
    }
    if (phase_ != Phase::kIdle) {
        if (command == kPacket) {
            context_.Violate("PACKET command while the drive is busy with another command");
        }
        return;  // a busy drive takes no command but a reset
    }
    switch (command) {
        case kPacket:
            // Any further packet disarms the drive, so the entry command has to follow the upgrade
            // packet with no other packet between them.
            armed_ = false;
            if ((registers_[kFeatures] & 0x01) != 0) {
                Complete(kStatusError, kAbort);  // no DMA on this drive
                return;
            }
            // Taken now because OfferBlock later puts each block's size in the same two registers.
            // Low 0x00 and high 0x02 give a limit of 512 bytes.
            byteCountLimit_ =
                static_cast<WORD>(registers_[kCylinderLow] | (registers_[kCylinderHigh] << 8));
            BusyFor(kPacketRequestMicros, Then::kAskPacket);
            return;
        case kEnterFlash:
            // Both conditions are needed; an entry command that fails either one is aborted below.
            if (armed_ && registers_[kSectorNumber] == kEnterFlashSectorNumber) {
                // With this fault the command is swallowed: the drive stays in normal operation
                // and still armed.
                if (context_.faults.Strike(FaultKind::kNoFlashMode)) {
                    return;
                }
                armed_ = false;
                BusyFor(kFlashEntryMicros, Then::kEnterFlashMode);
                return;
            }
            break;
        default:
            break;
    }
    // Anything else, the leave-flash-mode command among it, is aborted.
    Complete(kStatusError, kAbort);
}

void AtapiDrive::FlashModeCommand(BYTE command) {
    // Whatever the command turns out to be, the decoder's run of control codes ends with it.
    decoder_.EndCodes();
    switch (command) {
        case kDeviceReset:
        case kPacket:
        case kEnterFlash:
            // Entry steps repeated in flash mode are counted but change nothing else; a device
            // reset does not leave the mode either.
            ++context_.ignoredCommands;
            return;
        case kLeaveFlash:
            if (registers_[kSectorCount] != AtapiDrive::kLeaveSectorCount ||
                registers_[kFeatures] != kLeaveFeatures) {
                context_.Violate("flash mode: leave command with sector count " +
                                 Hex(registers_[kSectorCount]) + " and features " +
                                 Hex(registers_[kFeatures]) + " (0x88 and 0x03 expected)");
                return;
            }
            // A stuck drive takes the correct leave command without acting on it and stays in
            // flash mode.
            if (context_.faults.Strike(FaultKind::kStuckFlashMode)) {
                return;
            }
            flashMode_ = false;
            armed_ = false;
            // Gives normal operation an idle phase and a ready status to start from.
            Complete(kStatusReady, 0);
            if (context_.observer != nullptr) {
                context_.observer->FlashModeLeft(config_.position);
            }
            return;
        default:
            context_.Violate("flash mode: command " + Hex(command) +
                             " is neither the entry nor the leave command");
            return;
    }
}

// A case that returns has set its own outcome; one that breaks out of the switch is rejected as an
// illegal request.
void AtapiDrive::ExecutePacket() {
    switch (packet_[0]) {
        case kTestUnitReady:
            BusyFor(kTestUnitReadyMicros, Then::kComplete);
            return;
        case kInquiry: {
            if ((packet_[1] & 0x01) != 0) {
                break;  // no vital product data pages
            }
            // The host's allocation length, high byte first, cut to what the drive holds: 0x00
            // 0x24 asks for 36 bytes and gets 36, 0x01 0x00 asks for 256 and gets 56.
            const std::size_t allocation = static_cast<std::size_t>(packet_[3] << 8) | packet_[4];
            dataLength_ = std::min(allocation, kInquiryLength);
            dataOffset_ = 0;
            if (dataLength_ == 0) {
                BusyFor(kInquiryMicros, Then::kComplete);
                return;
            }
            // The limit is rounded down to even, so 0 or 1 would offer empty blocks without end.
            if (byteCountLimit_ < 2) {
                break;  // no data can move with this byte count
            }
            if (context_.observer != nullptr) {
                context_.observer->InquiryAnswered(config_.position, config_.identity);
            }
            BusyFor(kInquiryMicros, Then::kOfferData);
            return;
        }
        case kStartStopUnit:
            if (context_.faults.Strike(FaultKind::kStopError)) {
                FailAfter(kStartStopMicros, kNotReady);
            } else {
                BusyFor(kStartStopMicros, Then::kComplete);
            }
            return;
        case kUpgrade:
            // The guard is compared low byte first: packet bytes 0x34 and 0x12 match a guard word
            // of 0x1234.
            if ((packet_[10] | (packet_[11] << 8)) == guardWord_) {
                upgradeAt_ = context_.Now();
                BusyFor(kUpgradePrepareMicros, Then::kArm);
                return;
            }
            break;  // a wrong guard arms nothing
        default:
            break;
    }
    FailAfter(kRejectMicros, kIllegalRequest);
}

void AtapiDrive::OfferBlock() {
    // Whole words only: a limit of 17 counts as 16, and 56 bytes then go out as 16, 16, 16 and 8.
    const std::size_t limit = byteCountLimit_ & ~std::size_t{1};
    const std::size_t block = std::min(dataLength_ - dataOffset_, limit);
    blockEnd_ = dataOffset_ + block;
    // The host reads from these registers how many bytes this block holds.
    registers_[kCylinderLow] = static_cast<BYTE>(block & 0xFF);
    registers_[kCylinderHigh] = static_cast<BYTE>(block >> 8);
    interruptReason_ = 0x02;  // I/O: data, drive to host
    phase_ = Phase::kDataIn;
}

}  // namespace km7::sim
