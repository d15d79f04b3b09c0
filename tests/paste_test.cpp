// SPDX-License-Identifier: MIT
// A terminal's paste (between KEY_PASTE_START and KEY_PASTE_END) types only
// into form fields: line breaks and tabs move on as Enter does but never
// past the last field, and what no field takes is dropped with one bell for
// the whole paste; questions, menus, key handlers and other prompts never
// take it.
#include <cstring>
#include <functional>
#include <string>

#include "form_support.h"

namespace {

// Pastes text into a scripted form, into a field whose after hook asks a question, and into menus
// and key prompts, then compares the stored text, the hooks that ran, the bells and the cursor.
// The field definitions point at these buffers and the hooks append to trail, so this state
// outlives a test and must be cleared before a program starts. Input is queued first, and
// script_run lets the program take it before the checks.
char first[6], digits[6], last[4];
std::string trail;

void after_first() { trail += 'A'; }
void after_digits() { trail += 'B'; }
void after_last() { trail += 'C'; }
void handler() { trail += 'k'; }

// The fields stand on rows 5, 6 and 7, so the cursor row tells which one is being edited; the
// first test computes a hook letter from it. Each buffer is one byte longer than its picture, for
// the terminating zero.
field_def first_field{first, "!!!!!", 5, 10, 0, 7, nullptr, after_first};
field_def digits_field{digits, "99999", 6, 10, 0, 7, nullptr, after_digits};
field_def last_field{last, "!!!", 7, 10, 0, 7, nullptr, after_last};
field_def *const form[] = {&first_field, &digits_field, &last_field, nullptr};

// Bound to a letter that the cases also paste: a 'k' in trail would mean that a pasted x had
// reached the handler instead of the field.
key_hook x_hook{'x', handler};
key_hook f1_hook{KEY_F1, handler};
key_hook *const hooks[] = {&x_hook, &f1_hook, nullptr};

struct paste_test : machine_test {
    int result = -99;
    std::function<void()> program = [this] { result = form_edit(form, hooks); };
    void SetUp() override {
        machine_test::SetUp();
        std::memset(first, 0, sizeof first);
        std::memset(digits, 0, sizeof digits);
        std::memset(last, 0, sizeof last);
        trail.clear();
    }
};

TEST_F(paste_test, pasted_text_types_into_the_fields_and_line_breaks_move_on) {
    struct paste_case {
        const char *what;
        const char *text;
        int typed_first;  // fields passed by Enter before the paste
        const char *first, *digits, *last;
        const char *trail;  // the after hooks, in order
        int bells;
        int cursor_row;
    };
    // In the last case 1, 2 and 3 go to one field each and two line breaks run hooks A and B. The
    // third break has no field to move to, so it and the 4 are dropped for a single bell. A letter
    // refused by the digits picture rings nothing, but a dropped control byte does.
    const paste_case cases[] = {
        {"text", "abc", 0, "ABC", "", "", "", 0, 5},
        {"a carriage return", "ab\r12", 0, "AB", "12", "", "A", 0, 6},
        {"a line feed", "ab\n12", 0, "AB", "12", "", "A", 0, 6},
        {"CR LF is one line break", "ab\r\n12\r\nxy", 0, "AB", "12", "XY", "AB", 0, 7},
        {"LF CR is two", "ab\n\r12", 0, "AB", "", "12", "AB", 0, 7},
        {"a tab", "ab\t12\tz", 0, "AB", "12", "Z", "AB", 0, 7},
        {"an empty line moves on too", "\r\r", 0, "", "", "", "AB", 0, 7},
        {"what the picture refuses", "1a2b3", 1, "", "123", "", "", 1, 6},
        {"an escape byte is dropped, the rest is text", "a\x1b[Ab", 0, "A[AB", "", "", "", 1, 5},
        {"a key handler's key is typed", "xx", 0, "XX", "", "", "", 0, 5},
        {"Backspace and other control bytes",
         "ab\x08\x7f\x01"
         "c",
         0, "ABC", "", "", "", 1, 5},
        {"letters beyond ASCII", "\x82t\xe9", 0, "T", "", "", "", 1, 5},
        {"never past the last field: the rest is dropped", "abc\rdef", 2, "", "", "ABC", "", 1, 7},
        {"a tab in the last field", "ab\tcd", 2, "", "", "AB", "", 1, 7},
        {"into the last field over several lines", "1\r2\r3\r4", 0, "1", "2", "3", "AB", 1, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        power_on();
        // SetUp runs once per test, not once per case, so the buffers are cleared again here.
        std::memset(first, 0, sizeof first);
        std::memset(digits, 0, sizeof digits);
        std::memset(last, 0, sizeof last);
        trail.clear();
        result = -99;
        script_start(program);
        for (int i = 0; i < c.typed_first; ++i)
            script_key(KEY_ENTER);
        script_run();
        // The typed Enters above ran after hooks of their own; without this their letters would be
        // counted as the paste's.
        trail.clear();
        script_bracketed_paste(c.text);
        script_run();
        EXPECT_FALSE(script_done()) << "a paste never ends the form";
        EXPECT_EQ(cursor_row(), c.cursor_row);
        EXPECT_EQ(script_bells(), c.bells);
        // Typed keys still work as ever afterwards: Esc ends the form.
        script_key(KEY_ESC);
        script_run();
        ASSERT_TRUE(script_done());
        EXPECT_EQ(std::string(first), c.first);
        EXPECT_EQ(std::string(digits), c.digits);
        EXPECT_EQ(std::string(last), c.last);
        // Esc also runs the after hook of the field it leaves, which adds one letter to the
        // paste's own. For "ab\r12" the cursor is on row 6, so 'A' + 1 gives B and the whole trail
        // is "AB".
        EXPECT_EQ(trail, std::string(c.trail) + char('A' + c.cursor_row - 5));
    }
}

TEST_F(paste_test, a_paste_longer_than_the_keyboard_buffer_arrives_whole) {
    script_start(program);
    // Twenty keys, more than the fifteen the BIOS buffer holds. The ten digits meet a
    // five-position picture: 1234 stay, and 5 to 0 overwrite each other on the last position,
    // leaving 12340.
    script_bracketed_paste("abcde\r1234567890\rxyz");
    script_run();
    EXPECT_EQ(std::string(first), "ABCDE");
    EXPECT_EQ(cursor_row(), 7);
    script_key(KEY_ESC);
    script_run();
    EXPECT_EQ(std::string(digits), "12340") << "typed on the last position, as keys typed are";
    EXPECT_EQ(std::string(last), "XYZ");
    EXPECT_EQ(script_bells(), 0);
}

// A question after a field, as the demonstration asks one: the paste
// neither answers it nor goes on into the next field.
char asked[6];
int answers = 0;
// Runs as an after hook and blocks in key_wait while the form is still leaving the field. The
// count goes up only once a key has come back, so answers stays 0 while the question is open.
void ask() {
    int k = key_wait();
    field_ok = k == 'y' ? 1 : 0;
    answers += 1;
}
field_def asked_field{asked, "!!!!!", 5, 10, 0, 7, nullptr, ask};
field_def *const asking_form[] = {&asked_field, &digits_field, nullptr};

TEST_F(paste_test, a_question_takes_no_pasted_answer) {
    std::memset(asked, 0, sizeof asked);
    answers = 0;
    script_start([this] { result = form_edit(asking_form, nullptr); });
    // The first line break leaves the field and opens the question. Everything behind it,
    // including the two y keys and the 12, is dropped for one bell.
    script_bracketed_paste("ab\ry\ry12");
    script_run();
    EXPECT_EQ(answers, 0) << "still waiting for a typed answer";
    EXPECT_EQ(script_bells(), 1);
    EXPECT_EQ(std::string(asked), "AB");
    script_key('y');
    script_run();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(cursor_row(), 6) << "on the next field, with nothing of the paste in it";
    script_key(KEY_ESC);
    script_run();
    EXPECT_EQ(std::string(digits), "");
}

const menu_item one = {8, 10, "One", 'O', nullptr};
const menu_item two = {9, 10, "Two", 'T', nullptr};
const menu_item *const menu[] = {&one, &two, nullptr};

TEST_F(paste_test, prompts_and_menus_take_nothing_pasted) {
    struct prompt_case {
        const char *what;
        std::function<int()> ask;
        const char *paste;
        uint16_t typed;
        int result;
    };
    // Each typed key gives a result that the pasted text would not: a pasted t would select item
    // 1, while the typed Enter returns item 0. KEY_DOWN only moves the bar, so -99 there shows the
    // menu is still open.
    const prompt_case cases[] = {
        {"a menu's hot key", [] { return menu_select(menu, hooks); }, "t", KEY_ENTER, 0},
        {"a menu's Enter and Esc", [] { return menu_select(menu, hooks); }, "\x1b\r", KEY_DOWN, -99},
        {"a menu's key handler", [] { return menu_select(menu, hooks); }, "x", KEY_ENTER, 0},
        {"key_wait", [] { return key_wait(); }, "q", 'z', 'z'},
        {"key_echo_upper", [] { return key_echo_upper(); }, "q", 'z', 'Z'},
        {"pic_input, the line jump's entry",
         [] {
             static char text[4];
             std::memset(text, 0, sizeof text);
             scr_goto(25, 25);
             pic_input(text, "999");
             // Had the pasted 12 been taken, this would be the code of '1' and not 0.
             return int(text[0]);
         },
         "12\r", KEY_ENTER, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        power_on();
        trail.clear();
        result = -99;
        script_start([&] { result = c.ask(); });
        script_bracketed_paste(c.paste);
        script_run();
        EXPECT_FALSE(script_done());
        EXPECT_EQ(trail, "");
        EXPECT_EQ(script_bells(), 1);
        script_key(c.typed);
        script_run();
        EXPECT_EQ(result, c.result);
    }
}

// Typed ahead as a fast keyboard does (script_paste), with no paste marks,
// the keys act as typed ones always did.
TEST_F(paste_test, keys_typed_ahead_without_paste_marks_act_as_keys) {
    int got = -99;
    script_start([&] { got = menu_select(menu, hooks); });
    script_paste("t");
    script_run();
    EXPECT_EQ(got, 1);
    EXPECT_EQ(script_bells(), 0);
}

TEST_F(paste_test, key_get_marks_the_pasted_keys) {
    std::string got;
    script_start([&] {
        for (int n = 0; n < 5; ++n) {
            int k;
            while ((k = key_get()) == 0) {
            }
            got += char(k);
            // The flag belongs to the key just fetched, so it is read before the next key_get. The
            // expected string therefore holds pairs of a key and its mark, and the final "dt"
            // shows that the mark ends with the paste.
            got += key_pasted ? 'p' : 't';
        }
    });
    script_send("a");
    script_bracketed_paste("b\r\nc");
    script_run();
    script_send("d");
    EXPECT_EQ(got, "atbp\rpcpdt") << "CR LF pasted is one line break";
}

}  // namespace
