// SPDX-License-Identifier: MIT
// Console primitives: the colour hook, character output and its control
// codes, clearing, cursor shapes, keyboard input, key hooks, buffer fills.
#include <string>
#include <vector>

#include "fixture.h"

using namespace qox1::pc;

namespace {

struct console_test : machine_test {
    void power_on_mode(int mode) {
        script_setup s;
        s.mode = mode;
        power_on(s);
    }
};

int cursor_row() { return scr_where() >> 8; }
int cursor_col() { return scr_where() & 0xFF; }

// ---- colour -------------------------------------------------------------------

struct colour_call {
    int fg, bg;
};

struct colour_case {
    const char *name;
    int mode;
    std::vector<colour_call> calls;
    uint8_t attr;
};

TEST_F(console_test, colour_attribute_on_both_adapters) {
    const colour_case cases[] = {
        {"yellow on blue", 3, {{14, 1}}, 0x1E},
        {"blink keeps the background", 3, {{14, 1}, {20, -1}}, 0x94},
        {"bits above blink dropped", 3, {{32, 0}}, 0x00},
        {"background modulo 8", 3, {{7, 9}}, 0x17},
        {"a new call replaces the blink", 3, {{31, 2}, {15, -1}}, 0x2F},
        {"colour keeps its foreground on grey", 3, {{0, 7}, {3, -1}}, 0x73},
        {"mono bright on grey is reverse", 7, {{15, 7}}, 0x78},
        {"mono grey on black", 7, {{7, 0}}, 0x07},
        {"mono kept grey background", 7, {{0, 7}, {3, -1}}, 0x70},
        {"mono blinking reverse", 7, {{31, 7}}, 0xF8},
        {"mono background 8 is lit but stored as 0", 7, {{15, 8}}, 0x08},
        {"mono background 256 is dark", 7, {{15, 256}}, 0x0F},
        {"mono kept black background", 7, {{7, 0}, {12, -1}}, 0x0C},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        power_on_mode(t.mode);
        for (const auto &c : t.calls)
            scr_color(c.fg, c.bg);
        EXPECT_EQ(cur_attr, t.attr);
        scr_goto(3, 3);
        scr_putc('x');
        EXPECT_EQ(script_attr(3, 3), t.attr);
    }
}

TEST_F(console_test, the_adapter_is_judged_when_the_hook_goes_in) {
    scr_color(15, 7);
    EXPECT_EQ(cur_attr, 0x7F);
    regs r;
    r.ah = video_set_mode, r.al = mode_mono;  // switch to the monochrome mode behind the hook's back
    int86(vec_video, r);
    scr_color(15, 7);
    EXPECT_EQ(cur_attr, 0x7F);
    scr_color(-1, -1);
    EXPECT_EQ(cur_attr, 0x7F);  // removal leaves the attribute
    scr_color(15, 7);
    EXPECT_EQ(colour_flag, 0);
    EXPECT_EQ(cur_attr, 0x78);
}

TEST_F(console_test, the_hook_goes_in_once_and_comes_out_to_the_vector_it_found) {
    const isr bios = getvect(vec_video);
    scr_color(-1, -1);  // not installed: the vector ends as it was
    EXPECT_EQ(getvect(vec_video), bios);
    EXPECT_EQ(cur_attr, 0);

    scr_color(14, 1);
    EXPECT_EQ(getvect(vec_video), video_hook);
    EXPECT_EQ(prev_video_vector, bios);
    EXPECT_EQ(colour_flag, 0xFF);
    scr_color(12, 0);  // already installed: the first stored vector stays
    EXPECT_EQ(prev_video_vector, bios);
    scr_putc('a');  // and the hook does not call itself
    EXPECT_EQ(script_attr(1, 1), 0x0C);

    scr_color(-1, -1);
    EXPECT_EQ(getvect(vec_video), bios);
    EXPECT_EQ(cur_attr, 0x0C);
    scr_color(2, -1);  // re-installation keeps the attribute's background
    EXPECT_EQ(cur_attr, 0x02);
    EXPECT_EQ(prev_video_vector, bios);
}

// A handler that stands in front of the BIOS and records what reaches it.
isr below_hook;
regs seen;
void recorder(regs &r) {
    seen = r;
    below_hook(r);
    r.cflag = true;  // as a handler below might leave it
}

TEST_F(console_test, the_hook_rewrites_the_attribute_of_every_caller) {
    below_hook = getvect(vec_video);
    setvect(vec_video, recorder);
    scr_color(14, 1);
    EXPECT_EQ(prev_video_vector, recorder);

    struct request {
        uint8_t function;
        bool attr_in_bl, attr_in_bh;
    };
    const request requests[] = {
        {video_write_char_attr, true, false}, {video_write_char, true, false},  {video_teletype, true, false},
        {video_scroll_up, false, true},       {video_scroll_down, false, true}, {video_set_cursor, false, false},
        {video_read_cursor, false, false},    {video_get_mode, false, false},
    };
    for (const auto &q : requests) {
        SCOPED_TRACE(int(q.function));
        // Page 3 for the writes, a one-cell window for the scrolls.
        regs r;
        r.ah = q.function, r.al = 'q', r.bl = 0x4F, r.bh = 0x03;
        r.cx(1);
        if (q.function == video_scroll_up || q.function == video_scroll_down) r.al = 0, r.cx(0), r.dx(0);
        int86(vec_video, r);
        EXPECT_EQ(seen.ah, q.function);
        EXPECT_EQ(seen.bl, q.attr_in_bl ? 0x1E : 0x4F);
        EXPECT_EQ(seen.bh, q.attr_in_bh ? 0x1E : 0x03);
        EXPECT_FALSE(r.cflag);  // the caller gets its own flags back
    }

    // Another program's write through the video service gets the colour.
    regs r;
    r.ah = video_set_cursor, r.bh = 0, r.dh = 10, r.dl = 10;
    int86(vec_video, r);
    r.ah = video_write_char_attr, r.al = 'Z', r.bl = 0x4F;
    r.cx(1);
    int86(vec_video, r);
    EXPECT_EQ(script_char(11, 11), 'Z');
    EXPECT_EQ(script_attr(11, 11), 0x1E);
}

// ---- output -------------------------------------------------------------------

void fill_row(int row, char ch) {
    scr_goto(row, 1);
    for (int c = 0; c < 80; ++c)
        scr_putc(ch);
}

TEST_F(console_test, tab_blanks_up_to_the_next_tab_stop) {
    struct tab_case {
        int from, to;  // cursor column before and after
    };
    const tab_case cases[] = {{1, 8}, {5, 8}, {8, 16}, {9, 16}, {72, 80}, {79, 80}, {80, 80}};
    scr_color(7, 0);
    for (const auto &t : cases) {
        SCOPED_TRACE(t.from);
        fill_row(3, 'x');
        scr_goto(3, t.from);
        scr_putc(9);
        EXPECT_EQ(cursor_row(), 3);
        EXPECT_EQ(cursor_col(), t.to);
        std::string want(80, 'x');
        for (int c = t.from + 1; c <= t.to; ++c)
            want[size_t(c - 1)] = ' ';
        EXPECT_EQ(script_row(3), want);
    }
}

TEST_F(console_test, backspace_carriage_return_and_bell_move_without_writing) {
    scr_color(7, 0);
    fill_row(4, 'x');
    const std::string screen = script_screen();
    scr_goto(4, 10);
    scr_putc(8);
    EXPECT_EQ(cursor_col(), 9);
    scr_goto(4, 1);
    scr_putc(8);
    EXPECT_EQ(cursor_col(), 1);
    scr_goto(4, 30);
    scr_putc(13);
    EXPECT_EQ(scr_where(), 4 << 8 | 1);
    scr_goto(4, 30);
    scr_putc(7);
    scr_putc(0x107);  // only the low 8 bits count
    EXPECT_EQ(script_bells(), 2);
    EXPECT_EQ(scr_where(), 4 << 8 | 30);
    EXPECT_EQ(script_screen(), screen);
}

TEST_F(console_test, line_feed_moves_down_and_scrolls_on_the_last_row) {
    scr_color(7, 0);
    for (int r = 1; r <= 25; ++r)
        fill_row(r, char('a' + r - 1));
    scr_goto(10, 5);
    scr_putc(10);
    EXPECT_EQ(scr_where(), 11 << 8 | 5);

    scr_color(15, 1);
    scr_goto(25, 7);
    scr_putc(10);
    EXPECT_EQ(scr_where(), 25 << 8 | 7);
    EXPECT_EQ(script_row(1), std::string(80, 'b'));
    EXPECT_EQ(script_row(24), std::string(80, 'y'));
    EXPECT_EQ(script_row(25), std::string(80, ' '));
    EXPECT_EQ(script_attr(25, 80), 0x1F);
    EXPECT_EQ(script_attr(24, 1), 0x07);
    scr_putc(13);
    EXPECT_EQ(scr_where(), 25 << 8 | 1);
}

TEST_F(console_test, characters_advance_without_wrap_and_code_0_is_a_character) {
    scr_color(10, 4);
    scr_goto(6, 79);
    scr_puts("AB");
    EXPECT_EQ(scr_where(), 6 << 8 | 81);
    scr_putc('C');  // lands where the BIOS puts column 81: the next row's start
    EXPECT_EQ(script_row(6).substr(78), "AB");
    EXPECT_EQ(script_char(7, 1), 'C');
    EXPECT_EQ(script_attr(7, 1), 0x4A);

    scr_goto(8, 1);
    scr_putc(0);
    scr_putc(0x141);  // 'A' in the low byte
    EXPECT_EQ(script_char(8, 1), 0);
    EXPECT_EQ(script_attr(8, 1), 0x4A);
    EXPECT_EQ(script_char(8, 2), 'A');
    EXPECT_EQ(scr_where(), 8 << 8 | 3);

    scr_goto(9, 1);
    scr_puts("a\tb\r\nc");
    EXPECT_EQ(script_row(9).substr(0, 9), "a      b ");
    EXPECT_EQ(script_char(10, 1), 'c');
}

TEST_F(console_test, going_far_outside_the_screen_writes_nothing_on_it) {
    scr_color(15, 1);
    scr_clear();
    const std::string screen = script_screen();
    scr_goto(200, 200);
    scr_puts("far away");
    scr_goto(-5, -5);
    scr_putc('x');
    EXPECT_EQ(script_screen(), screen);
}

TEST_F(console_test, clears_use_the_current_colour_and_place_the_cursor) {
    scr_color(7, 0);
    for (int r = 1; r <= 25; ++r)
        fill_row(r, '#');
    scr_color(14, 1);
    scr_goto(12, 40);
    scr_clear_area(5, 10, 7, 20);
    EXPECT_EQ(scr_where(), 12 << 8 | 40);
    for (int r = 4; r <= 8; ++r)
        for (int c = 9; c <= 21; ++c) {
            bool inside = r >= 5 && r <= 7 && c >= 10 && c <= 20;
            ASSERT_EQ(script_char(r, c), inside ? ' ' : '#') << r << "," << c;
            ASSERT_EQ(script_attr(r, c), inside ? 0x1E : 0x07) << r << "," << c;
        }
    scr_color(0, 7);
    scr_clear();
    EXPECT_EQ(scr_where(), 1 << 8 | 1);
    for (int r = 1; r <= 25; ++r)
        ASSERT_EQ(script_row(r), std::string(80, ' '));
    EXPECT_EQ(script_attr(1, 1), 0x70);
    EXPECT_EQ(script_attr(25, 80), 0x70);
}

TEST_F(console_test, without_the_hook_a_clear_is_grey_on_black) {
    regs r;
    r.ah = video_write_char_attr, r.al = 'x', r.bl = 0x4F;
    r.cx(2000);
    int86(vec_video, r);
    scr_clear_area(2, 2, 3, 3);
    EXPECT_EQ(script_attr(2, 2), 0x07);
    EXPECT_EQ(script_attr(1, 1), 0x4F);
}

TEST_F(console_test, cursor_shapes_follow_the_mode) {
    struct shape_case {
        int mode;
        void (*op)();
        int start, end;
    };
    const shape_case cases[] = {
        {3, cursor_line, 6, 7},   {3, cursor_block, 0, 7},  {3, cursor_hide, 0x20, 0},
        {7, cursor_line, 12, 13}, {7, cursor_block, 0, 13}, {7, cursor_hide, 0x20, 0},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.mode);
        power_on_mode(t.mode);
        cursor_block();
        cursor_line();
        cursor_hide();
        t.op();
        int start, end;
        pc_cursor_shape(start, end);
        EXPECT_EQ(start, t.start);
        EXPECT_EQ(end, t.end);
    }
}

// ---- keyboard -------------------------------------------------------------------

TEST_F(console_test, key_get_returns_characters_and_extended_keys_at_once) {
    std::vector<int> got;
    auto program = [&] {
        got.push_back(key_get());
        script_paste("a");
        script_raw_key(0x3B, 0, false);  // F1
        script_raw_key(0x3B, 0, true);
        script_raw_key(0x48, 0, false);  // Up
        script_raw_key(0x0E, 127, false);
        for (int i = 0; i < 4; ++i)
            got.push_back(key_get());
        got.push_back(key_get());
    };
    script_start(program);
    ASSERT_TRUE(script_done());
    EXPECT_EQ(got, (std::vector<int>{0, 0x61, KEY_F1, KEY_UP, KEY_CTRL_BS, 0}));
}

TEST_F(console_test, key_wait_ignores_keys_typed_before_the_call) {
    int got = 0;
    auto program = [&] { got = key_wait(); };
    // More than the BIOS buffer holds: some of them still wait in the queue.
    script_paste("abcdefghijklmnopqrst");
    script_key(KEY_F2);
    script_start(program);
    ASSERT_TRUE(script_done());
    EXPECT_EQ(got, KEY_F2);
}

TEST_F(console_test, key_echo_upper_folds_and_echoes) {
    struct echo_case {
        uint16_t key;
        int echoed;
    };
    const echo_case cases[] = {
        {'a', 'A'},
        {'z', 'Z'},
        {'A', 'A'},
        {'1', '1'},
        {' ', ' '},
        {'\\', '\\'},
        {']', '='},
        {'`', '@'},
        {'{', '['},
        {'~', '^'},
        {0x7F, ' '},
        {0x1B, ' '},
        {0x85, ' '},
        {0xFF, ' '},
        {KEY_F1, ';'},
        {KEY_UP, 'H'},
        {KEY_CTRL_RIGHT, 'T'},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.key);
        power_on();
        scr_color(7, 0);
        scr_goto(5, 5);
        int got = -1;
        auto program = [&] { got = key_echo_upper(); };
        script_paste("q");  // typed before the call: flushed
        script_key(t.key);
        script_start(program);
        ASSERT_TRUE(script_done());
        EXPECT_EQ(got, t.echoed);
        EXPECT_EQ(script_char(5, 5), t.echoed);
        EXPECT_EQ(scr_where(), 5 << 8 | 6);
    }
}

std::string ran;
void run_a() { ran += 'a'; }
void run_b() { ran += 'b'; }
void run_c() { ran += 'c'; }

TEST_F(console_test, hook_dispatch_runs_the_first_matching_handler_only) {
    key_hook f1_a{KEY_F1, run_a}, f1_b{KEY_F1, run_b}, x_c{'x', run_c};
    key_hook *const empty[] = {nullptr};
    key_hook *const list[] = {&f1_a, &x_c, &f1_b, nullptr};
    struct dispatch_case {
        const char *name;
        int key;
        key_hook *const *hooks;
        int result;
        const char *ran;
    };
    const dispatch_case cases[] = {
        {"null list", KEY_F1, nullptr, 0, ""},  {"empty list", KEY_F1, empty, 0, ""},
        {"first of two", KEY_F1, list, 1, "a"}, {"later entry", 'x', list, 1, "c"},
        {"no entry", 'y', list, 0, ""},         {"no key", 0, list, 0, ""},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        ran.clear();
        EXPECT_EQ(hook_dispatch(t.key, t.hooks), t.result);
        EXPECT_EQ(ran, t.ran);
    }
}

// ---- buffers --------------------------------------------------------------------

TEST_F(console_test, buffer_fills_write_exactly_n_bytes_through_nuls) {
    char buf[8] = {'a', 0, 'c', 'd', 'e', 'f', 'g', 'h'};
    buf_clear(buf, 0);
    EXPECT_EQ(std::string(buf, 8), std::string("a\0cdefgh", 8));
    buf_fill(buf, 5, '*');
    EXPECT_EQ(std::string(buf, 8), "*****fgh");
    buf_clear(buf + 1, 3);
    EXPECT_EQ(std::string(buf, 8), std::string("*\0\0\0*fgh", 8));
}

}  // namespace
