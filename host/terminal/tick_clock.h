// SPDX-License-Identifier: MIT
// The PC's timer, 1193182 / 65536 ticks a second, counted off a monotonic
// clock. Each tick falls due at its own instant reckoned from the start, so
// rounding never adds up to drift.
#pragma once

#include <cstdint>

namespace qox1::detail {

class tick_clock {
public:
    // After a stop (the process or the machine suspended) the ticks owed
    // are made up for, up to a day's worth; the count goes on from there.
    static constexpr uint64_t max_backlog = 1573042;  // ticks_in(one day)

    void start(int64_t now_ns);
    // How many ticks to raise at now_ns (0 or more).
    unsigned due(int64_t now_ns);
    // The instant the next tick falls due.
    int64_t next_ns() const { return next_; }
    // The instant n ticks beyond those counted (n >= 1) have fallen due.
    int64_t ns_after(uint64_t n) const;

    // The number of whole ticks in an interval.
    static uint64_t ticks_in(int64_t ns);

private:
    int64_t base_ = 0;   // the instant the count starts from
    uint64_t done_ = 0;  // ticks raised since base_
    int64_t next_ = 0;
    void plan();
};

}  // namespace qox1::detail
