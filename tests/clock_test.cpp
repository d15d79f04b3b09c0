// SPDX-License-Identifier: MIT
// The on-screen clock: its cells and colours, the time kept from the timer
// tick, removal and installing again.
#include <string>

#include "fixture.h"

using namespace qox1::pc;

namespace {

int reached = 0;
void first_timer(regs &) { ++reached; }

// A handler that hooked 1Ch in front of the clock.
void in_front(regs &r) { clock_tick(r); }

pc_datetime at(int h, int m, int s) { return {1990, 3, 7, 3, h, m, s, 0}; }

std::string shown(int row = 1, int col = 71) { return script_row(row).substr(size_t(col - 1), 8); }

struct clock_test : machine_test {
    void SetUp() override {
        machine_test::SetUp();
        reached = 0;
    }
    void install_at(pc_datetime now) {
        script_setup setup;
        setup.now = now;
        power_on(setup);
        clock_install(1, 71, 4, 15);
    }
};

TEST_F(clock_test, colours_its_eight_cells_and_shows_the_digits_18_ticks_later) {
    struct {
        int16_t row, col, fg, bg;
        uint8_t attr;
    } cases[] = {
        {1, 71, 4, 15, 0x74},    // background 15 keeps its low three bits
        {25, 73, 20, -1, 0x84},  // blinking red on black
        {12, 1, 15, 1, 0x1F},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.attr);
        power_on();  // 14:05:09
        clock_install(c.row, c.col, c.fg, c.bg);
        for (int col = 1; col <= 80; ++col) {
            bool ours = col >= c.col && col < c.col + 8;
            EXPECT_EQ(script_attr(c.row, col), ours ? c.attr : 0x07) << col;
        }
        EXPECT_EQ(shown(c.row, c.col), "        ");
        script_ticks(17);
        EXPECT_EQ(shown(c.row, c.col), "        ");
        script_ticks(1);
        EXPECT_EQ(shown(c.row, c.col), "02:05:10");
        EXPECT_EQ(script_attr(c.row, c.col + 7), c.attr);
    }
}

TEST_F(clock_test, advances_in_12_hour_form) {
    struct {
        pc_datetime now;
        const char *next;
    } cases[] = {
        {at(9, 59, 59), "10:00:00"},  {at(11, 59, 59), "12:00:00"}, {at(12, 59, 59), "01:00:00"},
        {at(0, 59, 59), "01:00:00"},  {at(0, 30, 0), "00:30:01"},   {at(13, 0, 0), "01:00:01"},
        {at(23, 59, 59), "12:00:00"}, {at(21, 9, 59), "09:10:00"},  {at(10, 59, 59), "11:00:00"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.next);
        install_at(c.now);
        script_ticks(18);
        EXPECT_EQ(shown(), c.next);
    }
}

TEST_F(clock_test, every_hundredth_second_goes_uncounted) {
    install_at(at(14, 5, 9));
    script_ticks(99 * 18);
    EXPECT_EQ(shown(), "02:06:48");
    script_ticks(18);  // tick 1800
    EXPECT_EQ(shown(), "02:06:48");
    script_ticks(18);
    EXPECT_EQ(shown(), "02:06:49");
    script_ticks(98 * 18);  // tick 3600 is the next one left out
    EXPECT_EQ(shown(), "02:08:27");
    script_ticks(18);
    EXPECT_EQ(shown(), "02:08:27");
    script_ticks(18);
    EXPECT_EQ(shown(), "02:08:28");
}

TEST_F(clock_test, writes_only_characters_so_a_repaint_keeps_its_colour) {
    install_at(at(14, 5, 9));
    for (int k = 0; k < 8; ++k) {
        vid_poke(colour_segment, uint16_t(140 + 2 * k), '*');
        vid_poke(colour_segment, uint16_t(141 + 2 * k), 0x1E);
    }
    script_ticks(18);
    EXPECT_EQ(shown(), "02:05:10");
    for (int col = 71; col <= 78; ++col)
        EXPECT_EQ(script_attr(1, col), 0x1E);
}

TEST_F(clock_test, remove_puts_back_the_vector_and_leaves_the_last_time) {
    setvect(vec_user_tick, first_timer);
    clock_remove();  // without an install: nothing
    EXPECT_EQ(getvect(vec_user_tick), first_timer);

    clock_install(1, 71, 4, 15);
    EXPECT_EQ(getvect(vec_user_tick), clock_tick);
    script_ticks(18);
    EXPECT_EQ(reached, 18);
    clock_remove();
    EXPECT_EQ(getvect(vec_user_tick), first_timer);
    script_ticks(18);
    EXPECT_EQ(shown(), "02:05:10");
    clock_remove();
    EXPECT_EQ(getvect(vec_user_tick), first_timer);
}

TEST_F(clock_test, installing_again_rereads_the_time_without_hooking_twice) {
    setvect(vec_user_tick, first_timer);
    clock_install(1, 71, 4, 15);
    script_ticks(10);

    // Still at the head of 1Ch: the counters start again at the new time.
    script_set_time(at(8, 0, 0));
    clock_install(3, 1, 7, 0);
    EXPECT_EQ(getvect(vec_user_tick), clock_tick);
    script_ticks(17);
    EXPECT_EQ(shown(3, 1), "        ");
    script_ticks(1);
    EXPECT_EQ(shown(3, 1), "08:00:01");
    EXPECT_EQ(shown(), "        ");  // the old place never got digits

    // Behind another handler: still nothing hooked twice.
    setvect(vec_user_tick, in_front);
    script_set_time(at(16, 30, 0));
    clock_install(1, 71, 4, 15);
    ASSERT_EQ(clock_state.clock_prev_timer, first_timer);
    EXPECT_EQ(getvect(vec_user_tick), in_front);
    reached = 0;
    script_ticks(18);
    EXPECT_EQ(reached, 18);
    EXPECT_EQ(shown(), "04:30:01");
    clock_remove();
    EXPECT_EQ(getvect(vec_user_tick), first_timer);
}

}  // namespace
