// SPDX-License-Identifier: MIT
// The script host itself: every power-on starts the library afresh, and a
// program can be any callable, a lambda written in the call included.
#include <memory>
#include <ostream>
#include <string>

#include "fixture.h"

namespace {

using script_test = machine_test;

const menu_item open_item = {3, 10, "Open", 'O', "Open a file"};
const menu_item quit_item = {4, 10, "Quit", 'Q', "Leave"};
const menu_item *const menu[] = {&open_item, &quit_item, nullptr};

bool all_dark() {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            if (script_attr(r, c) != 0) return false;
    return true;
}

std::string row_attrs(int row) {
    std::string out;
    for (int c = 1; c <= 80; ++c)
        out += char(script_attr(row, c));
    return out;
}

// What a program sees of the library in one run, from power-on. Each step
// leaves its state changed behind it, as a program does: the hook in with a
// coloured background, another menu look, insert mode on, the blanker and
// the clock installed.
struct session {
    uint8_t text_attr = 0;
    std::string menu_rows, menu_attrs;
    int chosen = -99;
    std::string field;
    std::string clock_row, clock_attrs;
    bool dark_early = true, dark = false;

    bool operator==(const session &) const = default;
};

// Attributes as hex, so that a difference reads at a glance.
std::string hex(const std::string &bytes) {
    std::string out;
    for (unsigned char b : bytes)
        out += "0123456789ABCDEF"[b >> 4], out += "0123456789ABCDEF"[b & 15];
    return out;
}

void PrintTo(const session &s, std::ostream *os) {
    *os << "\n text attr " << hex(std::string(1, char(s.text_attr))) << "\n menu rows [" << s.menu_rows
        << "]\n menu attrs " << hex(s.menu_attrs) << "\n chosen " << s.chosen << ", field [" << s.field << "]\n clock ["
        << s.clock_row << "] " << hex(s.clock_attrs) << "\n dark " << s.dark_early << s.dark;
}

session run_session() {
    session s;

    // The colour hook: a kept background is the one set before.
    scr_color(15, -1);
    scr_goto(1, 1);
    scr_putc('x');
    s.text_attr = script_attr(1, 1);

    script_start([&] { s.chosen = menu_select(menu, nullptr); });
    s.menu_rows = script_row(3) + script_row(4) + script_row(25);
    s.menu_attrs = row_attrs(3) + row_attrs(4) + row_attrs(25);
    script_press(KEY_DOWN);
    script_press(KEY_ENTER);
    menu_fg = 4, menu_hi_bg = 2, menu_desc_row = 10;

    // Overwrite or insert: the mode an edit starts in is the last one left.
    char buf[5] = {};
    scr_goto(6, 1);
    script_start([&] { pic_edit(buf, "!!!!", nullptr); });
    script_type("abc");
    for (uint16_t k : {KEY_LEFT, KEY_LEFT, uint16_t('x'), KEY_INS, KEY_ENTER})
        script_key(k);
    script_run();
    s.field = buf;

    clock_install(1, 73, 14, 1);
    script_ticks(18);
    s.clock_row = script_row(1).substr(72);
    s.clock_attrs = row_attrs(1).substr(72);

    saver_install(1);
    script_ticks(1);
    s.dark_early = all_dark();
    script_ticks(1);
    s.dark = all_dark();

    scr_color(14, 4);
    return s;
}

TEST_F(script_test, a_second_power_on_starts_the_library_as_the_first_did) {
    session first = run_session();
    EXPECT_EQ(first.text_attr, 0x0F);
    EXPECT_EQ(first.menu_rows.substr(9, 4), "Open");
    EXPECT_EQ(first.menu_rows.substr(160, 11), "Open a file");
    EXPECT_EQ(first.menu_attrs[9], 0x70);        // the current item
    EXPECT_EQ(first.menu_attrs[80 + 9], 0x0F);   // the other one
    EXPECT_EQ(first.menu_attrs[160 + 0], 0x0F);  // the description row
    EXPECT_EQ(first.chosen, 1);
    EXPECT_EQ(first.field, "AXC");
    EXPECT_EQ(first.clock_row, "02:05:10");
    EXPECT_EQ(first.clock_attrs, std::string(8, '\x1E'));
    EXPECT_FALSE(first.dark_early);
    EXPECT_TRUE(first.dark);

    power_on();
    session second = run_session();
    EXPECT_EQ(second, first);
}

TEST_F(script_test, a_temporary_program_outlives_the_call_that_started_it) {
    std::string got;
    std::string prefix = "a prefix too long to be kept in place: ";
    script_start([&got, prefix] {
        char a = char(key_wait());
        char b = char(key_wait());
        got = prefix + a + b;
    });
    // The lambda object of the call is gone, its string freed; the program
    // waits on.
    script_press('x');
    EXPECT_FALSE(script_done());
    script_press('y');
    EXPECT_TRUE(script_done());
    EXPECT_EQ(got, prefix + "xy");
}

// What the programs below read, each one key.
std::string seen;

int read_key() {
    seen += char(key_wait());
    return int(seen.size());
}

// The program started last waits for a key; the key ends it.
void type_and_finish(char key) {
    EXPECT_FALSE(script_done());
    script_press(uint8_t(key));
    EXPECT_TRUE(script_done());
}

TEST_F(script_test, any_callable_runs_and_what_it_returns_is_dropped) {
    seen.clear();
    script_start(read_key);  // a function with a result
    type_and_finish('a');

    script_start(&read_key);  // a pointer to it
    type_and_finish('b');

    int (*named)() = read_key;  // a variable holding the pointer
    script_start(named);
    type_and_finish('c');

    script_start([] {  // a lambda with a result that has a destructor
        seen += char(key_wait());
        return std::string(40, 'x');
    });
    type_and_finish('d');

    const auto constant = [] {
        seen += char(key_wait());
        return 0.5;
    };
    script_start(constant);
    type_and_finish('e');

    // A temporary that can only be moved, with a result: kept by the host
    // after the call's own object is gone.
    script_start([owned = std::make_unique<std::string>("|kept ")] {
        seen += *owned + char(key_wait());
        return owned->size();
    });
    type_and_finish('f');

    EXPECT_EQ(seen, "abcde|kept f");
}

TEST_F(script_test, a_named_mutable_lambda_runs_where_it_is) {
    seen.clear();
    auto tally = [n = 0]() mutable {
        seen += char('0' + ++n);
        seen += char(key_wait());
        return n;
    };
    script_start(tally);
    type_and_finish('a');
    script_start(tally);  // the same object, its count kept: not a copy
    type_and_finish('b');
    EXPECT_EQ(seen, "1a2b");
}

}  // namespace
