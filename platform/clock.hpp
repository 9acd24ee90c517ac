// Millisecond delays and a monotonic time base. Bounded waits measure time through the same
// installed clock, so on the virtual clock a long time-out costs no real time at all.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/types.hpp"

namespace km7 {

class Clock {
public:
    virtual ~Clock() = default;
    // Returns after at least `ms` milliseconds; never early.
    virtual void Delay(WORD ms) = 0;
    // Microseconds on a monotonic time base.
    virtual std::uint64_t NowMicros() = 0;
};

// Sleeps on CLOCK_MONOTONIC; resumes after signals until the whole delay has passed.
class RealClock final : public Clock {
public:
    void Delay(WORD ms) override;
    std::uint64_t NowMicros() override;
};

// Virtual time: a delay advances time at once. The simulator also advances it for every
// port cycle. An observer sees each delay (for traces).
class VirtualClock final : public Clock {
public:
    void Delay(WORD ms) override;
    std::uint64_t NowMicros() override { return nowMicros_; }
    void Advance(std::uint64_t micros) { nowMicros_ += micros; }
    void SetDelayObserver(std::function<void(WORD ms)> observer) {
        delayObserver_ = std::move(observer);
    }

private:
    std::uint64_t nowMicros_ = 0;
    std::function<void(WORD)> delayObserver_;
};

// Installs the clock that delay() and NowMicros() reach; returns the one it replaces.
// Until one is installed a process-wide RealClock serves.
Clock* InstallClock(Clock* clock);
Clock& InstalledClock();

// Runs at the start of every delay(): the terminal mirror shows the screen before a wait.
void SetDelayHook(std::function<void()> hook);

void delay(WORD ms);
std::uint64_t NowMicros();

}  // namespace km7
