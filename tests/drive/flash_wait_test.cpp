// The flash-mode status wait: exact status, the drive select between polls, keys read away,
// and the time bound that ends the wait for a drive that never comes ready.
#include <gtest/gtest.h>

#include <deque>

#include "drive/discovery.hpp"
#include "platform/keyboard.hpp"
#include "tests/drive/drive_bus_fixture.hpp"
#include "tests/support/legacy_position.hpp"

namespace km7::test {
namespace {

class KeyQueue final : public KeySource {
public:
    bool KeyWaiting() override { return !keys.empty(); }
    int ReadKey() override {
        int key = keys.front();
        keys.pop_front();
        return key;
    }
    std::deque<int> keys;
};

class FlashWaitTest : public DriveBusTest {
protected:
    void SetUp() override {
        DriveBusTest::SetUp();
        previousKeys_ = InstallKeySource(&keys_);
    }
    void TearDown() override {
        InstallKeySource(previousKeys_);
        DriveBusTest::TearDown();
    }

    // Every status read costs `micros` of virtual time and answers `status`, or 0x70 from
    // `readyAtMicros` on.
    void SlowDrive(std::uint64_t micros, BYTE status, std::uint64_t readyAtMicros) {
        bus_.SetResponder([this, micros, status, readyAtMicros](WORD, bool) -> WORD {
            clock_.Advance(micros);
            return clock_.NowMicros() >= readyAtMicros ? 0x70 : status;
        });
    }

    KeyQueue keys_;

private:
    KeySource* previousKeys_ = nullptr;
};

TEST_F(FlashWaitTest, OnlyTheExactStatusEndsTheWait) {
    link._position = LegacyPosition(0x170, 0xB0);
    bus_.Script(0x177, {0x71, 0xF0, 0x70});
    EXPECT_EQ(fgWaitFlash(link._position, 0x70), 1);

    // No delay between polls; the drive is selected again after every miss.
    EXPECT_EQ(Trace(), (Lines{R8(0x177, 0x71), W8(0x176, 0xB0), R8(0x177, 0xF0), W8(0x176, 0xB0),
                              R8(0x177, 0x70)}));
}

TEST_F(FlashWaitTest, KeysAreReadAwayWithoutEndingTheWait) {
    keys_.keys = {27, 'q', 3};
    bus_.Script(0x1F7, {0x50, 0x50, 0x50, 0x50});
    bus_.SetDefault(0x70);
    EXPECT_EQ(fgWaitFlash(link._position, 0x70), 1);

    EXPECT_TRUE(keys_.keys.empty());
    EXPECT_EQ(Trace().size(), 9U);  // four misses with their drive selects, then the match
}

TEST_F(FlashWaitTest, DriveThatNeverComesReadyEndsTheWaitAfterTheLimit) {
    SlowDrive(1000, 0x50, UINT64_MAX);
    EXPECT_EQ(fgWaitFlash(link._position, 0x70), 0);

    const std::uint64_t limitMicros = std::uint64_t{kFlashWaitLimitMs} * 1000;
    EXPECT_GE(clock_.NowMicros(), limitMicros);
    EXPECT_LT(clock_.NowMicros(), limitMicros + 2000);  // it gives up at the first poll past it
}

TEST_F(FlashWaitTest, DriveReadyJustBeforeTheLimitIsSeen) {
    const std::uint64_t limitMicros = std::uint64_t{kFlashWaitLimitMs} * 1000;
    SlowDrive(1000, 0x50, limitMicros - 1000);
    EXPECT_EQ(fgWaitFlash(link._position, 0x70), 1);
}

}  // namespace
}  // namespace km7::test
