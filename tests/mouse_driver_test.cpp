// SPDX-License-Identifier: MIT
// The machine's mouse and its driver on interrupt 33h: presence, positions
// in the driver's pixels, buttons and their counts, the wheel, the event
// handler, the order of mouse and key events, and the BIOS keyboard service
// that stores a key.
#include <string>
#include <vector>

#include "fixture.h"

using namespace qox1::pc;

namespace {

struct mouse_driver_test : machine_test {};

// Loads the registers, raises the mouse interrupt and returns the registers as the driver left
// them. What the last three arguments mean depends on the function: a button number in bx, for
// example, or a position in cx and dx.
regs mouse(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    regs r;
    r.ax(function);
    r.bx(bx);
    r.cx(cx);
    r.dx(dx);
    int86(vec_mouse, r);
    return r;
}

// An event raised at once, at a delivery point.
void event(int row, int col, uint8_t buttons, int wheel = 0) {
    // Rows and columns count from 0 here, unlike the library's. The event is only queued by this
    // call; pc_deliver raises it. A failed assertion leaves this helper, but the calling test goes
    // on.
    ASSERT_TRUE(pc_mouse_event(row, col, buttons, wheel));
    pc_deliver();
}

// One call of the event handler as it was seen. The defaulted comparison lets a test compare a
// whole vector of calls at once.
struct call {
    uint16_t ax, bx, cx, dx;
    int bios_keys;  // keys in the BIOS buffer as the handler ran
    bool operator==(const call &) const = default;
};
// Lives outside the fixture and so keeps its contents from test to test; a test that reads it
// clears it first.
std::vector<call> calls;
void record(regs &r) { calls.push_back({r.ax(), r.bx(), r.cx(), r.dx(), pc_bios_keys()}); }

// The mask says which events the handler is called for, and the handler itself travels in r.vec. A
// second call replaces both.
void set_handler(uint16_t mask, isr handler) {
    regs r;
    r.ax(mouse_driver_set_handler);
    r.cx(mask);
    r.vec = handler;
    int86(vec_mouse, r);
}

// Takes one byte from the keyboard through DOS. An extended key needs two calls: the first returns
// 0 and the second the scan code.
uint8_t dos_read() {
    regs r;
    r.ah = dos_read_key;
    int86(vec_dos, r);
    return r.al;
}

TEST_F(mouse_driver_test, without_a_mouse_the_reset_says_none_and_nothing_happens) {
    power_on({.mouse_buttons = 0});
    // The 7 is there to be overwritten: a bx of 0 afterwards shows that the reset wrote the button
    // count.
    regs r = mouse(mouse_driver_reset, 7);
    EXPECT_EQ(r.ax(), 0);
    EXPECT_EQ(r.bx(), 0);
    EXPECT_FALSE(pc_mouse_active());
    calls.clear();
    set_handler(0xFF, record);
    event(3, 4, 1);
    EXPECT_TRUE(calls.empty());
    regs p = mouse(mouse_driver_position, 0x1234, 0x5678, 0x9ABC);
    EXPECT_EQ(p.bx(), 0x1234) << "the registers as they were: no driver answers";
}

// The reset answers 0xFFFF when there is a mouse and puts the number of its buttons in bx. Enable
// and disable leave ax as it was, so the function number comes back.
TEST_F(mouse_driver_test, the_reset_counts_the_buttons_and_turns_the_mouse_on_until_disabled) {
    EXPECT_FALSE(pc_mouse_active()) << "power-on: the program has not turned it on";
    regs r = mouse(mouse_driver_reset);
    EXPECT_EQ(r.ax(), 0xFFFF);
    EXPECT_EQ(r.bx(), 2);
    EXPECT_TRUE(pc_mouse_active());
    // The pointer starts in the middle of the screen, on a cell's corner.
    regs p = mouse(mouse_driver_position);
    // Cell column 40 times 8 is 320, and cell row 12 times 8 is 96.
    EXPECT_EQ(p.cx(), 320);
    EXPECT_EQ(p.dx(), 96);
    EXPECT_EQ(mouse(mouse_driver_disable).ax(), mouse_driver_disable);
    EXPECT_FALSE(pc_mouse_active());
    EXPECT_EQ(mouse(mouse_driver_enable).ax(), mouse_driver_enable);
    EXPECT_TRUE(pc_mouse_active());
    mouse(mouse_driver_disable);
    // A soft reset also turns on a mouse that was disabled just before.
    EXPECT_EQ(mouse(mouse_driver_soft_reset).ax(), 0xFFFF);
    EXPECT_TRUE(pc_mouse_active());

    power_on({.mouse_buttons = 3});
    EXPECT_EQ(mouse(mouse_driver_reset).bx(), 3);
}

TEST_F(mouse_driver_test, positions_are_eight_pixels_a_cell_and_stay_on_the_screen) {
    mouse(mouse_driver_reset);
    // Cells count from 0, so the last one is row 24, column 79, at pixels 632 and 192. Positions
    // outside are pulled to the nearest edge: (30, 100) ends there too, and (-5, -1) at 0, 0.
    const struct {
        int row, col;
        uint16_t x, y;
    } cases[] = {{0, 0, 0, 0}, {24, 79, 632, 192}, {12, 40, 320, 96}, {30, 100, 632, 192}, {-5, -1, 0, 0}};
    for (const auto &c : cases) {
        event(c.row, c.col, 0);
        regs p = mouse(mouse_driver_position);
        EXPECT_EQ(p.cx(), c.x) << c.row << "," << c.col;
        EXPECT_EQ(p.dx(), c.y) << c.row << "," << c.col;
    }
    // Moved by the program: onto a cell's corner, within the screen.
    mouse(mouse_driver_move_to, 0, 100, 13);
    regs p = mouse(mouse_driver_position);
    // 100 is in the cell that begins at 12 * 8 = 96, and 13 in the one that begins at 8.
    EXPECT_EQ(p.cx(), 96);
    EXPECT_EQ(p.dx(), 8);
    mouse(mouse_driver_move_to, 0, 5000, 0xFFFF);
    p = mouse(mouse_driver_position);
    EXPECT_EQ(p.cx(), 632);
    // 0xFFFF is taken as -1, not as 65535, and so ends at the top edge; 5000 is held at the last
    // column.
    EXPECT_EQ(p.dx(), 0);
}

TEST_F(mouse_driver_test, presses_and_releases_are_counted_per_button_with_where_the_last_was) {
    mouse(mouse_driver_reset);
    event(2, 3, 1);  // left down at (3, 2) cells
    event(2, 3, 0);  // left up
    event(5, 6, 1);  // left down again
    event(5, 6, 3);  // and right down
    event(7, 1, 1);  // right up elsewhere
    regs held = mouse(mouse_driver_position);
    EXPECT_EQ(held.bl, 1) << "the left button is still down";

    // Asks about button 0, the left one. The answer holds the buttons now down, the presses since
    // the last such question, and where the last press was: row 5, column 6.
    regs left = mouse(mouse_driver_presses, 0);
    EXPECT_EQ(left.ax(), 1);
    EXPECT_EQ(left.bx(), 2);
    EXPECT_EQ(left.cx(), 6 * 8);
    EXPECT_EQ(left.dx(), 5 * 8);
    EXPECT_EQ(mouse(mouse_driver_presses, 0).bx(), 0) << "read, the count starts again";

    // The right button is number 1. It went up at row 7, column 1, which gives 56 and 8, and not
    // where it had been pressed.
    regs right_up = mouse(mouse_driver_releases, 1);
    EXPECT_EQ(right_up.bx(), 1);
    EXPECT_EQ(right_up.cx(), 8);
    EXPECT_EQ(right_up.dx(), 7 * 8);
    regs left_up = mouse(mouse_driver_releases, 0);
    EXPECT_EQ(left_up.bx(), 1);
    EXPECT_EQ(left_up.cx(), 3 * 8);
    EXPECT_EQ(mouse(mouse_driver_presses, 2).bx(), 0) << "a button this mouse has not";
    EXPECT_EQ(mouse(mouse_driver_presses, 9).bx(), 0);

    event(0, 0, 4);  // the middle button of a two-button mouse
    // The bit of a button the mouse does not have is dropped and does not show among the held
    // ones.
    EXPECT_EQ(mouse(mouse_driver_position).bl, 0);
}

TEST_F(mouse_driver_test, the_wheel_adds_up_until_the_position_is_asked_for) {
    mouse(mouse_driver_reset);
    regs api = mouse(mouse_driver_wheel_api);
    EXPECT_EQ(api.ax(), 0x574D);
    EXPECT_EQ(api.cx() & 1, 1);
    event(4, 4, 0, 2);
    event(4, 4, 0, 1);
    // The count is a signed byte in the high half of bx, hence the cast. 2 and 1 add up to 3, and
    // reading it sets it back to 0.
    EXPECT_EQ(int8_t(mouse(mouse_driver_position).bh), 3);
    EXPECT_EQ(int8_t(mouse(mouse_driver_position).bh), 0);
    event(4, 4, 0, -2);
    EXPECT_EQ(int8_t(mouse(mouse_driver_position).bh), -2);
}

// One event can hold several changes, and the handler is told only those in its mask. The pointer
// also moves for events nobody is told of: the press is reported at 160, 80 because the move
// before it had gone to column 20, row 10.
TEST_F(mouse_driver_test, the_handler_hears_what_its_mask_asks_for) {
    mouse(mouse_driver_reset);
    calls.clear();
    set_handler(mouse_left_pressed | mouse_left_released | mouse_wheel_moved, record);
    event(12, 40, 0);      // where the pointer already is: nothing happened
    event(10, 20, 0);      // a move: not asked for
    event(10, 20, 1);      // left down
    event(11, 21, 0);      // moved and left up: only the release is told
    event(11, 21, 2);      // right down: not asked for
    event(11, 21, 2, -1);  // the wheel
    // In 0xFF02 the high byte is the wheel's -1 and the low byte the right button, still held
    // although its press was not reported.
    const std::vector<call> want = {
        {mouse_left_pressed, 0x0001, 160, 80, 0},
        {mouse_left_released, 0x0000, 168, 88, 0},
        {mouse_wheel_moved, 0xFF02, 168, 88, 0},
    };
    EXPECT_EQ(calls, want);

    calls.clear();
    set_handler(mouse_moved, record);
    // The right button stays down, so the only change is the move.
    event(1, 1, 2);
    EXPECT_EQ(calls, (std::vector<call>{{mouse_moved, 2, 8, 8, 0}}));
    calls.clear();
    mouse(mouse_driver_disable);
    event(2, 2, 0);
    EXPECT_TRUE(calls.empty()) << "disabled";
    mouse(mouse_driver_reset);
    event(3, 3, 0);
    EXPECT_TRUE(calls.empty()) << "a reset takes the handler out";
}

// Mouse and key events are raised in the order the host queued them.
TEST_F(mouse_driver_test, mouse_events_keep_their_place_among_the_keys) {
    mouse(mouse_driver_reset);
    calls.clear();
    set_handler(mouse_left_pressed, record);
    // The last argument marks a release. Releases store no key, which is why the four key events
    // leave two keys in the buffer.
    pc_key_event(0x1E, 'a', false);
    pc_key_event(0x1E, 'a', true);
    pc_mouse_event(1, 1, 1, 0);
    pc_key_event(0x30, 'b', false);
    pc_key_event(0x30, 'b', true);
    // Everything above was only queued; this one call raises it all in order, so the handler finds
    // the 'a' already stored and the 'b' not yet.
    pc_deliver();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].bios_keys, 1) << "a went in before the press, b after it";
    EXPECT_EQ(pc_bios_keys(), 2);
}

TEST_F(mouse_driver_test, a_mouse_event_waits_while_the_bios_buffer_is_full) {
    mouse(mouse_driver_reset);
    calls.clear();
    set_handler(mouse_left_pressed, record);
    script_paste("abcdefghijklmno");  // fifteen keys: the buffer is full
    pc_deliver();
    ASSERT_EQ(pc_bios_keys(), 15);
    pc_mouse_event(1, 1, 1, 0);
    pc_deliver();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(pc_mouse_events_pending(), 1u);
    // Reading one key makes room, and the next delivery can then raise the waiting press. The
    // handler sees the 14 keys that are left.
    EXPECT_EQ(dos_read(), 'a');
    pc_deliver();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].bios_keys, 14);
}

// The mouse was not turned on here: events are still queued, and the delivery empties the queue
// although no handler is set.
TEST_F(mouse_driver_test, the_mouse_queue_takes_64_events) {
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(pc_mouse_event(0, i, 0, 0)) << i;
    EXPECT_FALSE(pc_mouse_event(0, 0, 0, 0));
    EXPECT_EQ(pc_mouse_room(), 0u);
    pc_deliver();
    EXPECT_EQ(pc_mouse_events_pending(), 0u);
    EXPECT_EQ(pc_mouse_room(), 64u);
}

TEST_F(mouse_driver_test, the_keyboard_service_stores_a_key_behind_those_waiting) {
    script_paste("xy");
    pc_deliver();
    regs r;
    r.ah = key_service_store;
    // The scan code goes in ch and the character in cl. A character of 0 makes it an extended key,
    // which dos_read returns below as 0 and then 0x3B.
    r.ch = 0x3B, r.cl = 0;  // F1
    int86(vec_key_service, r);
    EXPECT_EQ(r.al, 0);
    EXPECT_EQ(dos_read(), 'x');
    EXPECT_EQ(dos_read(), 'y');
    EXPECT_EQ(dos_read(), 0);
    EXPECT_EQ(dos_read(), 0x3B);
    // The four reads above emptied the buffer, so exactly fifteen keys fit again.
    for (int i = 0; i < 15; ++i) {
        r.ah = key_service_store;
        r.ch = 0x1E, r.cl = 'a';
        int86(vec_key_service, r);
        EXPECT_EQ(r.al, 0) << i;
    }
    r.ah = key_service_store;
    // The character and scan code are still those of the loop. With no room left, al is 1 and the
    // buffer keeps its 15 keys.
    int86(vec_key_service, r);
    EXPECT_EQ(r.al, 1) << "the buffer is full";
    EXPECT_EQ(pc_bios_keys(), 15);
}

TEST_F(mouse_driver_test, a_function_the_driver_lacks_fails_the_test_that_calls_it) {
    // In this style the child process runs the test program again from its start instead of going
    // on from a fork in the middle of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(mouse(0x0042), "interrupt 33h function 42h");
    regs r;
    r.ah = 0x10;
    EXPECT_DEATH(int86(vec_key_service, r), "interrupt 16h function 10h");
}

}  // namespace
