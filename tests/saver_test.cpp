// SPDX-License-Identifier: MIT
// The screen blanker: the delay in ticks, waking on a key, the attributes put
// back on either adapter, removal, and the blanker with the clock in front,
// also under the demonstration's main.
#include <functional>
#include <vector>

#include "fixture.h"

using namespace qox1::pc;

int app_main();  // the demonstration's main, renamed for tests

namespace {

// Stands for whatever held 1Ch before the program: counts the ticks that
// reach it.
int reached = 0;
void first_timer(regs &) { ++reached; }

// Every cell gets its own character and a non-zero attribute.
void fill_screen(uint16_t seg) {
    for (int k = 0; k < 2000; ++k) {
        vid_poke(seg, uint16_t(2 * k), uint8_t('A' + k % 26));
        vid_poke(seg, uint16_t(2 * k + 1), uint8_t(1 + k % 255));
    }
}

std::vector<uint8_t> screen_bytes(int parity) {
    const uint8_t *s = pc_screen();
    std::vector<uint8_t> out;
    for (int k = 0; k < 2000; ++k)
        out.push_back(s[2 * k + parity]);
    return out;
}
std::vector<uint8_t> chars() { return screen_bytes(0); }
std::vector<uint8_t> attrs() { return screen_bytes(1); }

bool dark() { return attrs() == std::vector<uint8_t>(2000, 0); }

struct saver_test : machine_test {
    void SetUp() override {
        machine_test::SetUp();
        reached = 0;
    }
};

TEST_F(saver_test, blanks_after_exactly_twice_n_ticks_in_16_bits) {
    struct {
        int16_t n;
        unsigned ticks;
    } cases[] = {
        {3000, 6000},
        {1, 2},
        {0, 65536},                         // 0 - 1 wraps to 65535
        {int16_t(uint16_t(40000)), 14464},  // the doubling drops the top bit
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.n);
        power_on();
        fill_screen(colour_segment);
        auto shown = attrs(), text = chars();
        saver_install(c.n);
        script_ticks(c.ticks - 1);
        EXPECT_EQ(attrs(), shown);
        script_ticks(1);
        EXPECT_TRUE(dark());
        EXPECT_EQ(chars(), text);
        // Woken, it needs a full period again.
        script_raw_key(0x1E, 'a', true);
        pc_deliver();
        script_ticks(c.ticks - 1);
        EXPECT_EQ(attrs(), shown);
        script_ticks(1);
        EXPECT_TRUE(dark());
    }
}

TEST_F(saver_test, a_key_press_or_a_release_starts_the_delay_again) {
    for (bool release : {false, true}) {
        SCOPED_TRACE(release);
        power_on();
        fill_screen(colour_segment);
        saver_install(3000);
        script_ticks(5999);
        script_raw_key(0x2A, 0, release);  // a shift key counts too
        pc_deliver();
        script_ticks(5999);
        EXPECT_FALSE(dark());
        script_ticks(1);
        EXPECT_TRUE(dark());
    }
}

TEST_F(saver_test, waking_puts_back_the_attributes_of_either_adapter) {
    for (int mode : {3, 7}) {
        SCOPED_TRACE(mode);
        script_setup setup;
        setup.mode = mode;
        power_on(setup);
        uint16_t seg = video_segment_of(mode);
        fill_screen(seg);
        auto shown = attrs(), text = chars();
        saver_install(1);
        script_ticks(2);
        ASSERT_TRUE(dark());

        // A cell written while dark shows as written...
        vid_poke(seg, 2 * 405, 'Z');
        vid_poke(seg, 2 * 405 + 1, 0x4E);
        EXPECT_EQ(script_attr(6, 6), 0x4E);
        // ...and further periods in the dark save nothing again.
        script_ticks(7);

        script_raw_key(0x1E, 'a', false);
        pc_deliver();
        EXPECT_EQ(attrs(), shown);  // including the cell written in the dark
        text[405] = 'Z';
        EXPECT_EQ(chars(), text);
    }
}

TEST_F(saver_test, the_key_that_wakes_the_screen_reaches_the_program) {
    fill_screen(colour_segment);
    auto shown = attrs();
    int got = 0;
    auto program = [&] { got = key_wait(); };
    saver_install(3000);
    script_start(program);
    script_ticks(6000);
    ASSERT_TRUE(dark());
    script_send("x");
    ASSERT_TRUE(script_done());
    EXPECT_EQ(got, 'x');
    EXPECT_EQ(attrs(), shown);
}

TEST_F(saver_test, remove_puts_back_the_vectors_and_leaves_a_dark_screen_dark) {
    isr timer = getvect(vec_user_tick), keyboard = getvect(vec_keyboard);
    saver_remove();  // without an install: nothing
    EXPECT_EQ(getvect(vec_user_tick), timer);
    EXPECT_EQ(getvect(vec_keyboard), keyboard);

    fill_screen(colour_segment);
    saver_install(1);
    EXPECT_EQ(getvect(vec_user_tick), saver_tick);
    EXPECT_EQ(getvect(vec_keyboard), saver_key);
    script_ticks(2);
    saver_remove();
    EXPECT_EQ(getvect(vec_user_tick), timer);
    EXPECT_EQ(getvect(vec_keyboard), keyboard);
    script_raw_key(0x1E, 'a', false);
    pc_deliver();
    EXPECT_TRUE(dark());
    EXPECT_EQ(pc_bios_keys(), 1);  // the keyboard still works
    saver_remove();
    EXPECT_EQ(getvect(vec_user_tick), timer);
}

TEST_F(saver_test, the_clock_runs_in_front_and_each_tick_reaches_the_old_handler_once) {
    setvect(vec_user_tick, first_timer);
    isr keyboard = getvect(vec_keyboard);
    fill_screen(colour_segment);
    saver_install(1);
    clock_install(1, 71, 4, 15);
    EXPECT_EQ(getvect(vec_user_tick), clock_tick);
    EXPECT_EQ(clock_state.clock_prev_timer, saver_tick);
    EXPECT_EQ(saver_state.saver_prev_timer, first_timer);

    // Installed again behind the clock: the period changes, nothing is
    // hooked twice.
    saver_install(9);
    ASSERT_EQ(saver_state.saver_prev_timer, first_timer);
    ASSERT_EQ(saver_state.saver_prev_keyboard, keyboard);
    EXPECT_EQ(getvect(vec_user_tick), clock_tick);
    EXPECT_EQ(getvect(vec_keyboard), saver_key);

    script_ticks(17);
    EXPECT_FALSE(dark());
    script_ticks(1);
    EXPECT_EQ(reached, 18);
    // Dark, but the clock's digits went on being written.
    EXPECT_TRUE(dark());
    EXPECT_EQ(script_row(1).substr(70, 8), "02:05:10");
    script_raw_key(0x1E, 'a', true);
    pc_deliver();
    EXPECT_EQ(script_attr(1, 71), 0x74);

    clock_remove();
    EXPECT_EQ(getvect(vec_user_tick), saver_tick);
    saver_remove();
    EXPECT_EQ(getvect(vec_user_tick), first_timer);
    EXPECT_EQ(getvect(vec_keyboard), keyboard);
}

struct saver_clock_in_main_test : saver_test {
    int status = -99;
    std::function<void()> run = [this] { status = app_main(); };
    isr timer = nullptr, keyboard = nullptr;
    void SetUp() override {
        saver_test::SetUp();
        setvect(vec_user_tick, first_timer);
        timer = getvect(vec_user_tick);
        keyboard = getvect(vec_keyboard);
    }
};

TEST_F(saver_clock_in_main_test, blanks_ticks_and_leaves_the_vectors_as_found) {
    script_start(run);
    EXPECT_EQ(getvect(vec_user_tick), clock_tick);
    EXPECT_EQ(getvect(vec_keyboard), saver_key);
    script_ticks(18);
    EXPECT_EQ(script_row(1).substr(70, 8), "02:05:10");
    EXPECT_EQ(script_attr(1, 71), 0x74);
    script_ticks(6000 - 18 - 1);
    EXPECT_FALSE(dark());
    script_ticks(1);
    EXPECT_TRUE(dark());
    EXPECT_EQ(reached, 6000);

    script_press(KEY_DOWN);  // wakes the screen and moves the bar
    EXPECT_EQ(script_attr(8, 10), 0x1F);
    EXPECT_EQ(script_attr(10, 10), 0x71);
    EXPECT_EQ(script_attr(2, 1), 0x74);

    script_send("e");
    ASSERT_TRUE(script_done());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(getvect(vec_user_tick), timer);
    EXPECT_EQ(getvect(vec_keyboard), keyboard);
}

TEST_F(saver_clock_in_main_test, a_break_also_leaves_the_vectors_as_found) {
    script_start(run);
    ASSERT_EQ(getvect(vec_user_tick), clock_tick);
    script_ticks(20);
    pc_break(1);
    script_run();
    ASSERT_TRUE(script_done());
    EXPECT_EQ(script_terminated(), 1);
    EXPECT_EQ(getvect(vec_user_tick), timer);
    EXPECT_EQ(getvect(vec_keyboard), keyboard);
}

}  // namespace
