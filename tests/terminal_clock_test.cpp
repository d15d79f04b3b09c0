// SPDX-License-Identifier: MIT
// The terminal host's timer: ticks counted off a monotonic clock.
#include <gtest/gtest.h>

#include <random>

#include "host/terminal/tick_clock.h"

using namespace qox1::detail;

namespace {

constexpr int64_t ms = 1'000'000, s = 1000 * ms;

TEST(terminal_clock_test, counts_as_the_bios_does) {
    EXPECT_EQ(tick_clock::ticks_in(1 * s), 18u);
    EXPECT_EQ(tick_clock::ticks_in(3600 * s), 65543u);
    EXPECT_EQ(tick_clock::ticks_in(86400 * s), 1573042u);  // a day: ns times Hz is past 64 bits
    EXPECT_EQ(tick_clock::ticks_in(-5 * s), 0u);
}

TEST(terminal_clock_test, irregular_polling_does_not_drift) {
    std::mt19937 rng(5);
    const int64_t t0 = 123456789 * ms;  // any start instant
    for (int64_t step_max : {1 * ms, 60 * ms, 900 * ms}) {
        tick_clock c;
        c.start(t0);
        uint64_t raised = 0;
        int64_t t = t0;
        while (t < t0 + 3600 * s) {
            t += int64_t(rng() % uint64_t(step_max)) + 1;
            raised += c.due(t);
        }
        EXPECT_EQ(raised, tick_clock::ticks_in(t - t0)) << "steps up to " << step_max / ms << " ms";
    }
}

TEST(terminal_clock_test, next_tick_is_exact) {
    tick_clock c;
    c.start(0);
    for (int i = 1; i <= 1000; ++i) {
        int64_t next = c.next_ns();
        ASSERT_EQ(c.due(next - 1), 0u) << "tick " << i;
        ASSERT_EQ(c.due(next), 1u) << "tick " << i;
        ASSERT_EQ(tick_clock::ticks_in(next), uint64_t(i));
        ASSERT_EQ(tick_clock::ticks_in(next - 1), uint64_t(i - 1));
    }
}

TEST(terminal_clock_test, a_stop_is_made_up_for_up_to_a_day) {
    tick_clock c;
    c.start(0);
    EXPECT_EQ(c.due(900 * ms), 16u);
    // Stopped for 12 s: every tick owed comes, and the count stays on time.
    EXPECT_EQ(c.due(12 * s + 900 * ms), tick_clock::ticks_in(12 * s + 900 * ms) - 16);
    EXPECT_EQ(c.due(13 * s), tick_clock::ticks_in(13 * s) - tick_clock::ticks_in(12 * s + 900 * ms));
    // Stopped for three days: one day's worth, then counting from the
    // resumption.
    const int64_t back = 13 * s + 3 * 86400 * s;
    EXPECT_EQ(c.due(back), tick_clock::max_backlog);
    EXPECT_EQ(tick_clock::max_backlog, tick_clock::ticks_in(86400 * s));
    EXPECT_EQ(c.due(back + 50 * ms), 0u);
    EXPECT_EQ(c.due(back + 55 * ms), 1u) << "counting again from the resumption";
}

TEST(terminal_clock_test, waking_several_ticks_ahead_lands_on_the_tick) {
    tick_clock c;
    c.start(7 * ms);
    c.due(7 * ms + 3 * s);
    for (uint64_t n : {1u, 2u, 18u, 1000u}) {
        int64_t at = c.ns_after(n);
        tick_clock probe = c;
        EXPECT_EQ(probe.due(at - 1), n - 1) << n;
        probe = c;
        EXPECT_EQ(probe.due(at), n) << n;
    }
    EXPECT_EQ(c.ns_after(1), c.next_ns());
}

}  // namespace
