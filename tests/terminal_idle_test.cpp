// SPDX-License-Identifier: MIT
// Tickless idle: the terminal host wakes only for the ticks expected to change
// the screen and runs the others late, in order, before any key.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <qox1/keys.h>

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

// What the machine knows of the tick handlers' next change, by how they are
// hooked: the clock and the blanker say it; a handler that says nothing, a
// hook on 08h, or a word gone stale leaves it unknown.
isr silent_prev = nullptr;
void silent_handler(regs &r) { silent_prev(r); }
isr timer_prev = nullptr;
void timer_handler(regs &r) { timer_prev(r); }
void stale_handler(regs &) {}

TEST_F(terminal_idle_demo_test, the_machine_knows_the_next_change_where_every_handler_says_it) {
    struct {
        const char *name;
        std::function<void()> hook;
        unsigned ticks;  // run after hooking
        bool known;
        uint32_t ahead;
    } cases[] = {
        {"nothing hooked", [] {}, 0, true, 0},
        {"the clock, just installed", [] { clock_install(1, 71, 4, 15); }, 0, true, 18},
        {"the clock, 5 ticks on", [] { clock_install(1, 71, 4, 15); }, 5, true, 13},
        {"the blanker", [] { saver_install(100); }, 0, true, 200},
        {"the blanker and the clock", [] { saver_install(100), clock_install(1, 71, 4, 15); }, 30, true, 6},
        {"the blanker once dark", [] { saver_install(10); }, 25, true, 0},
        {"a handler that says nothing in front",
         [] {
             clock_install(1, 71, 4, 15);
             silent_prev = getvect(vec_user_tick);
             setvect(vec_user_tick, silent_handler);
         },
         0, false, 0},
        {"08h hooked",
         [] {
             clock_install(1, 71, 4, 15);
             timer_prev = getvect(vec_timer);
             setvect(vec_timer, timer_handler);
         },
         0, false, 0},
        {"a word gone by",
         [] {
             pc_tick_hint(stale_handler, 3, nullptr);
             setvect(vec_user_tick, stale_handler);
         },
         3, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        power_on();
        c.hook();
        for (unsigned t = 0; t < c.ticks; ++t) {
            pc_timer_tick();
            pc_deliver();
        }
        uint32_t ahead = 12345;
        ASSERT_EQ(pc_next_change(ahead), c.known);
        if (c.known) {
            EXPECT_EQ(ahead, c.ahead);
        }
    }
}

// The tickless host from power-on, against a clock of its own: the
// demonstration, told by its handlers, wakes once a second from the start
// and for the keys, shows every change at its own tick, and the program
// sees the same screens as with every tick at its own instant.
struct wakes {
    std::vector<uint64_t> at;  // the ticks woken for
    std::set<uint64_t> late;   // ticks whose change showed at a later wake
};
wakes run_told(uint64_t n, const std::set<uint64_t> &keys, uint16_t (*key_at)(uint64_t),
               const std::vector<size_t> *every) {
    auto screen = [] {
        const uint8_t *s = pc_screen();
        return std::hash<std::string>{}(std::string(reinterpret_cast<const char *>(s), 4000));
    };
    wakes w;
    idle_schedule s;
    uint64_t done = 0;
    size_t before = screen();
    while (done < n) {
        if (uint32_t said; pc_next_change(said))
            s.told(done, said);
        else
            s.untold();
        uint64_t wake = s.next(done);
        EXPECT_GT(wake, done);
        auto k = keys.upper_bound(done);
        bool key = k != keys.end() && *k <= wake;
        if (key) wake = *k;
        if (wake > n) wake = n;
        for (uint64_t t = done + 1; t <= wake; ++t) {
            uint32_t writes = pc_screen_writes();
            script_ticks(1);
            s.ran(t, pc_screen_writes() != writes);
            size_t now = screen();
            if (t < wake && now != before) w.late.insert(t);
            before = now;
            if (every && (t < wake || !key)) {
                EXPECT_EQ(now, (*every)[t]) << "tick " << t;
            }
        }
        done = wake;
        if (key) {
            s.key(done);
            script_press(key_at(done));
            before = screen();
            if (every) {
                EXPECT_EQ(before, (*every)[done]) << "key after tick " << done;
            }
        }
        w.at.push_back(done);
    }
    return w;
}

TEST_F(terminal_idle_demo_test, told_by_its_handlers_the_demonstration_wakes_once_a_second_from_power_on) {
    constexpr uint64_t n = 13100;                      // the blanker at 6700 and 13000
    const std::set<uint64_t> keys = {500, 700, 7000};  // Down, Up, Down
    auto key_at = [](uint64_t t) { return uint16_t(t == 700 ? KEY_UP : KEY_DOWN); };
    std::function<void()> run = [] { app_main(); };

    std::vector<size_t> every;  // the screen after each tick, every tick at its own instant
    script_start(run);
    auto screen = [] {
        const uint8_t *s = pc_screen();
        return std::hash<std::string>{}(std::string(reinterpret_cast<const char *>(s), 4000));
    };
    every.push_back(screen());
    for (uint64_t t = 1; t <= n; ++t) {
        script_ticks(1);
        if (keys.count(t)) script_press(key_at(t));
        every.push_back(screen());
    }

    power_on();
    script_start(run);
    wakes w = run_told(n, keys, key_at, &every);
    EXPECT_EQ(pc_tick_count(), n) << "no tick lost";
    EXPECT_TRUE(w.late.empty()) << "the blanker's first darkening shows on its tick too";
    // 20 s from power-on: 364 ticks, at most 1.2 wakes a second (24), and
    // one a second in every stretch of 18 ticks without a key after that.
    uint64_t first = 0;
    for (uint64_t t : w.at)
        first += t <= 364;
    EXPECT_LE(first, 24u);
    std::vector<uint64_t> since_key;
    for (uint64_t t : w.at)
        if (t > 7000 + 36 && t < 12900) since_key.push_back(t);
    ASSERT_FALSE(since_key.empty());
    for (size_t i = 1; i < since_key.size(); ++i)
        EXPECT_GE(since_key[i] - since_key[i - 1], 18u) << "wake at tick " << since_key[i];
    EXPECT_LE(w.at.size(), n / 18 + keys.size() + 2);
}

// With nothing on screen that a tick changes, the host sleeps until the
// blanker's moment and wakes on that tick, then sleeps on.
TEST_F(terminal_idle_demo_test, with_only_the_blanker_it_wakes_at_its_moment) {
    script_start([] {
        saver_install(300);  // dark after 600 ticks without a key
        scr_color(15, 1);
        scr_clear();
        key_wait();
    });
    wakes w = run_told(5000, {}, nullptr, nullptr);
    ASSERT_FALSE(w.at.empty());
    EXPECT_EQ(w.at[0], 600u);
    EXPECT_TRUE(w.late.empty());
    EXPECT_EQ(w.at.size(), 2u) << "at the darkening, then at the end of the run";
    EXPECT_EQ(script_attr(1, 1), 0x00) << "dark";
}

}  // namespace
