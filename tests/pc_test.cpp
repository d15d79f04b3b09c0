// SPDX-License-Identifier: MIT
// The stand-in machine: BIOS video, vectors, timer and keyboard interrupts,
// the interrupt flag and the status port.
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"

using namespace qox1::pc;

namespace {

// Drives the machine as a DOS program would, through int86, interrupt vectors and ports, and
// checks the outcome in video memory, the returned registers and the pc_ counters. BIOS calls
// count rows and columns from 0, while the script_ functions that read the screen count from 1, so
// expected positions are often one higher than those set. Timer and keyboard events are queued
// first and reach their handlers only at a delivery point with interrupts enabled. The hooks
// receive nothing but registers, so they record what they saw in variables shared with the tests.
struct pc_test : machine_test {};

regs video(uint8_t function) {
    regs r;
    r.ah = function;
    return r;
}

// Passes positions on without limiting them to the screen, because some tests need a cursor at
// column 80 or far below the last row.
void set_cursor(int page, int row, int col) {
    regs r = video(0x02);
    r.bh = uint8_t(page), r.dh = uint8_t(row), r.dl = uint8_t(col);
    int86(0x10, r);
}

void read_cursor(int page, int &row, int &col) {
    regs r = video(0x03);
    r.bh = uint8_t(page);
    int86(0x10, r);
    row = r.dh, col = r.dl;
}

// Writes count copies from the page's cursor onwards and leaves the cursor where it was. Function
// 09h sets the attribute too; 0Ah ignores the one given here.
void write_chars(int page, uint8_t function, uint8_t ch, uint8_t attr, uint16_t count) {
    regs r = video(function);
    r.al = ch, r.bh = uint8_t(page), r.bl = attr;
    r.cx(count);
    int86(0x10, r);
}

void teletype(uint8_t ch) {
    regs r = video(0x0E);
    r.al = ch;
    int86(0x10, r);
}

// Function 07h waits for a key and returns it without echo. Taking a key frees a place in the BIOS
// buffer, which lets waiting key events move up.
uint8_t dos_read() {
    regs r;
    r.ah = 0x07;
    int86(0x21, r);
    return r.al;
}

// Row r (0-based) of page 0 holds the letter 'a' + r with attribute 10h + r.
void fill_rows() {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            // A row is 80 cells of two bytes, character first and attribute second. Row 2, column
            // 3 is at 2 * 160 + 3 * 2 = 326, with its attribute at 327.
            vid_poke(0xB800, uint16_t(r * 160 + c * 2), uint8_t('a' + r));
            vid_poke(0xB800, uint16_t(r * 160 + c * 2 + 1), uint8_t(0x10 + r));
        }
}

// Copies the 64 KB from B0000h to BFFFFh, which hold both the monochrome and the colour segment
// with their pages, so that a stray write shows even where the screen does not.
std::vector<uint8_t> whole_block() {
    std::vector<uint8_t> v(0x10000);
    vid_read(0xB000, 0, v.data(), v.size());
    return v;
}

// ---- BIOS video ---------------------------------------------------------------

struct scroll_case {
    const char *name;
    uint8_t function, lines;
    // Before the scroll these rows hold c, d, e and f. Down three moves c to the bottom and blanks
    // the three rows above it.
    const char *window_rows;  // rows 2-5 of the window afterwards; ' ' blanked
};

TEST_F(pc_test, scroll_moves_and_blanks_only_the_window_with_the_given_attribute) {
    const scroll_case cases[] = {
        {"up one", 0x06, 1, "def "},
        {"up two", 0x06, 2, "ef  "},
        {"down one", 0x07, 1, " cde"},
        {"down three", 0x07, 3, "   c"},
        {"up zero blanks", 0x06, 0, "    "},
        {"down zero blanks", 0x07, 0, "    "},
        {"more than the height", 0x06, 9, "    "},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        power_on();
        fill_rows();
        regs r = video(t.function);
        // AL is the number of lines, where 0 or more than the window's four rows blanks it all; BH
        // is the attribute for the blanked rows.
        r.al = t.lines, r.bh = 0x5A;
        r.ch = 2, r.cl = 3, r.dh = 5, r.dl = 10;
        int86(0x10, r);
        // The whole screen is compared, not just the window, so that a scroll reaching one cell
        // too far is caught.
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col) {
                bool inside = row >= 2 && row <= 5 && col >= 3 && col <= 10;
                uint8_t ch = inside ? uint8_t(t.window_rows[row - 2]) : uint8_t('a' + row);
                // A moved cell brings its attribute along, so the letter tells which one to
                // expect: a 'd' came from row 3 and has 13h wherever it lands.
                uint8_t attr = ch == ' ' ? 0x5A : uint8_t(0x10 + ch - 'a');
                ASSERT_EQ(script_char(row + 1, col + 1), ch) << row << "," << col;
                ASSERT_EQ(script_attr(row + 1, col + 1), attr) << row << "," << col;
            }
    }
}

TEST_F(pc_test, scroll_window_is_cut_at_the_screen_edge) {
    fill_rows();
    regs r = video(0x06);
    r.al = 1, r.bh = 0x4E;
    // The corner at row 99, column 200 is cut to 24 and 79, which leaves rows 20 to 24 and columns
    // 70 to 79. Only the last ten columns move, and screen row 20, just above the window, stays as
    // it was.
    r.ch = 20, r.cl = 70, r.dh = 99, r.dl = 200;
    int86(0x10, r);
    EXPECT_EQ(script_row(21), std::string(70, 'u') + std::string(10, 'v'));
    EXPECT_EQ(script_row(24), std::string(70, 'x') + std::string(10, 'y'));
    EXPECT_EQ(script_row(25), std::string(70, 'y') + std::string(10, ' '));
    EXPECT_EQ(script_attr(25, 80), 0x4E);
    EXPECT_EQ(script_row(20), std::string(80, 't'));
}

TEST_F(pc_test, write_character_repeats_and_runs_on_past_column_80) {
    // Cells are counted on without a break between rows: row 3, column 80 is cell 3 * 80 + 80 =
    // 320, the same as row 4, column 0, which script_char calls (5, 1).
    set_cursor(0, 3, 80);  // one past the last column
    write_chars(0, 0x09, 'X', 0x1E, 1);
    EXPECT_EQ(script_char(5, 1), 'X');
    EXPECT_EQ(script_attr(5, 1), 0x1E);
    EXPECT_EQ(script_char(4, 80), ' ');

    set_cursor(0, 9, 78);
    write_chars(0, 0x09, 'Y', 0x70, 3);
    EXPECT_EQ(script_row(10).substr(78), "YY");
    EXPECT_EQ(script_char(11, 1), 'Y');
    EXPECT_EQ(script_attr(11, 1), 0x70);
    int row, col;
    read_cursor(0, row, col);
    EXPECT_EQ(row, 9);  // the write does not move the cursor
    EXPECT_EQ(col, 78);

    // 0Ah keeps the cell's attribute.
    write_chars(0, 0x0A, 'Z', 0x4F, 1);
    EXPECT_EQ(script_char(10, 79), 'Z');
    EXPECT_EQ(script_attr(10, 79), 0x70);
}

TEST_F(pc_test, teletype_writes_advances_wraps_and_scrolls) {
    fill_rows();
    // A and B fill the last two cells of the bottom row. The wrap after B scrolls the screen, so
    // they end up on row 24, row 1 shows the old second row, and C starts the blank bottom row.
    set_cursor(0, 24, 78);
    teletype('A');
    teletype('B');  // column 80: the cursor wraps, the screen scrolls
    teletype('C');
    EXPECT_EQ(script_row(1), std::string(80, 'b'));
    EXPECT_EQ(script_row(24).substr(78), "AB");
    EXPECT_EQ(script_attr(24, 79), 0x10 + 24);  // teletype keeps attributes
    EXPECT_EQ(script_char(25, 1), 'C');
    EXPECT_EQ(script_row(25).substr(1), std::string(79, ' '));
    int row, col;
    read_cursor(0, row, col);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(col, 1);

    // Bell, backspace, carriage return and line feed act without drawing: the bell leaves the
    // cursor alone, backspace goes from column 10 to 9, and the last two lead to column 0 of row
    // 6.
    set_cursor(0, 5, 10);
    const std::string before = script_screen();
    const int bells = script_bells();
    teletype(7);
    EXPECT_EQ(script_bells(), bells + 1);
    teletype(8);
    read_cursor(0, row, col);
    EXPECT_EQ(col, 9);
    teletype(13);
    teletype(10);
    read_cursor(0, row, col);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(script_screen(), before);
}

TEST_F(pc_test, each_page_has_its_own_cursor) {
    set_cursor(0, 5, 6);
    set_cursor(2, 10, 11);
    int row, col;
    read_cursor(0, row, col);
    EXPECT_EQ(row << 8 | col, 5 << 8 | 6);
    read_cursor(2, row, col);
    EXPECT_EQ(row << 8 | col, 10 << 8 | 11);
    pc_cursor(row, col);  // the active page's
    EXPECT_EQ(row << 8 | col, 5 << 8 | 6);

    const std::string before = script_screen();
    write_chars(2, 0x09, 'P', 0x1F, 1);
    // Pages start 4096 bytes apart although a screen uses only 4000. The cell is at 8192 + 1600 +
    // 22 = 9814.
    EXPECT_EQ(vid_peek(0xB800, 2 * 4096 + 10 * 160 + 11 * 2), 'P');
    EXPECT_EQ(script_screen(), before);
}

TEST_F(pc_test, modes_report_their_segment_and_cursor_shape) {
    for (int mode : {3, 7}) {
        SCOPED_TRACE(mode);
        script_setup s;
        s.mode = mode;
        power_on(s);
        regs r = video(0x0F);
        int86(0x10, r);
        EXPECT_EQ(r.al, mode);
        EXPECT_EQ(r.ah, 80);
        EXPECT_EQ(r.bh, 0);
        int start, end;
        pc_cursor_shape(start, end);
        // The two modes have different cursor lines, 12 to 13 in monochrome and 6 to 7 in colour.
        EXPECT_EQ(start, mode == 7 ? 12 : 6);
        EXPECT_EQ(end, mode == 7 ? 13 : 7);
        set_cursor(0, 0, 0);
        write_chars(0, 0x09, 'M', 0x0F, 1);
        uint16_t seg = mode == 7 ? 0xB000 : 0xB800;
        EXPECT_EQ(vid_peek(seg, 0), 'M');
        EXPECT_EQ(script_char(1, 1), 'M');
    }
}

TEST_F(pc_test, writes_far_outside_the_screen_change_nothing) {
    for (int mode : {3, 7}) {
        SCOPED_TRACE(mode);
        script_setup s;
        s.mode = mode;
        power_on(s);
        const std::vector<uint8_t> before = whole_block();
        for (int row : {26, 100, 200, 255})
            for (int col : {0, 200, 255}) {
                set_cursor(0, row, col);
                write_chars(0, 0x09, 'X', 0x4F, 1);
                // The largest count from a start below the screen must not spill into another page
                // either, which is why the whole block is compared and not just the visible text.
                write_chars(0, 0x09, 'X', 0x4F, 0xFFFF);
                write_chars(0, 0x0A, 'X', 0x4F, 0xFFFF);
                set_cursor(0, row, col);
                teletype('X');
                set_cursor(7, row, col);
                write_chars(7, 0x09, 'X', 0x4F, 0xFFFF);
            }
        regs r = video(0x06);
        r.al = 1, r.bh = 0x4F, r.ch = 200, r.cl = 200, r.dh = 255, r.dl = 255;
        int86(0x10, r);
        // Addresses outside B000h-BFFFh, and offsets that wrap within it.
        vid_poke(0xAFFF, 0x000F, 'X');
        vid_poke(0xC000, 0x0000, 'X');
        // An address is segment * 16 + offset, so this is BFFF0h + 10h = C0000h, the first byte
        // past video memory and the same one as C000:0000.
        vid_poke(0xBFFF, 0x0010, 'X');
        vid_poke(0xFFFF, 0xFFFF, 'X');
        vid_poke(0x0000, 0x0000, 'X');
        const uint8_t junk[32] = {'X', 'X', 'X'};
        vid_write(0xC000, 0xFFF0, junk, sizeof junk);
        vid_write(0x1000, 0x0000, junk, sizeof junk);
        EXPECT_EQ(whole_block(), before);
        EXPECT_EQ(vid_peek(0xC000, 0), 0);
        EXPECT_EQ(vid_peek(0xAFFF, 0x000F), 0);
    }
}

TEST_F(pc_test, a_block_write_across_the_end_of_video_memory_keeps_what_fits) {
    uint8_t src[16];
    for (int i = 0; i < 16; ++i)
        src[i] = uint8_t(0xA0 + i);
    // The write starts at BFFF8h. The first eight bytes end exactly at BFFFFh and can be read back
    // as B000:FFF8 onwards.
    vid_write(0xBFFF, 0x0008, src, sizeof src);  // 8 bytes inside, 8 beyond
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(vid_peek(0xB000, uint16_t(0xFFF8 + i)), 0xA0 + i);
    // Starts as zeros, so the second half compares equal whether the read stores zeros there or
    // leaves it alone.
    uint8_t back[16] = {};
    vid_read(0xBFFF, 0x0008, back, sizeof back);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back[i], i < 8 ? 0xA0 + i : 0) << i;
}

// ---- vectors, timer, keyboard, interrupt flag -------------------------------

std::string trace;
// Each hook keeps the handler it replaced and calls it after its own work, which makes the trace
// list the newest hook first.
isr prev_first, prev_second;
bool flag_in_handler;
void first_hook(regs &r) {
    trace += '1';
    flag_in_handler = interrupts_enabled();
    prev_first(r);
}
void second_hook(regs &r) {
    trace += '2';
    prev_second(r);
}

TEST_F(pc_test, timer_ticks_run_chained_hooks_which_come_off_in_reverse_order) {
    const isr original = getvect(0x1C);
    prev_first = getvect(0x1C);
    setvect(0x1C, first_hook);
    prev_second = getvect(0x1C);
    setvect(0x1C, second_hook);
    EXPECT_EQ(prev_second, first_hook);
    trace.clear();
    // Set to the opposite of the expected value, so the check below passes only if the hook really
    // ran.
    flag_in_handler = true;

    script_ticks(3);
    EXPECT_EQ(trace, "212121");
    EXPECT_FALSE(flag_in_handler);  // handlers run with interrupts off
    EXPECT_TRUE(interrupts_enabled());
    EXPECT_EQ(pc_tick_count(), 3u);

    // Each setvect puts back what that hook had found, so the newest must go first. Restoring
    // prev_first now would cut off both hooks, and restoring prev_second afterwards would bring
    // first_hook back.
    setvect(0x1C, prev_second);
    script_ticks(1);
    EXPECT_EQ(trace, "2121211");
    setvect(0x1C, prev_first);
    EXPECT_EQ(getvect(0x1C), original);
    script_ticks(1);
    EXPECT_EQ(trace, "2121211");
    // All 3 + 1 + 1 ticks are counted, including the last, which met no hook.
    EXPECT_EQ(pc_tick_count(), 5u);
}

int keyboard_interrupts;
isr prev_keyboard;
void count_keyboard(regs &r) {
    ++keyboard_interrupts;
    // The previous handler has to run, as it is the BIOS one that puts the key into its buffer.
    prev_keyboard(r);
}

TEST_F(pc_test, a_key_press_fills_the_bios_buffer_and_its_release_raises_09h_only) {
    prev_keyboard = getvect(0x09);
    setvect(0x09, count_keyboard);
    keyboard_interrupts = 0;
    pc_key_event(0x1E, 'a', false);
    pc_deliver();
    EXPECT_EQ(keyboard_interrupts, 1);
    EXPECT_EQ(pc_bios_keys(), 1);
    pc_key_event(0x1E, 'a', true);
    pc_deliver();
    EXPECT_EQ(keyboard_interrupts, 2);
    EXPECT_EQ(pc_bios_keys(), 1);
    EXPECT_EQ(dos_read(), 'a');
    EXPECT_EQ(pc_bios_keys(), 0);
}

TEST_F(pc_test, key_room_is_what_the_event_queue_still_takes) {
    EXPECT_EQ(pc_key_room(), 512u);
    for (int i = 0; i < 512; ++i) {
        // Presses and releases alternate and each takes one of the 512 places, so the queue holds
        // 256 whole keystrokes.
        ASSERT_TRUE(pc_key_event(0x1E, 'a', i % 2 == 1));
        ASSERT_EQ(pc_key_room(), size_t(511 - i));
    }
    EXPECT_FALSE(pc_key_event(0x1E, 'a', false));
    // Fifteen keys (thirty events) go through into the BIOS buffer; the room
    // they leave is room again.
    pc_deliver();
    EXPECT_EQ(pc_bios_keys(), 15);
    EXPECT_EQ(pc_key_room(), 30u);
    // Room and pending events add up to the queue's size: 30 free and 482 still waiting.
    EXPECT_EQ(pc_key_room() + pc_key_events_pending(), 512u);
}

TEST_F(pc_test, a_paste_waits_for_room_in_the_15_key_buffer_and_loses_nothing) {
    const std::string text = "the quick brown fox jumps";
    script_paste(text.c_str());
    pc_deliver();
    EXPECT_EQ(pc_bios_keys(), 15);
    // Fifteen presses and their releases are through; the sixteenth press
    // waits with everything behind it.
    EXPECT_EQ(pc_key_events_pending(), 2 * (text.size() - 15));
    std::string got;
    for (size_t i = 0; i < text.size(); ++i)
        got += char(dos_read());
    EXPECT_EQ(got, text);
    EXPECT_EQ(pc_key_events_pending(), 0u);
    EXPECT_EQ(pc_bios_keys(), 0);
}

TEST_F(pc_test, a_paste_longer_than_the_event_queue_loses_nothing) {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += char('a' + i % 26);
    // A thousand keys are two thousand events, far more than the queue's 512, so the rest has to
    // follow as the reads below make room.
    script_paste(text.c_str());
    std::string got;
    for (size_t i = 0; i < text.size(); ++i)
        got += char(dos_read());
    EXPECT_EQ(got, text);
    EXPECT_EQ(pc_key_events_pending(), 0u);
}

TEST_F(pc_test, interrupts_wait_while_disabled_and_arrive_at_enable) {
    prev_first = getvect(0x1C);
    setvect(0x1C, first_hook);
    trace.clear();
    disable();
    pc_timer_tick();
    pc_key_event(0x1E, 'a', false);
    // Asks for delivery outright, yet the tick and the key stay queued because the flag is clear.
    pc_deliver();
    regs r = video(0x0F);
    int86(0x10, r);  // a delivery point, but the flag is clear
    EXPECT_EQ(trace, "");
    EXPECT_EQ(pc_tick_count(), 0u);
    EXPECT_EQ(pc_bios_keys(), 0);
    EXPECT_EQ(pc_ticks_pending(), 1u);
    EXPECT_FALSE(interrupts_enabled());
    // Enabling delivers by itself: both waiting events arrive here with no further call to
    // pc_deliver.
    enable();
    EXPECT_EQ(trace, "1");
    EXPECT_EQ(pc_tick_count(), 1u);
    EXPECT_EQ(pc_bios_keys(), 1);
    EXPECT_EQ(pc_ticks_pending(), 0u);
    EXPECT_TRUE(interrupts_enabled());
}

TEST_F(pc_test, status_port_bit_0_changes_at_every_read) {
    uint8_t last = inportb(0x3DA);
    for (int i = 0; i < 6; ++i) {
        uint8_t now = inportb(0x3DA);
        // A program that polls this port until the bit changes gets its answer at the next read,
        // so such a loop ends.
        EXPECT_NE(now & 1, last & 1) << i;
        last = now;
    }
}

// A display redraws only when the write count moved: every way of changing
// the screen, the cursor or the mode must move it, and reading must not.
TEST_F(pc_test, every_write_to_the_screen_moves_the_write_count) {
    uint8_t cell[2] = {'x', 0x1F}, back[2];
    const struct {
        const char *what;
        std::function<void()> act;
        bool moves;
    } cases[] = {
        {"vid_poke", [] { vid_poke(0xB800, 10, 'a'); }, true},
        {"vid_write", [&] { vid_write(0xB800, 20, cell, 2); }, true},
        {"a repeated character", [] { write_chars(0, 0x09, 'b', 0x4E, 3); }, true},
        {"teletype", [] { teletype('c'); }, true},
        {"the cursor", [] { set_cursor(0, 3, 4); }, true},
        {"the cursor's shape",
         [] {
             regs r = video(0x01);
             r.ch = 0x20;
             int86(0x10, r);
         },
         true},
        {"scrolling",
         [] {
             regs r = video(0x06);
             r.al = 1, r.dh = 24, r.dl = 79;
             int86(0x10, r);
         },
         true},
        {"the mode",
         [] {
             regs r = video(0x00);
             r.al = 3;
             int86(0x10, r);
         },
         true},
        {"reading cells", [&] { vid_read(0xB800, 20, back, 2), (void)vid_peek(0xB800, 10); }, false},
        {"reading the cursor",
         [] {
             int row, col;
             read_cursor(0, row, col);
         },
         false},
        {"the status port", [] { (void)inportb(0x3DA); }, false},
    };
    for (const auto &c : cases) {
        // Taken anew for each case, since the earlier ones have moved the count. Only a difference
        // is checked, not how far one action moves it.
        uint32_t before = pc_screen_writes();
        c.act();
        EXPECT_EQ(pc_screen_writes() != before, c.moves) << c.what;
    }
}

// A function the machine lacks ends the test that called it, saying which.
TEST_F(pc_test, an_unknown_bios_or_dos_function_fails_the_test_that_calls_it) {
    // This style starts the test program afresh for the child process instead of carrying on from
    // a fork, which is the reliable way if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        int vector;
        uint8_t function;
        const char *said;
    } calls[] = {{vec_video, 0x42, "interrupt 10h function 42h"}, {vec_dos, 0x3D, "interrupt 21h function 3Dh"}};
    for (const auto &c : calls) {
        regs r;
        r.ah = c.function;
        // The call dies in a child process, so the loop can go on to the next one. The text is
        // matched against what the child wrote to standard error.
        EXPECT_DEATH(int86(c.vector, r), c.said);
    }
    regs known = video(video_get_mode);  // the ones it has answer as before
    int86(vec_video, known);
    EXPECT_EQ(known.al, mode_colour);
}

}  // namespace
