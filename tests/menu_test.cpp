// SPDX-License-Identifier: MIT
// The light-bar menu: moving the bar, hot keys, Esc, key hooks, the
// description line and the colours.
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

// The three items stand on rows 8, 10 and 12 at column 10. Each text is six characters with its
// blanks, so the bar covers columns 10 to 15 and column 16 is already outside it.
const menu_item copy_item = {8, 10, "Copy  ", 'C', "Copy the file somewhere else..."};
// This item has no description, which lets the description test check what stays on the line when
// the bar arrives here.
const menu_item note_item = {10, 10, "Note  ", 'N', nullptr};
const menu_item exit_item = {12, 10, "Exit  ", 'E', "Leave"};
// The nullptr ends the list. An item's index here is the number menu_select returns for it: 0, 1
// or 2.
const menu_item *const three[] = {&copy_item, &note_item, &exit_item, nullptr};

// Holds the arguments and the result as members because the program lambda reads them through this
// when it is started, not when it is built. The result starts at -99, which differs from both an
// item's index and the -1 of Esc.
struct menu_test : machine_test {
    int result = -99;
    const menu_item *const *items = nullptr;
    key_hook *const *hooks = nullptr;
    std::function<void()> program = [this] { result = menu_select(items, hooks); };

    // Starts menu_select with the keys typed one by one; it runs until it
    // returns or waits for more.
    void run(const menu_item *const *list, key_hook *const *hook_list, const std::vector<uint16_t> &keys) {
        items = list, hooks = hook_list;
        // Keys queued this way still reach the menu although they are queued before it starts;
        // keys put in with script_paste do not, as keys_typed_before_the_menu_are_discarded shows.
        for (uint16_t k : keys)
            script_key(k);
        script_start(program);
    }

    // Looks only at the first cell of the item and at the default bar colours, so it cannot be
    // used once a test changes menu_hi_fg or menu_hi_bg.
    bool highlighted(const menu_item &it) { return script_attr(it.row, it.col) == 0x70; }
};

struct keys_case {
    const char *name;
    std::vector<uint16_t> keys;
    int result;
};

TEST_F(menu_test, keys_move_the_bar_and_choose) {
    // The bar starts on item 0 and wraps at both ends. Left twice, for example, goes from 0 to 2
    // and then to 1, and Enter returns 1.
    const keys_case cases[] = {
        {"Enter takes the first item", {KEY_ENTER}, 0},
        {"Down", {KEY_DOWN, KEY_ENTER}, 1},
        {"Right", {KEY_RIGHT, KEY_RIGHT, KEY_ENTER}, 2},
        {"Down wraps to the first", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER}, 0},
        {"Up wraps to the last", {KEY_UP, KEY_ENTER}, 2},
        {"Left", {KEY_LEFT, KEY_LEFT, KEY_ENTER}, 1},
        {"End", {KEY_END, KEY_ENTER}, 2},
        {"Home", {KEY_DOWN, KEY_HOME, KEY_ENTER}, 0},
        {"lower-case hot key", {'n'}, 1},
        {"upper-case hot key", {'E'}, 2},
        {"hot key of the current item", {KEY_DOWN, 'n'}, 1},
        {"not a hot key", {'x', '1', KEY_DOWN, KEY_ENTER}, 1},
        {"extended key without a hook", {KEY_PGUP, KEY_F1, KEY_DOWN, KEY_ENTER}, 1},
        {"Esc", {KEY_DOWN, KEY_ESC}, -1},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        power_on();
        run(three, nullptr, t.keys);
        // The result still holds the last case's value, so this check has to come first: without a
        // return from the menu, the comparison below could pass on an old number.
        ASSERT_TRUE(script_done());
        EXPECT_EQ(result, t.result);
        // The chosen item keeps its bar after the return. For Esc the result is -1, which equals
        // no index, so all three items must be back in the normal colours.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(highlighted(*three[i]), i == t.result) << i;
        EXPECT_EQ(cur_attr, 0x0F);  // the normal colours on return
    }
}

// A typed letter is made upper case and then compared with the stored low byte. That is why a
// typed 'b' becomes 'B' and misses the stored 'b', and Enter then returns the first item. 'd'
// becomes 0x44 and matches 0x0144.
TEST_F(menu_test, hot_keys_compare_the_low_byte_and_the_first_duplicate_wins) {
    const menu_item a1 = {2, 1, "a1", 'A', nullptr};
    const menu_item lower = {3, 1, "lower", 'b', nullptr};
    const menu_item a2 = {4, 1, "a2", 'A', nullptr};
    const menu_item wide = {5, 1, "wide", 0x0144, nullptr};  // 'D' in the low byte
    const menu_item *const items[] = {&a1, &lower, &a2, &wide, nullptr};
    // In the first case End and Up put the bar on a2 at index 2, yet 'a' returns 0: the search
    // begins at the top of the list and not at the bar.
    const keys_case cases[] = {
        {"first of two", {KEY_END, KEY_UP, 'a'}, 0},
        {"a stored lower-case letter never matches", {'b', 'B', KEY_ENTER}, 0},
        {"low byte only", {'d'}, 3},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        power_on();
        run(items, nullptr, t.keys);
        ASSERT_TRUE(script_done());
        EXPECT_EQ(result, t.result);
    }
}

// With one item both the wrap and the jumps to the ends lead back to index 0.
TEST_F(menu_test, a_one_item_menu_stays_on_its_item) {
    const menu_item *const one[] = {&copy_item, nullptr};
    run(one, nullptr, {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_ENTER});
    ASSERT_TRUE(script_done());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(highlighted(copy_item));
}

TEST_F(menu_test, keys_typed_before_the_menu_are_discarded) {
    // Had the 'e' survived the start of the menu, it would have chosen Exit and the result would
    // be 2, not 0.
    script_paste("e");
    run(three, nullptr, {KEY_ENTER});
    ASSERT_TRUE(script_done());
    EXPECT_EQ(result, 0);
}

TEST_F(menu_test, draws_with_the_initial_colours_and_waits_on_the_first_item) {
    // Fills the screen with dots in 7 on 4, attribute 0x47, so that a cell the menu has written to
    // can be told from one it left alone.
    for (int r = 1; r <= 25; ++r) {
        scr_color(7, 4);
        scr_goto(r, 1);
        scr_puts(std::string(80, '.').c_str());
    }
    run(three, nullptr, {});
    // No keys were given, so the menu is still waiting and the screen can be examined in the
    // middle of its run.
    ASSERT_FALSE(script_done());
    // script_row gives a string counted from 0 while columns count from 1: column 10 is index 9.
    EXPECT_EQ(script_row(8).substr(9, 6), "Copy  ");
    EXPECT_EQ(script_attr(8, 10), 0x70);  // the bar: black on light grey
    EXPECT_EQ(script_attr(8, 15), 0x70);
    EXPECT_EQ(script_attr(10, 10), 0x0F);
    EXPECT_EQ(script_attr(12, 15), 0x0F);
    EXPECT_EQ(script_attr(8, 16), 0x47);  // beyond the text: untouched
    std::string desc = "Copy the file somewhere else...";
    EXPECT_EQ(script_row(25), desc + std::string(80 - desc.size(), ' '));
    for (int c = 1; c <= 80; ++c)
        ASSERT_EQ(script_attr(25, c), 0x0F) << c;
    EXPECT_EQ(script_row(24), std::string(80, '.'));
    // The position is packed with the row in the high byte and the column in the low byte.
    EXPECT_EQ(scr_where(), 8 << 8 | 10);  // the cursor rests on the item

    script_press(KEY_DOWN);
    EXPECT_EQ(script_attr(8, 10), 0x0F);
    EXPECT_EQ(script_attr(10, 10), 0x70);
    EXPECT_EQ(scr_where(), 10 << 8 | 10);
    // The item without a description leaves the last one up.
    EXPECT_EQ(script_row(25).substr(0, desc.size()), desc);

    script_press(KEY_DOWN);
    // "Leave" is shorter than the text before it, so the 75 blanks show that the old description
    // was cleared first.
    EXPECT_EQ(script_row(25), "Leave" + std::string(75, ' '));

    script_press(KEY_ESC);
    ASSERT_TRUE(script_done());
    EXPECT_EQ(result, -1);
    EXPECT_EQ(script_attr(12, 10), 0x0F);  // nothing left highlighted
    EXPECT_EQ(script_row(25), "Leave" + std::string(75, ' '));
}

// The attributes expected below are background times 16 plus foreground: 14 on 1 is 0x1E, 15 on 4
// is 0x4F and 2 on 0 is 0x02.
TEST_F(menu_test, the_description_line_follows_its_globals) {
    menu_desc_row = 20, menu_desc_col = 5, menu_desc_width = 10;
    menu_desc_fg = 14, menu_desc_bg = 1;
    menu_fg = 2, menu_bg = 0, menu_hi_fg = 15, menu_hi_bg = 4;
    scr_color(7, 0);
    scr_goto(20, 1);
    scr_puts(std::string(80, '.').c_str());
    run(three, nullptr, {});
    // The line is cleared over its width; a longer text is not cut.
    EXPECT_EQ(script_row(20).substr(0, 40), "....Copy the file somewhere else........");
    EXPECT_EQ(script_attr(20, 5), 0x1E);
    // Column 14 is the last of the ten cleared columns that begin at 5; column 4, just before
    // them, keeps the 0x07 of the dots.
    EXPECT_EQ(script_attr(20, 14), 0x1E);
    EXPECT_EQ(script_attr(20, 4), 0x07);
    EXPECT_EQ(script_attr(8, 10), 0x4F);
    EXPECT_EQ(script_attr(10, 10), 0x02);
    script_press(KEY_END);
    // Only columns 5 to 14 are cleared before "Leave" is written. The tail of the longer text,
    // from column 15 on, lies outside that width and stays.
    EXPECT_EQ(script_row(20).substr(0, 40), "....Leave     ile somewhere else........");
    script_press(KEY_ENTER);
    ASSERT_TRUE(script_done());
    EXPECT_EQ(result, 2);
    // The menu leaves its own normal colours set, not the 7 on 0 that was current before it
    // started.
    EXPECT_EQ(cur_attr, 0x02);
}

// ---- hooks ----------------------------------------------------------------------

int handled;
void count_key() { ++handled; }
// Changes both the current colours and the whole screen, so whatever is seen afterwards was drawn
// by the menu after the handler returned.
void scribble() {
    ++handled;
    scr_color(7, 0);
    scr_clear();
}

// Down and Esc have hooks in the list that must not run, while the hooks on the letters must take
// them before the hot key does. Enter does both: its hook runs and the menu still returns the
// current item.
TEST_F(menu_test, hooks_come_after_movement_and_esc_but_before_hot_keys) {
    key_hook on_n{'N', count_key}, on_lower_n{'n', count_key}, on_down{KEY_DOWN, count_key}, on_esc{KEY_ESC, count_key},
        on_enter{KEY_ENTER, count_key};
    key_hook *const hooks[] = {&on_n, &on_lower_n, &on_down, &on_esc, &on_enter, nullptr};
    struct hook_case {
        const char *name;
        std::vector<uint16_t> keys;
        int result, handled;
    };
    // In the first case 'n' and 'N' each run a hook and choose nothing, End moves to item 2, and
    // Enter runs the third hook and returns 2.
    const hook_case cases[] = {
        {"a hook on a hot key wins", {'n', 'N', KEY_END, KEY_ENTER}, 2, 3},
        {"no hook takes Down", {KEY_DOWN, 'e'}, 2, 0},
        {"no hook takes Esc", {KEY_ESC}, -1, 0},
        {"a hook on Enter runs and the menu returns", {KEY_DOWN, KEY_ENTER}, 1, 1},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        power_on();
        handled = 0;
        run(three, hooks, t.keys);
        ASSERT_TRUE(script_done());
        EXPECT_EQ(result, t.result);
        EXPECT_EQ(handled, t.handled);
    }
}

// Only the current item and its description are restored after a handler. The other items stay as
// the handler left them, so a handler that overwrites the screen has to put them back itself.
TEST_F(menu_test, after_a_hook_the_bar_and_description_are_drawn_again) {
    key_hook help{KEY_F1, scribble};
    key_hook *const hooks[] = {&help, nullptr};
    handled = 0;
    // End comes first so that the bar stands on the last item; a redraw that went back to the
    // first would show.
    run(three, hooks, {KEY_END});
    script_press(KEY_F1);
    EXPECT_EQ(handled, 1);
    ASSERT_FALSE(script_done());
    EXPECT_EQ(script_row(12).substr(9, 6), "Exit  ");
    EXPECT_EQ(script_attr(12, 10), 0x70);
    EXPECT_EQ(script_row(8), std::string(80, ' '));  // what the handler left
    EXPECT_EQ(script_row(25).substr(0, 6), "Leave ");
    script_press(KEY_ENTER);
    ASSERT_TRUE(script_done());
    EXPECT_EQ(result, 2);
}

}  // namespace
