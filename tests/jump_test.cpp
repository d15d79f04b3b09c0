// SPDX-License-Identifier: MIT
// The line jump: labels and prompt, the line number asked for, the jump edit
// with the field's hooks, and the screen and globals put back.
#include <cstring>
#include <functional>

#include "form_support.h"

using namespace qox1::pc;

namespace {

// Hooks write b<line> when they run before a field, a<line> after it.
std::string trail;
int rejections = 0;  // after hooks refuse this many more times
int skip_line = 0;   // a before hook refuses this line

void before_any() {
    trail += 'b';
    trail += char('1' + cur_field);
    if (cur_field + 1 == skip_line) field_ok = 0;
}
void after_any() {
    trail += 'a';
    trail += char('1' + cur_field);
    if (rejections > 0) {
        --rejections;
        field_ok = 0;
    }
}
void handler() { trail += 'k'; }

// The eight globals the jump puts back, and field_ok.
struct globals {
    int16_t field, changed;
    void *data;
    const char *pic;
    int16_t row, col, fg, bg, ok;
    bool operator==(const globals &) const = default;
};
globals snapshot() {
    return {cur_field, field_changed, field_data, field_pic, field_row, field_col, field_fg, field_bg, field_ok};
}
globals before_jump, after_jump;
void watched_jump() {
    before_jump = snapshot();
    form_jump();
    after_jump = snapshot();
}

key_hook f1{KEY_F1, handler}, f2{KEY_F2, watched_jump};
key_hook *demo_like[] = {&f1, &f2, nullptr};

char bufs[10][8];
field_def defs[10];
field_def *eight[9], *ten[11];

std::string screen_bytes() { return std::string(reinterpret_cast<const char *>(pc_screen()), 4000); }

struct jump_test : machine_test {
    field_def *const *list = nullptr;
    std::function<void()> body = [this] {
        cur_form = list;
        form_edit(list, demo_like);
    };

    void SetUp() override {
        machine_test::SetUp();
        trail.clear();
        rejections = 0;
        skip_line = 0;
        std::memset(bufs, 0, sizeof bufs);
        for (int k = 0; k < 10; ++k) {
            defs[k] = {bufs[k], "!!!!!!", int16_t(3 + k), 20, 15, 1, before_any, after_any};
            ten[k] = &defs[k];
            if (k < 8) eight[k] = &defs[k];
        }
        eight[8] = ten[10] = nullptr;
    }
    void run(field_def *const *fields) {
        list = fields;
        script_start(body);
    }
    std::string prompt_row() { return script_row(25); }
};

const std::string prompt = std::string("  Enter line # to edit >   <").append(52, ' ');

TEST_F(jump_test, without_a_current_form_nothing_happens) {
    scr_color(14, 2);
    scr_goto(4, 4);
    scr_puts("what was there");
    std::string before = screen_bytes();
    script_start(form_jump);
    ASSERT_TRUE(script_done());
    EXPECT_EQ(screen_bytes(), before);
}

TEST_F(jump_test, labels_and_prompt_then_enter_on_the_empty_prompt_cancels) {
    run(eight);
    script_send("ab");
    std::string before = screen_bytes();
    press({KEY_F2});
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(script_row(3 + k).substr(19, 6), std::to_string(k + 1) + ">    ") << k;
        EXPECT_EQ(script_attr(3 + k, 20), 0x70);
    }
    EXPECT_EQ(prompt_row(), prompt);
    EXPECT_EQ(script_attr(25, 1), 0x70);
    EXPECT_EQ(script_attr(25, 80), 0x70);
    EXPECT_EQ(cursor_row(), 25);
    EXPECT_EQ(cursor_col(), 25);

    press({KEY_ENTER});
    EXPECT_EQ(screen_bytes(), before);
    EXPECT_EQ(trail, "b1b1");  // no hook in the jump; the field is entered afresh
    EXPECT_EQ(after_jump, before_jump);
    EXPECT_EQ(std::string(bufs[0]), "AB");  // typed text kept
}

TEST_F(jump_test, a_number_beyond_the_list_asks_again) {
    run(eight);
    press({KEY_F2});
    for (const char *wrong : {"9\r", "-1\r", "100\r"}) {
        script_send(wrong);
        EXPECT_EQ(prompt_row(), prompt) << wrong;
        EXPECT_EQ(cursor_col(), 25);
    }
    EXPECT_EQ(trail, "b1");
    script_send("x\r");  // no number: cancels
    EXPECT_EQ(trail, "b1b1");
    EXPECT_NE(prompt_row(), prompt);
}

TEST_F(jump_test, jumping_to_another_field_runs_its_hooks_and_puts_everything_back) {
    run(eight);
    script_send("jo");
    std::string before = screen_bytes();
    press({KEY_F2});
    script_send("8\r");
    EXPECT_EQ(trail, "b1b8");
    EXPECT_EQ(cursor_row(), 10);
    EXPECT_EQ(cursor_col(), 20);
    EXPECT_EQ(script_row(3).substr(19, 2), "1>");  // labels stay during the edit
    press({KEY_F1, KEY_F2});                       // no key handlers here
    script_send("xy");
    press({KEY_ESC});
    EXPECT_EQ(trail, "b1b8a8b1");  // the after hook runs even after Esc

    EXPECT_EQ(std::string(bufs[7]), "XY");
    EXPECT_EQ(std::string(bufs[0]), "JO");
    EXPECT_EQ(after_jump, before_jump);
    EXPECT_EQ(after_jump.field, 0);
    // The screen as it was, but for the new value.
    std::string now = screen_bytes();
    EXPECT_EQ(script_row(10).substr(19, 6), "XY    ");
    now.replace(9 * 160 + 19 * 2, 4, before.substr(9 * 160 + 19 * 2, 4));
    EXPECT_EQ(now, before);
    EXPECT_EQ(cursor_row(), 3);
}

TEST_F(jump_test, the_jump_edit_repeats_while_the_after_hook_refuses) {
    run(eight);
    press({KEY_F2});
    rejections = 2;
    script_send("3\r");
    script_send("\r\r");
    EXPECT_EQ(trail, "b1b3a3a3");
    script_send("\r");
    EXPECT_EQ(trail, "b1b3a3a3a3b1");
    EXPECT_EQ(after_jump.ok, 1);
}

TEST_F(jump_test, a_refusing_before_hook_means_no_edit) {
    run(eight);
    press({KEY_F2});
    skip_line = 4;
    script_send("4\r");
    EXPECT_EQ(trail, "b1b4b1");
    EXPECT_EQ(after_jump, before_jump);
    EXPECT_EQ(after_jump.ok, 1);
}

TEST_F(jump_test, choosing_the_field_being_edited_edits_it_once_more) {
    run(eight);
    press({KEY_F2});
    script_send("1\r");
    EXPECT_EQ(cursor_row(), 3);
    script_send("q\r");
    EXPECT_EQ(trail, "b1b1a1b1");
    EXPECT_EQ(after_jump.changed, 1);  // as the jump's edit left it
    EXPECT_EQ(std::string(bufs[0]), "Q");
    EXPECT_EQ(script_row(3).substr(19, 6), "Q     ");
}

// Hooks may write the copies. The form loop puts the descriptor back after
// every edit; the jump only before an after hook, so without one a before
// hook's copy outlives the jump's edit.
void before_writing_col() { field_col = 77; }

TEST_F(jump_test, a_before_hooks_copy_outlives_the_jump_edit_but_not_the_loops) {
    defs[0].before = before_writing_col;
    defs[0].after = nullptr;
    run(eight);
    press({KEY_F2});
    script_send("1\r");
    script_send("\r");
    EXPECT_EQ(after_jump.field, 0);
    EXPECT_EQ(after_jump.col, 77);
    press({KEY_ESC});
    ASSERT_TRUE(script_done());
    EXPECT_EQ(field_col, 20);
}

TEST_F(jump_test, the_tenth_field_gets_a_three_character_label) {
    std::memcpy(bufs[9], "ABCDEF", 6);
    run(ten);
    press({KEY_F2});
    EXPECT_EQ(script_row(12).substr(19, 6), "10>DEF");
    EXPECT_EQ(script_row(11).substr(19, 6), "9>    ");
    press({KEY_ENTER});
    EXPECT_EQ(script_row(12).substr(19, 6), "ABCDEF");
}

}  // namespace
