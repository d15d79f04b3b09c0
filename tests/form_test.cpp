// SPDX-License-Identifier: MIT
// The form loop: the ending key choosing the next field, before and after
// hooks, key handlers, unusable formats and field_show.
#include <cfloat>
#include <cstring>
#include <functional>

#include "form_support.h"

namespace {

// What the hooks did, in order: a before hook writes its field's letter in
// lower case, an after hook in upper case.
std::string trail;
int rejections = 0;  // how many more times reject_once refuses

// Each buffer needs one byte more than its picture for the closing 0. The longest picture used on
// them here has four positions, so five of the eight bytes suffice.
char a_buf[8], b_buf[8], c_buf[8];
int16_t number;

void before_a() { trail += 'a'; }
void before_b() { trail += 'b'; }
void before_c() { trail += 'c'; }
void after_a() { trail += 'A'; }
void after_b() { trail += 'B'; }
void after_c() { trail += 'C'; }
// Refuses its field after drawing over it, as a help panel might.
void skip() {
    trail += 's';
    scr_goto(field_row, field_col);
    scr_puts("##");
    // field_ok carries the hook's answer back to the form loop. Zero from a before hook passes the
    // field over; zero from an after hook has it edited again.
    field_ok = 0;
}
// Notes field_changed too, and asks for the field again while told to.
void reject_once() {
    trail += 'R';
    // The flag goes into the trail as one digit, so a changed field reads R1 and an unchanged one
    // R0.
    trail += char('0' + field_changed);
    if (rejections > 0) {
        --rejections;
        field_ok = 0;
    }
}
void note_changed() {
    trail += 'n';
    trail += char('0' + field_changed);
}
void handler() { trail += 'k'; }

// In order: buffer, picture, row, column, foreground, background, before hook and after hook.
field_def fa{a_buf, "!!!", 5, 10, 15, 1, before_a, after_a};
field_def fb{b_buf, "!!!", 6, 10, 14, 2, before_b, after_b};
field_def fc{c_buf, "!!!", 7, 10, 13, 3, before_c, after_c};

key_hook f1{KEY_F1, handler};
key_hook *f1_only[] = {&f1, nullptr};

struct form_test : machine_test {
    field_def *const *list = nullptr;
    key_hook *const *hooks = nullptr;
    int result = -1;
    // Reads list and hooks only when the script host runs it. As a member it lives through all the
    // key presses that follow the start.
    std::function<void()> body = [this] { result = form_edit(list, hooks); };

    void SetUp() override {
        // The machine is powered on first. The hooks and fields work on globals shared by all the
        // tests, so these are cleared here as well.
        machine_test::SetUp();
        trail.clear();
        rejections = 0;
        std::memset(a_buf, 0, sizeof a_buf);
        std::memset(b_buf, 0, sizeof b_buf);
        std::memset(c_buf, 0, sizeof c_buf);
        number = 0;
    }
    void run(field_def *const *fields, key_hook *const *with = nullptr) {
        list = fields;
        hooks = with;
        script_start(body);
    }
};

// Enter and Down go forward and end the form on the last field, Up goes back but stays on the
// first, Home and PgUp go to the first, and Esc, End and PgDn end it anywhere. Down, Up, Esc thus
// opens and closes a, b and a again: aAbBaA.
TEST_F(form_test, the_ending_key_decides_the_next_field) {
    field_def *three[] = {&fa, &fb, &fc, nullptr};
    struct {
        std::initializer_list<uint16_t> keys;
        const char *trail;
        int result;
    } cases[] = {
        {{KEY_ENTER, KEY_ENTER, KEY_ENTER}, "aAbBcC", KEY_ENTER},
        {{KEY_ENTER, KEY_ENTER, KEY_DOWN}, "aAbBcC", KEY_DOWN},
        {{KEY_DOWN, KEY_UP, KEY_ESC}, "aAbBaA", KEY_ESC},
        {{KEY_UP, KEY_ESC}, "aAaA", KEY_ESC},  // Up on the first field
        {{KEY_ENTER, KEY_HOME, KEY_PGDN}, "aAbBaA", KEY_PGDN},
        {{KEY_ENTER, KEY_ENTER, KEY_PGUP, KEY_END}, "aAbBcCaA", KEY_END},
        {{KEY_ESC}, "aA", KEY_ESC},
        {{KEY_ENTER, KEY_END}, "aAbB", KEY_END},
        {{KEY_ENTER, KEY_ENTER, KEY_UP, KEY_DOWN, KEY_DOWN}, "aAbBcCbBcC", KEY_DOWN},
    };
    for (auto &k : cases) {
        power_on();
        // power_on does not touch the trail, so it is emptied separately for each case.
        trail.clear();
        run(three);
        press(k.keys);
        ASSERT_TRUE(script_done()) << k.trail;
        EXPECT_EQ(trail, k.trail);
        EXPECT_EQ(result, k.result) << k.trail;
    }
}

TEST_F(form_test, each_field_is_drawn_and_edited_in_its_own_place_and_colours) {
    std::memcpy(b_buf, "xyz", 3);
    field_def *three[] = {&fa, &fb, &fc, nullptr};
    run(three);
    // Screen columns count from 1 and the row string from 0, so column 10 is index 9. The row is
    // already drawn although only the first field is being edited.
    EXPECT_EQ(script_row(6).substr(9, 3), "XYZ");
    // The attribute is background times 16 plus foreground: 1 * 16 + 15 = 0x1F.
    EXPECT_EQ(script_attr(5, 10), 0x1F);
    EXPECT_EQ(script_attr(6, 10), 0x2E);
    EXPECT_EQ(script_attr(7, 10), 0x3D);
    script_send("hi\r");
    EXPECT_EQ(cursor_row(), 6);
    EXPECT_EQ(cursor_col(), 10);
    script_send("b\r");
    EXPECT_EQ(std::string(a_buf), "HI");
    // The typed b replaces only the first character; the other two stay and are stored in upper
    // case.
    EXPECT_EQ(std::string(b_buf), "BYZ");
}

TEST_F(form_test, a_before_hook_that_refuses_skips_forward) {
    field_def sa{a_buf, "!!!", 5, 10, 15, 1, skip, after_a};
    field_def sb{b_buf, "!!!", 6, 10, 14, 2, skip, after_b};
    std::memcpy(a_buf, "one", 3);
    std::memcpy(b_buf, "two", 3);
    field_def *all_skipped[] = {&sa, &sb, nullptr};
    // With every field refused the form ends without a key, and neither after hook runs.
    run(all_skipped);
    ASSERT_TRUE(script_done());
    EXPECT_EQ(trail, "ss");
    // The value is back over the ## that the hook drew, so a refused field is drawn again.
    EXPECT_EQ(script_row(5).substr(9, 3), "ONE");
    EXPECT_EQ(script_row(6).substr(9, 3), "TWO");
    EXPECT_EQ(script_attr(6, 10), 0x2E);

    // Coming back up onto a skipped field moves forward again.
    power_on();
    trail.clear();
    field_def *middle[] = {&fa, &sb, &fc, nullptr};
    run(middle);
    press({KEY_ENTER, KEY_UP, KEY_ENTER});
    ASSERT_TRUE(script_done());
    // Enter closes a, the middle field refuses and c opens: aAsc. Up closes c, the middle refuses
    // again and c reopens: Csc. The last Enter adds C.
    EXPECT_EQ(trail, "aAscCscC");
}

TEST_F(form_test, an_after_hook_that_refuses_has_the_field_edited_again_at_once) {
    field_def r{a_buf, "!!!", 5, 10, 15, 1, before_a, reject_once};
    field_def *list1[] = {&r, &fb, nullptr};
    rejections = 1;
    run(list1);
    script_send("x\r");
    // The before hook is not run a second time; only the editing is repeated.
    EXPECT_EQ(trail, "aR1");
    EXPECT_EQ(cursor_row(), 5);
    press({KEY_ENTER});  // no editing key this time: still changed
    EXPECT_EQ(trail, "aR1R1b");
    press({KEY_ENTER});
    EXPECT_TRUE(script_done());
}

TEST_F(form_test, a_key_handler_has_the_field_entered_afresh_with_the_text_kept) {
    field_def n{a_buf, "!!!!", 5, 10, 15, 1, note_changed, note_changed};
    field_def *list1[] = {&n, nullptr};
    run(list1, f1_only);
    script_send("jo");
    press({KEY_F1});
    // The handler's k is followed by the before hook again and no after hook. The changed flag
    // restarts at 0 although the typed JO is kept.
    EXPECT_EQ(trail, "n0kn0");
    EXPECT_EQ(script_row(5).substr(9, 4), "JO  ");
    EXPECT_EQ(cursor_col(), 10);
    press({KEY_ENTER});
    ASSERT_TRUE(script_done());
    EXPECT_EQ(trail, "n0kn0n0");
    EXPECT_EQ(std::string(a_buf), "JO");
}

// The hook contract: what a before and an after hook of a format field can
// rely on.
struct seen {
    int16_t field, row, col, fg, bg, ok, changed;
    void *data;
    const char *pic;
    int cursor_row, cursor_col;
    uint8_t attr;
    int16_t value;
} before_seen, after_seen;

void look(seen &s) {
    // The values are matched to the members by position, so this order must follow the declaration
    // of seen.
    s = {cur_field,  field_row, field_col,    field_fg,     field_bg, field_ok, field_changed,
         field_data, field_pic, cursor_row(), cursor_col(), cur_attr, number};
}
void look_before() { look(before_seen); }
void look_after() { look(after_seen); }

TEST_F(form_test, hooks_see_the_field_through_the_globals) {
    field_def num{&number, "%6d", 8, 30, 11, 4, look_before, look_after};
    field_def *list2[] = {&fa, &num, nullptr};
    number = 42;
    run(list2);
    script_send("\r");
    EXPECT_EQ(before_seen.field, 1);
    EXPECT_EQ(before_seen.data, &number);
    EXPECT_STREQ(before_seen.pic, "%6d");
    EXPECT_EQ(before_seen.row, 8);
    EXPECT_EQ(before_seen.col, 30);
    EXPECT_EQ(before_seen.fg, 11);
    EXPECT_EQ(before_seen.bg, 4);
    EXPECT_EQ(before_seen.ok, 1);
    EXPECT_EQ(before_seen.changed, 0);
    EXPECT_EQ(before_seen.cursor_row, 8);  // just behind the drawn field
    // The field starts at column 30 and %6d draws six characters, which leaves the cursor at 36.
    EXPECT_EQ(before_seen.cursor_col, 36);
    EXPECT_EQ(before_seen.attr, 0x4B);

    press({KEY_CTRL_BS});
    script_send("-7\r");
    ASSERT_TRUE(script_done());
    EXPECT_EQ(after_seen.field, 1);
    EXPECT_EQ(after_seen.row, 8);
    EXPECT_EQ(after_seen.col, 30);
    EXPECT_EQ(after_seen.ok, 1);
    EXPECT_EQ(after_seen.changed, 1);
    EXPECT_EQ(after_seen.value, -7);  // converted before the hook
    EXPECT_EQ(script_row(8).substr(29, 6), "    -7");
    EXPECT_EQ(result, KEY_ENTER);
}

TEST_F(form_test, an_unusable_format_shows_its_message_and_moves_on) {
    field_def bad{&number, "%6x", 4, 10, 15, 1, nullptr, after_c};
    field_def *list2[] = {&bad, &fa, nullptr};
    run(list2);
    // The after hook runs even though nothing could be edited, and a null before hook is simply
    // passed over.
    EXPECT_EQ(trail, "Ca");
    EXPECT_EQ(script_row(4).substr(9, 37), "*ERROR* Picture Format Invalid -> %6x");
    press({KEY_ENTER});
    EXPECT_TRUE(script_done());
}

TEST_F(form_test, an_empty_list_draws_nothing_and_returns) {
    field_def *none[] = {nullptr};
    std::string before = script_screen();
    run(none);
    EXPECT_TRUE(script_done());
    EXPECT_EQ(script_screen(), before);
}

TEST_F(form_test, field_show_draws_a_value_without_changing_it) {
    struct {
        const char *picture;
        // Bytes behind a short number are set to nonzero values so that too wide a read shows. For
        // %6u, ff ff gives 65535; taking in the following 01 01 would give another number.
        char bytes[9];  // the value's 8 bytes, padded with 0
        const char *shown;
    } cases[] = {
        {"999", "1x3", "1 3"},
        {"!!!!", "ab\0d", "AB D"},
        {"(999)", "", "(   )"},
        {"***", "abc", "   "},
        {"%6d", "\x00\x80\xff\xff\xff\xff\xff\xff", "-32768"},
        {"%2hd", "\x07\x00\xff\xff", " 7"},
        {"%6u", "\xff\xff\x01\x01", " 65535"},
        {"%9ld", "\xff\xff\xff\xff\x01\x01\x01\x01", "       -1"},
        {"%9lu", "\xff\xff\xff\xff\x01\x01\x01\x01", "4294967295"},
        {"%9.3f", "\x00\x00\xc0\x3f\xff\xff\xff\xff", "    1.500"},
        {"%13.3lf", "\x00\x00\x00\x00\x00\x00\x04\x40", "        2.500"},
        {"%9.2Lf", "\x00\x00\x00\x00\x00\x00\xf4\x3f", "     1.25"},
        {"%6x", "", "*ERROR* Picture Format Invalid -> %6x"},
        // Whatever stands around the one conversion at the end is printf's;
        // printf is never left to read an argument that it was not given.
        {"%%=%6d", "\x07\x00", "%=     7"},
        {"%%6d", "\x07\x00", "%6d"},
        {"%*d", "\x07\x00", "      "},
        {"%6s%6d", "\x07\x00", "      "},
    };
    for (auto &k : cases) {
        power_on();
        char value[8];
        std::memcpy(value, k.bytes, sizeof value);
        char before[8];
        std::memcpy(before, value, sizeof value);
        std::function<void()> draw = [&] {
            scr_goto(3, 5);
            field_show(value, k.picture);
        };
        script_start(draw);
        // draw refers to this pass's local variables, so it must have finished before they go out
        // of scope.
        ASSERT_TRUE(script_done());
        EXPECT_EQ(script_row(3).substr(4, std::strlen(k.shown)), k.shown) << k.picture;
        EXPECT_EQ(std::memcmp(value, before, sizeof value), 0) << k.picture;
    }

    // Text longer than 81 characters is cut there.
    power_on();
    // Printed in full this takes 314 characters: the sign, 309 digits, the point and three
    // decimals.
    double huge = -DBL_MAX;
    // Taken before drawing. From column 1 of row 2, 80 characters fill the row and the 81st lands
    // in row 3, column 1, so this cell is the first that must stay as it was.
    uint8_t next_cell = script_char(3, 2);
    std::function<void()> draw = [&] {
        scr_goto(2, 1);
        field_show(&huge, "%13.3lf");
    };
    script_start(draw);
    EXPECT_EQ(script_row(2), "-1797693134862315708145274237317043567980705675258449965989174768031572607800285");
    EXPECT_EQ(script_char(3, 1), '3');
    EXPECT_EQ(script_char(3, 2), next_cell);
}

}  // namespace
