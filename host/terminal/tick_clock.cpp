// SPDX-License-Identifier: MIT
// The timer's ticks off the monotonic clock.
#include "host/terminal/tick_clock.h"

namespace qox1::detail {

namespace {

constexpr uint64_t pit_hz = 1193182;  // the timer chip's input clock
constexpr uint64_t divisor = 65536;   // counts per tick
constexpr uint64_t ns_per_s = 1000000000;

}  // namespace

uint64_t tick_clock::ticks_in(int64_t ns) {
    if (ns <= 0) return 0;
    return uint64_t((unsigned __int128)ns * pit_hz / (divisor * ns_per_s));
}

int64_t tick_clock::ns_after(uint64_t n) const {
    // The first instant at which done_ + n whole ticks have passed.
    unsigned __int128 scaled = (unsigned __int128)(done_ + n) * divisor * ns_per_s;
    return base_ + int64_t((scaled + pit_hz - 1) / pit_hz);
}

void tick_clock::plan() { next_ = ns_after(1); }

void tick_clock::start(int64_t now_ns) {
    base_ = now_ns;
    done_ = 0;
    plan();
}

unsigned tick_clock::due(int64_t now_ns) {
    if (now_ns < next_) return 0;
    uint64_t total = ticks_in(now_ns - base_);
    uint64_t n = total - done_;
    if (n > max_backlog) {
        // Longer than that: the day's worth, and the count from now.
        start(now_ns);
        return unsigned(max_backlog);
    }
    done_ = total;
    plan();
    return unsigned(n);
}

}  // namespace qox1::detail
