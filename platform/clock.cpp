/*
 * Routes delay() and NowMicros() through one installed clock, so that a wait and the time readings
 * around it agree, on real or virtual time.
 */
#include "platform/clock.hpp"

#include <cerrno>
#include <ctime>

namespace km7 {
namespace {

std::uint64_t MonotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

RealClock defaultClock;
Clock* installedClock = &defaultClock;
std::function<void()> delayHook;

}  // namespace

void RealClock::Delay(WORD ms) {
    // An absolute deadline: a signal that interrupts the sleep cannot shorten it.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // Both parts are below one second, so one carry is enough: 10.7 s plus 1500 ms is 11 s and
    // 1200000000 ns, carried to 12.2 s.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    // clock_nanosleep returns its error number instead of setting errno.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

std::uint64_t RealClock::NowMicros() { return MonotonicMicros(); }

void VirtualClock::Delay(WORD ms) {
    // Time moves first, so an observer that reads the clock sees the end of the delay.
    nowMicros_ += static_cast<std::uint64_t>(ms) * 1000u;
    if (delayObserver_) {
        delayObserver_(ms);
    }
}

// Null brings back the default clock. The pointer is only borrowed, so the clock must live as long
// as it is installed.
Clock* InstallClock(Clock* clock) {
    Clock* previous = installedClock;
    installedClock = clock != nullptr ? clock : &defaultClock;
    return previous;
}

Clock& InstalledClock() { return *installedClock; }

void SetDelayHook(std::function<void()> hook) { delayHook = std::move(hook); }

void delay(WORD ms) {
    if (delayHook) {
        delayHook();
    }
    installedClock->Delay(ms);
}
std::uint64_t NowMicros() { return installedClock->NowMicros(); }

}  // namespace km7
