// SPDX-License-Identifier: MIT
// The mouse in the library: KEY_MOUSE and its globals, clicks and the wheel
// in menus, clicks in forms (another field, the current one, a literal, a
// refusing after hook), mouse areas, the line jump, and the blanker.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "form_support.h"

using namespace qox1::pc;

namespace {

// The trail is static because the hooks are plain functions without a fixture object to write to.
// It therefore outlives a test and has to be emptied in SetUp.
struct mouse_test : machine_test {
    void SetUp() override {
        machine_test::SetUp();
        trail.clear();
    }
    static std::string trail;  // what the hooks did, in order
};
std::string mouse_test::trail;

// The next key of any kind, mouse events included (key_wait skips those).
int key_wait_for_any() {
    // Zero from key_get means that nothing has arrived yet, so it is asked again until there is a
    // key.
    int k;
    while ((k = key_get()) == 0) {
    }
    return k;
}

// Queues a press or a release straight into the machine, for clicks that
// script_click cannot make (pressed in one place, released in another).
void raw(int row, int col, uint8_t buttons) { ASSERT_TRUE(pc_mouse_event(row - 1, col - 1, buttons, 0)); }

// ---- KEY_MOUSE and its globals ------------------------------------------------

TEST_F(mouse_test, each_press_release_and_wheel_turn_is_a_key_mouse_in_order_with_the_keys) {
    // A copy of the globals made right after each key. They hold only the last event, so a later
    // look would miss the earlier ones.
    struct seen {
        int key, event, button, buttons, row, col, wheel;
        bool operator==(const seen &) const = default;
    };
    std::vector<seen> got;
    int buttons = -1;
    script_start([&] {
        buttons = mouse_reset();
        // The script below gives five keys: 'a', the press and the release of the click, the wheel
        // turn and F1. The sixth wait finds nothing, so the program is still running when the
        // results are compared.
        for (int n = 0; n < 6; ++n) {
            int k = key_wait_for_any();
            got.push_back({k, mouse_event, mouse_button, mouse_buttons, mouse_row, mouse_col, mouse_wheel});
        }
    });
    EXPECT_EQ(buttons, 2);
    script_type("a");
    script_click(3, 7);
    script_wheel(25, 80, -2);
    script_key(KEY_F1);
    script_run();
    const std::vector<seen> want = {
        {'a', 0, 0, 0, 0, 0, 0},
        {KEY_MOUSE, MOUSE_PRESS, MOUSE_LEFT, MOUSE_LEFT, 3, 7, 0},
        {KEY_MOUSE, MOUSE_RELEASE, MOUSE_LEFT, 0, 3, 7, 0},
        {KEY_MOUSE, MOUSE_WHEEL, 0, 0, 25, 80, -2},
        {KEY_F1, MOUSE_WHEEL, 0, 0, 25, 80, -2},  // the globals keep the last event
    };
    ASSERT_GE(got.size(), want.size());
    // The 'a' comes before any mouse event and shows zeros. A wheel turn of -2 arrives as one
    // event, not as two.
    EXPECT_EQ(std::vector<seen>(got.begin(), got.begin() + 5), want);
}

TEST_F(mouse_test, without_mouse_reset_or_after_mouse_off_a_click_gives_nothing) {
    // The first round leaves the mouse as it is after power-on, the second turns it on and off
    // again. In both, the 'x' has to be the first key the program sees.
    for (bool turned_on_then_off : {false, true}) {
        SCOPED_TRACE(turned_on_then_off);
        power_on();
        std::vector<int> got;
        script_start([&] {
            if (turned_on_then_off) {
                mouse_reset();
                mouse_off();
            }
            got.push_back(key_wait_for_any());
        });
        script_click(5, 5);
        script_key('x');
        script_run();
        EXPECT_EQ(got, std::vector<int>{'x'});
        EXPECT_FALSE(pc_mouse_active());
    }
}

TEST_F(mouse_test, a_machine_without_a_mouse_answers_none) {
    power_on({.mouse_buttons = 0});
    int buttons = -1;
    script_start([&] { buttons = mouse_reset(); });
    EXPECT_EQ(buttons, 0);
    EXPECT_FALSE(pc_mouse_active());
}

// ---- menus ----------------------------------------------------------------------

const menu_item copy_item = {8, 10, "Copy  ", 'C', "Copy it"};
const menu_item note_item = {10, 10, "Note  ", 'N', nullptr};
const menu_item exit_item = {12, 10, "Exit  ", 'E', "Leave"};
const menu_item *const three[] = {&copy_item, &note_item, &exit_item, nullptr};

// Turns the mouse on before the menu starts; without mouse_reset the clicks would give no keys.
// The result stays at -99 until menu_select returns.
struct menu_mouse : mouse_test {
    int result = -99;
    std::function<void()> program = [this] {
        mouse_reset();
        result = menu_select(three, nullptr);
    };
};

// A click needs the left button pressed and released on the same item. The wheel moves the bar
// wherever the pointer is and wraps like the arrow keys: four steps from item 0 go to 1, 2, 0 and
// 1.
TEST_F(menu_mouse, clicks_and_the_wheel_move_and_choose) {
    struct mouse_case {
        const char *what;
        std::function<void()> act;
        int result;  // -99: still waiting
        int bar;     // the item highlighted
    };
    const mouse_case cases[] = {
        {"a click on an item chooses it", [] { script_click(10, 12); }, 1, 1},
        {"its last column", [] { script_click(12, 15); }, 2, 2},
        {"past its text is no item", [] { script_click(12, 16); }, -99, 0},
        {"another row is no item", [] { script_click(9, 12); }, -99, 0},
        {"the right button chooses nothing",
         [] {
             raw(10, 12, MOUSE_RIGHT);
             raw(10, 12, 0);
         },
         -99, 0},
        {"pressed on one item, released on another",
         [] {
             raw(8, 10, MOUSE_LEFT);
             raw(12, 10, 0);
         },
         -99, 0},
        {"a press alone", [] { raw(10, 10, MOUSE_LEFT); }, -99, 0},
        {"the wheel down a step", [] { script_wheel(1, 1, 1); }, -99, 1},
        {"up from the first wraps to the last", [] { script_wheel(1, 1, -1); }, -99, 2},
        {"four steps down round three items", [] { script_wheel(1, 1, 4); }, -99, 1},
        {"the wheel, then Enter",
         [] {
             script_wheel(20, 70, 2);
             script_key(KEY_ENTER);
         },
         2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        power_on();
        // Set again for each case, because -99 is what a case expects when the menu must still be
        // waiting.
        result = -99;
        // The menu is started before the mouse is used, so that its flush at the start does not
        // take the events of the case.
        script_start(program);
        c.act();
        script_run();
        EXPECT_EQ(result, c.result);
        // Tells a menu that is still waiting from one that has returned, apart from the number in
        // result.
        EXPECT_EQ(script_done(), c.result != -99);
        // Checks the bar even in cases that choose nothing: a click that misses must leave it on
        // item 0.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(script_attr(three[i]->row, three[i]->col) == 0x70, i == c.bar) << i;
    }
}

TEST_F(menu_mouse, a_press_from_before_the_menu_is_no_click) {
    // Pressed before the menu started (its flush takes the press), released
    // on an item once it runs.
    script_start([this] {
        mouse_reset();
        // Queued from inside the program, after the mouse is on but before the menu's flush. The
        // release that comes later finds no press to go with it; the full click below shows that
        // the menu still takes clicks.
        raw(10, 12, MOUSE_LEFT);
        result = menu_select(three, nullptr);
    });
    raw(10, 12, 0);
    script_run();
    EXPECT_FALSE(script_done());
    script_click(10, 12);
    script_run();
    EXPECT_EQ(result, 1);
}

// Row, first column, width and key. This area covers columns 2 to 5 and the next one 10 to 12, so
// a click at column 6 falls between them.
const mouse_area exit_area = {25, 2, 4, 'E'};
const mouse_area f5_area = {25, 10, 3, KEY_F5};
const mouse_area *const areas[] = {&exit_area, &f5_area, nullptr};

// A click on an area is turned into the area's key and then goes the way of a typed one: F5 finds
// its hook, and 'E' works as a hot key.
TEST_F(menu_mouse, a_click_on_a_mouse_area_is_its_key) {
    key_hook f5 = {KEY_F5, [] { mouse_test::trail += "F5"; }};
    key_hook *const hooks[] = {&f5, nullptr};
    script_start([&] {
        mouse_reset();
        mouse_areas = areas;
        result = menu_select(three, hooks);
    });
    script_click(25, 12);  // F5's area: its hook runs
    script_click(25, 6);   // off both areas
    raw(25, 2, MOUSE_LEFT);
    raw(25, 10, 0);  // pressed in one area, released in the other
    script_run();
    // One "F5" shows that the click between the areas and the one split over both gave no key.
    EXPECT_EQ(trail, "F5");
    EXPECT_FALSE(script_done());
    script_click(25, 5);  // 'E', the hot key of the third item
    script_run();
    EXPECT_EQ(result, 2);
}

// ---- forms ----------------------------------------------------------------------

char name_buf[21], phone_buf[14];
int16_t count;
// How many times after_name is still to refuse. It counts down with each refusal, so with 1 the
// first attempt to leave fails and the second succeeds.
int refusals = 0;

// The hooks write b for before or a for after, then the field's index in the form, so the trail
// reads as the order of entering and leaving.
void before_name() { mouse_test::trail += "b0"; }
void after_name() {
    mouse_test::trail += "a0";
    // Clearing field_ok in an after hook is what refuses: the form then keeps the cursor in this
    // field.
    if (refusals > 0) --refusals, field_ok = 0;
}
void before_phone() { mouse_test::trail += "b1"; }
void after_phone() { mouse_test::trail += "a1"; }
void before_count() { mouse_test::trail += "b2"; }
void after_count() { mouse_test::trail += "a2"; }

// Buffer, mask, row and column come first. Twenty mask characters cover columns 20 to 39, and the
// buffer has one more byte for the closing zero. Letters typed here are stored in upper case.
field_def name_field{name_buf, "!!!!!!!!!!!!!!!!!!!!", 5, 20, 0, 7, before_name, after_name};
// The mask covers columns 20 to 32, with literals at 20, 24 and 28. The cursor does not rest on
// these; a click on one goes to the next input position.
field_def phone_field{phone_buf, "(999)999-9999", 7, 20, 0, 7, before_phone, after_phone};
// The format prints six characters, so this field covers columns 20 to 25.
field_def count_field{&count, "%6d", 9, 20, 0, 7, before_count, after_count};
field_def *const form[] = {&name_field, &phone_field, &count_field, nullptr};

struct form_mouse : mouse_test {
    int result = -99;
    key_hook *const *hooks = nullptr;
    std::function<void()> program = [this] {
        mouse_reset();
        cur_form = form;
        result = form_edit(form, hooks);
    };
    // The field buffers are globals and would carry one test's text into the next, so they are
    // emptied here.
    void SetUp() override {
        mouse_test::SetUp();
        std::memset(name_buf, 0, sizeof name_buf);
        std::memset(phone_buf, 0, sizeof phone_buf);
        count = 0;
        refusals = 0;
    }
};

// A click outside the fields changes nothing: the cursor stays at 5, 20 and no hook runs. Inside
// the current field it only moves the cursor. In another field the after hook of the old field
// runs before the before hook of the new one.
TEST_F(form_mouse, a_click_in_another_field_leaves_this_one_and_enters_that_one_where_it_fell) {
    struct click_case {
        const char *what;
        int row, col;
        int cursor_row, cursor_col;
        const char *trail;  // the hooks after the first field's before hook
    };
    // Column 26 is the first past the six columns of the number, and column 40 the first past the
    // twenty of the name.
    const click_case cases[] = {
        {"an input position", 7, 25, 7, 25, "a0b1"},
        {"the first position", 7, 20, 7, 21, "a0b1"},  // a literal: the next input position
        {"a literal inside", 7, 24, 7, 25, "a0b1"},
        {"the last position", 7, 32, 7, 32, "a0b1"},
        {"a format field", 9, 23, 9, 23, "a0b2"},
        {"past the format field's width", 9, 26, 5, 20, ""},
        {"between fields", 6, 20, 5, 20, ""},
        {"inside this field", 5, 30, 5, 30, ""},
        {"past this field", 5, 40, 5, 20, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        power_on();
        trail.clear();
        script_start(program);
        trail.clear();  // the first field's before hook ran
        script_click(c.row, c.col);
        script_run();
        EXPECT_EQ(trail, c.trail);
        EXPECT_EQ(cursor_row(), c.cursor_row);
        EXPECT_EQ(cursor_col(), c.cursor_col);
    }
}

TEST_F(form_mouse, typing_after_a_click_goes_where_the_cursor_is) {
    script_start(program);
    script_type("ab");
    script_click(5, 25);  // beyond the text: the positions between become blanks
    script_type("c");
    script_click(7, 24);  // the ')': the area code's end, then typed on
    script_type("55");
    // Column 21 is the second character, so the 'x' replaces the 'b' typed at first and the name
    // begins with "AX".
    script_click(5, 21);
    script_type("x");
    script_key(KEY_ESC);
    script_run();
    ASSERT_TRUE(script_done());
    // The click at column 25 is position 5. Positions 2 to 4 had no text and become blanks once
    // the 'c' is typed; the one behind it is still unfilled and shows as ~.
    EXPECT_EQ(visible(name_buf, 7), "AX   C~");
    // The click on the ')' puts the cursor at the position behind it. Typing there turns the three
    // skipped digits of the area code into blanks.
    EXPECT_EQ(visible(phone_buf, 13), "(   )55~-~~~~");
    EXPECT_EQ(result, KEY_ESC);
}

TEST_F(form_mouse, a_refusing_after_hook_keeps_the_cursor_in_its_field_where_it_was) {
    refusals = 1;
    script_start(program);
    trail.clear();
    script_type("abc");
    // The after hook runs before the move and refuses, so no "b1" follows and the cursor returns
    // to column 23, behind the three letters.
    script_click(7, 26);
    script_run();
    EXPECT_EQ(trail, "a0") << "refused: the other field is not entered";
    EXPECT_EQ(cursor_row(), 5);
    EXPECT_EQ(cursor_col(), 23) << "behind the c, where it was";
    script_type("d");
    script_click(7, 26);
    script_run();
    // The first "a0" is the refusal. The second attempt passes, and only then is the phone field
    // entered.
    EXPECT_EQ(trail, "a0a0b1");
    EXPECT_EQ(std::string(name_buf), "ABCD");
    EXPECT_EQ(cursor_col(), 26);
}

TEST_F(form_mouse, a_format_field_left_by_a_click_keeps_its_number) {
    script_start(program);
    script_click(9, 24);
    script_type("42");
    script_click(5, 20);
    script_run();
    EXPECT_EQ(count, 42);
    // Leaving the field prints the number again right-aligned over its six columns, even though
    // typing began at column 24.
    EXPECT_EQ(script_row(9).substr(19, 6), "    42");
    // This trail was not cleared after the start, so it begins with the "b0" of the first field.
    EXPECT_EQ(trail, "b0a0b2a2b0");
}

TEST_F(form_mouse, the_wheel_and_the_right_button_do_nothing_in_a_form) {
    script_start(program);
    trail.clear();
    script_wheel(7, 25, 1);
    raw(7, 25, MOUSE_RIGHT);
    raw(7, 25, 0);
    script_run();
    EXPECT_EQ(trail, "");
    EXPECT_EQ(cursor_row(), 5);
}

// In a form an area's key goes to the hooks first; one without a hook is typed into the current
// field, as the 'E' at the end shows.
TEST_F(form_mouse, a_click_on_a_mouse_area_is_its_key_for_the_hooks) {
    key_hook f5 = {KEY_F5, [] { mouse_test::trail += "F5"; }};
    key_hook *const with[] = {&f5, nullptr};
    hooks = with;
    mouse_areas = areas;
    script_start(program);
    trail.clear();
    script_click(25, 11);
    script_run();
    // The key handler ran; the field is entered afresh, as after the key.
    EXPECT_EQ(trail, "F5b0");
    script_click(25, 3);  // 'E', typed into the field
    script_key(KEY_ESC);
    script_run();
    EXPECT_EQ(std::string(name_buf), "E");
}

TEST_F(form_mouse, the_line_jump_takes_a_click_on_a_field) {
    key_hook jump = {KEY_F2, form_jump};
    key_hook *const with[] = {&jump, nullptr};
    hooks = with;
    script_start(program);
    script_key(KEY_F2);
    script_run();
    ASSERT_EQ(script_row(25).substr(1, 24), " Enter line # to edit > ");
    // Drops what the start of the form and F2 added, so that only the jump itself is recorded.
    trail.clear();
    // Begins a typed line number. The two clicks after it that hit no single field must leave this
    // digit and the cursor behind it as they are.
    script_type("1");
    script_click(12, 12);  // no field: the entry goes on as it was
    raw(7, 21, MOUSE_LEFT);
    raw(9, 21, 0);  // pressed on one field, released on another
    script_run();
    EXPECT_EQ(trail, "");
    EXPECT_EQ(script_row(25).substr(24, 1), "1");
    EXPECT_EQ(cursor_col(), 26);
    script_click(7, 22);  // the phone field, under its label "2>"
    script_run();
    EXPECT_EQ(trail, "b1");
    EXPECT_EQ(cursor_row(), 7);
    // Column 20 is the '(' literal, so 21 is the first input position. Unlike a click during
    // editing, the clicked column 22 is not used.
    EXPECT_EQ(cursor_col(), 21) << "the field is edited from its start";
    script_type("555");
    script_key(KEY_ENTER);
    script_run();
    // After the field reached by the jump is left with Enter, the form goes back to the first
    // field and not on to the third.
    EXPECT_EQ(trail, "b1a1b0");
    EXPECT_EQ(visible(phone_buf, 13), "(555)~~~-~~~~");
}

// ---- the blanker ------------------------------------------------------------------

TEST_F(mouse_test, a_dark_screen_is_only_woken_by_a_click) {
    int result = -99;
    script_start([&] {
        mouse_reset();
        saver_install(2);
        result = menu_select(three, nullptr);
    });
    // Remembers the colours of the second item while the screen is lit, to compare with after it
    // has been dark.
    uint8_t shown = script_attr(10, 10);
    script_ticks(4);
    ASSERT_EQ(script_attr(10, 10), 0);
    script_click(10, 10);
    script_run();
    EXPECT_EQ(script_attr(10, 10), shown) << "woken";
    EXPECT_FALSE(script_done()) << "the press only woke the screen; its release alone is no click";
    script_ticks(4);
    ASSERT_EQ(script_attr(10, 10), 0);
    script_wheel(1, 1, 1);
    script_run();
    // A wheel step that counted would have moved the bar to row 10; it is still on row 8.
    EXPECT_EQ(script_attr(8, 10), 0x70) << "the wheel only woke it too";
    script_ticks(2);
    EXPECT_NE(script_attr(8, 10), 0) << "a mouse event starts the countdown again";
    // The same click as before, but on a lit screen: now it chooses the second item.
    script_click(10, 10);
    script_run();
    EXPECT_EQ(result, 1);
    // The program installed the blanker and returned without removing it, so the test takes it out
    // itself.
    saver_remove();
}

}  // namespace
