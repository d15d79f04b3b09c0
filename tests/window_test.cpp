// SPDX-License-Identifier: MIT
// Saving and restoring the whole screen and rectangles of it.
#include <array>
#include <vector>

#include "fixture.h"

using namespace qox1::pc;

namespace {

struct window_test : machine_test {
    // The loops over modes 3 and 7 call this first, ahead of any drawing. Tests that skip it
    // address colour_segment directly, so they rely on the fixture starting in a colour mode.
    void power_on_mode(int mode) {
        script_setup s;
        s.mode = mode;
        power_on(s);
    }
};

uint16_t segment_of(int mode) { return video_segment_of(mode); }

// A different character and attribute in every cell of page 0.
uint8_t pattern_char(int cell) { return uint8_t(cell * 7 + 1); }
// Both multipliers are odd, so neither sequence repeats a value within 256 consecutive cells. A
// copy shifted by one cell or by one row of 80 therefore shows up as a mismatch.
uint8_t pattern_attr(int cell) { return uint8_t(cell * 13 + 5); }

// A cell takes two bytes, the character at the even offset and the attribute after it: cell 1999,
// the last, lies at 3998 and 3999.
void draw_pattern(uint16_t seg) {
    for (int i = 0; i < 2000; ++i) {
        vid_poke(seg, uint16_t(i * 2), pattern_char(i));
        vid_poke(seg, uint16_t(i * 2 + 1), pattern_attr(i));
    }
}

// The result is a copy of the 80 * 25 * 2 bytes, so it still holds the old picture after the
// screen changes.
std::vector<uint8_t> page0(uint16_t seg) {
    std::vector<uint8_t> v(4000);
    vid_read(seg, 0, v.data(), v.size());
    return v;
}

void overdraw() {
    scr_color(15, 4);
    scr_clear();
    scr_puts("over it");
}

TEST_F(window_test, the_whole_screen_comes_back_cell_for_cell) {
    for (int mode : {3, 7}) {
        SCOPED_TRACE(mode);
        power_on_mode(mode);
        const uint16_t seg = segment_of(mode), other = mode == mode_mono ? colour_segment : mono_segment;
        draw_pattern(seg);
        const std::vector<uint8_t> drawn = page0(seg);
        // A marker in the memory of the adapter not in use; a store or restore that wrote to the
        // wrong segment could overwrite it.
        vid_poke(other, 0, 'O');
        std::array<uint8_t, 4000> buf{};
        scr_store(buf.data(), 0);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(buf[size_t(i * 2)], pattern_char(i)) << i;
            ASSERT_EQ(buf[size_t(i * 2 + 1)], pattern_attr(i)) << i;
        }
        overdraw();
        // Without this check, a restore that did nothing would pass the comparison below.
        ASSERT_NE(page0(seg), drawn);
        scr_store(buf.data(), 1);
        EXPECT_EQ(page0(seg), drawn);
        EXPECT_EQ(vid_peek(other, 0), 'O');
        scr_store(buf.data(), -1);  // any value but 0 restores
        EXPECT_EQ(page0(seg), drawn);
    }
}

TEST_F(window_test, only_the_colour_adapter_waits_for_a_retrace) {
    // Port 3DAh answers with bit 0 flipped at every read. From a read that
    // gave 0, waiting for the start of a retrace takes three reads (1, 0, 1);
    // not waiting takes none, so the parity of the next read tells them apart.
    for (int mode : {3, 7}) {
        SCOPED_TRACE(mode);
        power_on_mode(mode);
        // Stops just after a read that gave 0, so the next read gives 1 unless the store reads the
        // port in between.
        while (inportb(port_colour_status) & 1) {
        }
        std::array<uint8_t, 4000> buf{};
        scr_store(buf.data(), 0);
        // In mode 3 the wait takes 1, 0, 1 and this read gets 0; in mode 7 nothing was read and it
        // gets 1.
        EXPECT_EQ(inportb(port_colour_status) & 1, mode == 7 ? 1 : 0);
    }
}

TEST_F(window_test, a_window_copies_its_rectangle_and_nothing_else) {
    for (int mode : {3, 7}) {
        SCOPED_TRACE(mode);
        power_on_mode(mode);
        const uint16_t seg = segment_of(mode);
        draw_pattern(seg);
        // Five rows of 41 columns need 5 * 41 * 2 = 410 bytes; the last ten are a guard against
        // writing past the end.
        std::array<uint8_t, 420> buf;
        buf.fill(0xEE);
        win_store(5, 10, 9, 50, 0, buf.data());
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 41; ++c) {
                // Window coordinates start at 1 and include both corners, so row 5, column 10 is
                // cell 4 * 80 + 9 = 329.
                int cell = (4 + r) * 80 + 9 + c;
                // The buffer is packed: its rows follow one another at the window's width of 41,
                // not the screen's 80.
                size_t at = size_t(r * 41 + c) * 2;
                ASSERT_EQ(buf[at], pattern_char(cell)) << r << "," << c;
                ASSERT_EQ(buf[at + 1], pattern_attr(cell)) << r << "," << c;
            }
        for (size_t i = 410; i < buf.size(); ++i)
            ASSERT_EQ(buf[i], 0xEE) << i;

        overdraw();
        // Taken after the overdraw, because cells outside the window must keep what was drawn
        // last, not the pattern.
        const std::vector<uint8_t> over = page0(seg);
        win_store(5, 10, 9, 50, 1, buf.data());
        const std::vector<uint8_t> after = page0(seg);
        for (int cell = 0; cell < 2000; ++cell) {
            int row = cell / 80 + 1, col = cell % 80 + 1;
            bool inside = row >= 5 && row <= 9 && col >= 10 && col <= 50;
            size_t at = size_t(cell) * 2;
            ASSERT_EQ(after[at], inside ? pattern_char(cell) : over[at]) << row << "," << col;
            ASSERT_EQ(after[at + 1], inside ? pattern_attr(cell) : over[at + 1]) << row << "," << col;
        }
    }
}

TEST_F(window_test, a_one_cell_window_copies_two_bytes) {
    draw_pattern(colour_segment);
    uint8_t buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Row 25, column 80 is cell 24 * 80 + 79 = 1999, where a copy running one cell too far would
    // leave the page.
    win_store(25, 80, 25, 80, 0, buf);
    EXPECT_EQ(buf[0], pattern_char(1999));
    EXPECT_EQ(buf[1], pattern_attr(1999));
    EXPECT_EQ(buf[2], 0xEE);
    buf[0] = 'q', buf[1] = 0x1F;
    const std::vector<uint8_t> before = page0(colour_segment);
    win_store(25, 80, 25, 80, 1, buf);
    std::vector<uint8_t> want = before;
    want[3998] = 'q', want[3999] = 0x1F;
    EXPECT_EQ(page0(colour_segment), want);
}

TEST_F(window_test, a_rectangle_off_the_screen_or_turned_round_is_not_copied) {
    struct bad_case {
        const char *name;
        int r1, c1, r2, c2;
    };
    const bad_case cases[] = {
        {"row 0", 0, 10, 3, 20},
        {"row 26", 24, 10, 26, 20},
        {"column 0", 5, 0, 6, 20},
        {"column 81", 5, 70, 6, 81},
        {"rows swapped", 9, 10, 5, 20},
        {"columns swapped", 5, 20, 6, 10},
        {"row 256 is row 0", 256, 1, 2, 2},
        {"column 337 is column 81", 1, 79, 2, 337},
    };
    draw_pattern(colour_segment);
    const std::vector<uint8_t> screen = page0(colour_segment);
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        std::array<uint8_t, 64> buf;
        buf.fill(0xEE);
        win_store(t.r1, t.c1, t.r2, t.c2, 0, buf.data());
        for (uint8_t b : buf)
            ASSERT_EQ(b, 0xEE);
        // The buffer still holds 0xEE throughout, so a restore that went ahead would leave visible
        // traces on the screen.
        win_store(t.r1, t.c1, t.r2, t.c2, 1, buf.data());
        EXPECT_EQ(page0(colour_segment), screen);
    }
    // Coordinates count by their low 8 bits: 261 is row 5.
    uint8_t buf[2];
    // 266 likewise becomes column 10, so both corners name the same cell and two bytes are enough.
    win_store(261, 10, 5, 266, 0, buf);
    EXPECT_EQ(buf[0], pattern_char(4 * 80 + 9));
    EXPECT_EQ(buf[1], pattern_attr(4 * 80 + 9));
}

TEST_F(window_test, the_cursor_and_the_interrupt_flag_are_as_they_were) {
    uint8_t buf[2 * 3 * 4];
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        scr_goto(17, 33);
        if (!enabled) disable();
        // With interrupts off the tick stays pending, and a copy that switched them on, even
        // briefly, could let it run and bring the count to 0.
        pc_timer_tick();
        win_store(2, 2, 4, 5, 0, buf);
        win_store(2, 2, 4, 5, 1, buf);
        EXPECT_EQ(interrupts_enabled(), enabled);
        // A tick that fell due while interrupts were off is still waiting.
        EXPECT_EQ(pc_ticks_pending(), enabled ? 0u : 1u);
        // The row is in the high byte and the column in the low one.
        EXPECT_EQ(scr_where(), 17 << 8 | 33);
        enable();
    }
}

// A resident tick handler that moves the cursor, as one that writes text
// through the BIOS does, runs while a window is copied: the window's copy
// puts the cursor back where the program had it.
isr before_video = nullptr;
// The function number is noted before the call, since the handler may change the registers. The
// tick comes after the position has been read, so the copy already holds the old position when the
// cursor moves.
void raise_tick_after_cursor_read(regs &r) {
    bool reading = r.ah == video_read_cursor;
    before_video(r);
    if (reading) pc_timer_tick();  // falls due in the middle of the copy
}
isr before_tick = nullptr;
// Uses registers of its own, leaving the interrupted caller's alone, then chains to the earlier
// handler. Its video call passes through the hook above, but sets the cursor rather than reading
// it, so it raises no further tick.
void cursor_to_corner(regs &r) {
    regs move;
    move.ah = video_set_cursor;
    move.bh = 0, move.dh = 0, move.dl = 0;
    int86(vec_video, move);
    before_tick(r);
}

TEST_F(window_test, a_handler_that_moves_the_cursor_during_the_copy_does_not_move_it_for_the_program) {
    uint8_t buf[2 * 3 * 4];
    // Both old vectors must be saved before the hooks go in, because the hooks call through them.
    before_video = getvect(vec_video);
    before_tick = getvect(vec_user_tick);
    setvect(vec_user_tick, cursor_to_corner);
    for (int dir : {0, 1}) {
        SCOPED_TRACE(dir);
        scr_goto(17, 33);
        // Hooked only around the copy, so that a cursor read made by scr_goto or scr_where cannot
        // raise a tick of its own.
        setvect(vec_video, raise_tick_after_cursor_read);
        win_store(2, 2, 4, 5, dir, buf);
        setvect(vec_video, before_video);
        EXPECT_EQ(pc_ticks_pending(), 0u) << "the tick ran during the copy";
        EXPECT_EQ(scr_where(), 17 << 8 | 33);
    }
    setvect(vec_user_tick, before_tick);
}

}  // namespace
