// Waiting in tests: a condition is polled until it holds or a deadline passes,
// never a fixed sleep before an assertion. The deadline is generous because a
// loaded machine may be slow; a passing test returns as soon as the condition
// holds, so only a failing one waits it out.
//   testwait::until([&] { return fileExists(p); })            default deadline
//   testwait::until(condition, std::chrono::seconds(5))       own deadline
#pragma once
#include <chrono>
#include <thread>

namespace testwait {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kDeadline{30000};

// True once condition() is true; false when it still is not at the deadline.
// The condition is always asked once more at the deadline.
template <typename Condition>
bool until(Condition condition, std::chrono::milliseconds deadline = kDeadline,
           std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= end) return condition();
        std::this_thread::sleep_for(step);
    }
}

}  // namespace testwait
