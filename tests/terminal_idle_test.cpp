// SPDX-License-Identifier: MIT
// Tickless idle: the terminal host wakes only for the ticks expected to change
// the screen and runs the others late, in order, before any key.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "host/terminal/idle.h"

using namespace qox1::detail;

using namespace qox1::pc;

int app_main();

namespace {

// Runs the schedule against a program whose ticks draw when `visible` says,
// with keys after the given ticks, as the host does while the program waits:
// wake for the scheduled tick or a key, whichever comes first, and run every
// tick up to there. Returns the visible ticks that were shown late (at a
// later wake than their own).
std::set<uint64_t> late_ticks(uint64_t n, const std::function<bool(uint64_t)> &visible, const std::set<uint64_t> &keys,
                              std::function<void(uint64_t)> on_key = {}) {
    idle_schedule s;
    std::set<uint64_t> late;
    uint64_t done = 0;
    while (done < n) {
        uint64_t wake = s.next(done);
        EXPECT_GT(wake, done);
        auto k = keys.upper_bound(done);
        bool key = k != keys.end() && *k <= wake;
        if (key) wake = *k;
        if (wake > n) wake = n;
        for (uint64_t t = done + 1; t <= wake; ++t) {
            bool v = visible(t);
            s.ran(t, v);
            if (v && t < wake) late.insert(t);
        }
        done = wake;
        if (key) {
            s.key(done);
            if (on_key) on_key(done);
        }
    }
    return late;
}

TEST(terminal_idle_test, wakes_for_what_the_ticks_show) {
    struct {
        const char *name;
        std::function<bool(uint64_t)> visible;
        std::set<uint64_t> keys, late;
    } cases[] = {
        {"a clock every 18 ticks", [](uint64_t t) { return t % 18 == 5; }, {}, {}},
        {"a clock that skips a step", [](uint64_t t) { return t % 18 == 5 && t != 5 + 18 * 10; }, {}, {}},
        {"keys between the clock's steps", [](uint64_t t) { return t % 18 == 5; }, {3, 40, 41, 100}, {}},
        // A new phase costs the one step that found it.
        {"the clock's phase moves", [](uint64_t t) { return t < 300 ? t % 18 == 5 : t % 18 == 11; }, {}, {317}},
        {"a period of 7", [](uint64_t t) { return t % 7 == 0; }, {}, {}},
        // Nothing known: no tick waits longer than about a second.
        {"a single change", [](uint64_t t) { return t == 100; }, {}, {100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(late_ticks(1000, c.visible, c.keys), c.late);
    }
}

TEST(terminal_idle_test, a_countdown_from_the_last_key_is_learnt_once) {
    // A blanker 500 ticks after the last key, beside a clock.
    uint64_t last_key = 0;
    auto visible = [&](uint64_t t) { return t % 18 == 0 || t == last_key + 500; };
    std::set<uint64_t> keys = {10, 1000, 2000};
    std::set<uint64_t> late = late_ticks(3000, visible, keys, [&](uint64_t t) { last_key = t; });
    EXPECT_EQ(late, (std::set<uint64_t>{510})) << "only the first blank is late";
}

// The demonstration itself on the script host: every tick delivered at its
// own instant, against the tickless host's wakes. The program must see the
// same screen after every tick, and the terminal must show each new clock
// second at the wake of the tick that counts it.
struct terminal_idle_demo_test : machine_test {};

TEST_F(terminal_idle_demo_test, same_screens_at_the_same_ticks_with_few_wakes) {
    constexpr uint64_t n = 13100;                      // the second blank at 13000
    const std::set<uint64_t> keys = {500, 700, 7000};  // Down, Up, Down
    auto key_at = [](uint64_t t) { return uint16_t(t == 700 ? 0x0F48 : 0x0F50); };
    auto screen = [] {
        const uint8_t *s = pc_screen();
        return std::string(reinterpret_cast<const char *>(s), 4000);
    };
    std::function<void()> run = [] { app_main(); };

    std::vector<size_t> every;  // the screen's hash after each tick
    script_start(run);
    every.push_back(std::hash<std::string>{}(screen()));
    for (uint64_t t = 1; t <= n; ++t) {
        script_ticks(1);
        if (keys.count(t)) script_press(key_at(t));
        every.push_back(std::hash<std::string>{}(screen()));
    }
    ASSERT_EQ(pc_tick_count(), n);

    power_on();
    script_start(run);
    idle_schedule s;
    uint64_t done = 0, wakes = 0;
    std::set<uint64_t> late;
    while (done < n) {
        uint64_t wake = s.next(done);
        auto k = keys.upper_bound(done);
        bool key = k != keys.end() && *k <= wake;
        if (key) wake = *k;
        if (wake > n) wake = n;
        for (uint64_t t = done + 1; t <= wake; ++t) {
            uint32_t before = pc_screen_writes();
            script_ticks(1);
            s.ran(t, pc_screen_writes() != before);
            if (t < wake && every[t] != every[t - 1]) late.insert(t);
            // At a key's tick the reference has the key's effect as well.
            if (t < wake || !key) {
                ASSERT_EQ(std::hash<std::string>{}(screen()), every[t]) << "tick " << t;
            }
        }
        done = wake;
        if (key) {
            s.key(done);
            script_press(key_at(done));
            ASSERT_EQ(std::hash<std::string>{}(screen()), every[done]) << "key after tick " << done;
        }
        ++wakes;
    }
    EXPECT_EQ(pc_tick_count(), n) << "no tick lost";
    // The blanker (6000 ticks after the last key) is learnt at its first
    // showing; all the clock's seconds are on time.
    EXPECT_EQ(late, (std::set<uint64_t>{6700}));
    // One wake a clock second, the keys', and every tick while the period
    // and the blanker were found.
    EXPECT_LE(wakes, n / 18 + 4 * 18) << "not one wake a tick";
}

}  // namespace
