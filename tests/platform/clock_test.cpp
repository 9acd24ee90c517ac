// Delays: the virtual clock advances at once and reports each delay; the real clock never
// returns early, not even when signals interrupt its sleep.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <csignal>
#include <vector>

#include "platform/clock.hpp"

namespace km7 {
namespace {

// The installed clock is global: InstallClock swaps it and returns the one before, and the free
// functions delay and NowMicros go through it. Tests that install a virtual clock on their stack
// must put the previous one back before they return. The real clock is tested directly, each delay
// measured with its own NowMicros.
TEST(VirtualClockTest, HundredDelaysOf5MsAreHalfASecondOfVirtualTime) {
    VirtualClock clock;
    std::vector<WORD> seen;
    clock.SetDelayObserver([&seen](WORD ms) { seen.push_back(ms); });
    Clock* previous = InstallClock(&clock);
    for (int i = 0; i < 100; ++i) {
        delay(5);
    }
    EXPECT_EQ(NowMicros(), 500000u);
    EXPECT_EQ(seen, std::vector<WORD>(100, 5));
    // Advance counts in microseconds: 500000 + 7 + 1000 ms gives the 1500007 below.
    clock.Advance(7);
    delay(1000);
    EXPECT_EQ(NowMicros(), 1500007u);
    InstallClock(previous);
}

TEST(VirtualClockTest, TheDelayHookRunsBeforeEachDelay) {
    VirtualClock clock;
    Clock* previous = InstallClock(&clock);
    std::vector<std::uint64_t> hookTimes;
    SetDelayHook([&hookTimes] { hookTimes.push_back(NowMicros()); });
    delay(20);
    delay(200);
    // The hook refers to a local vector, so it must be gone before the test ends; the third delay
    // adds no entry.
    SetDelayHook(nullptr);
    delay(5);
    EXPECT_EQ(hookTimes, (std::vector<std::uint64_t>{0, 20000}));
    InstallClock(previous);
}

TEST(ClockTest, InstallingNothingBringsBackTheRealClock) {
    VirtualClock clock;
    Clock* previous = InstallClock(&clock);
    EXPECT_EQ(&InstalledClock(), &clock);
    InstallClock(nullptr);
    EXPECT_NE(dynamic_cast<RealClock*>(&InstalledClock()), nullptr);
    InstallClock(previous);
}

void IgnoreAlarm(int) {}

TEST(RealClockTest, NeverReturnsEarlyOverManyShortDelays) {
    RealClock clock;
    for (WORD ms : {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 5}) {
        std::uint64_t start = clock.NowMicros();
        clock.Delay(ms);
        EXPECT_GE(clock.NowMicros() - start, ms * 1000u) << ms;
    }
}

TEST(RealClockTest, NeverReturnsEarlyWhenSignalsInterruptTheSleep) {
    struct sigaction action {};
    action.sa_handler = IgnoreAlarm;  // no SA_RESTART: the sleep is interrupted
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    sigaction(SIGALRM, &action, &previous);
    // The first signal comes after 300 µs and then one every 300 µs, so a 5 ms sleep is cut into
    // many pieces.
    itimerval every300us{{0, 300}, {0, 300}};
    setitimer(ITIMER_REAL, &every300us, nullptr);

    RealClock clock;
    for (int i = 0; i < 5; ++i) {
        std::uint64_t start = clock.NowMicros();
        clock.Delay(5);
        EXPECT_GE(clock.NowMicros() - start, 5000u);
    }

    // The timer stops before the old handler returns: SIGALRM's default action would end the
    // process.
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
}

}  // namespace
}  // namespace km7
