// SPDX-License-Identifier: MIT
// The picture editor: input classes, typing, the editing and ending keys,
// insert mode, key handlers, and line input.
#include <cstring>
#include <functional>

#include "form_support.h"

using namespace qox1::pc;

namespace {

TEST(picture_classes, accept_and_convert_per_position) {
    struct {
        int c, p, stored;
    } cases[] = {
        {'a', '!', 'A'}, {'z', '!', 'Z'}, {'1', '!', '1'}, {'?', '!', '?'}, {'~', '!', '~'}, {0x7F, '!', 0},
        {0x1F, '!', 0},  {0xE1, '!', 0},  {0, '!', 0},     {'a', '*', 'a'}, {'q', 'X', 'q'}, {'q', 'x', 'q'},
        {' ', 'x', ' '}, {'b', 'A', 'b'}, {'5', 'A', 0},   {'-', 'a', '-'}, {'9', '9', '9'}, {'4', '3', 0},
        {'3', '3', '3'}, {'0', '0', '0'}, {'1', '0', 0},   {'+', '0', '+'}, {'-', '9', '-'}, {'.', '5', '.'},
        {' ', '9', ' '}, {'a', '9', 0},   {'f', 'H', 'f'}, {'F', 'h', 'F'}, {'g', 'H', 0},   {' ', 'H', 0},
        {'y', 'Y', 'Y'}, {'n', 'y', 'N'}, {'N', 'Y', 'N'}, {'x', 'Y', 0},   {'a', '(', 0},   {'a', 'Z', 0},
        {'a', 0, 0},
    };
    for (auto &k : cases)
        EXPECT_EQ(pic_accept(k.c, k.p), k.stored) << "c=" << k.c << " p=" << char(k.p);

    for (int c = 0; c < 256; ++c) {
        bool input = std::strchr("!*AHXYahxy0123456789", c) && c != 0;
        EXPECT_EQ(pic_literal(c), input ? 0 : 1) << c;
    }
    EXPECT_EQ(pic_literal(-60), 1);  // a picture byte C4h read as a signed char
}

struct picture_test : machine_test {
    static constexpr int row = 5, col = 10;
    static constexpr uint8_t guard = 0x5A;
    char buf[40];
    const char *pic = "";
    key_hook *const *hooks = nullptr;
    bool line_input = false;
    int result = -1;
    std::function<void()> body = [this] {
        scr_color(15, 1);
        scr_goto(row, col);
        if (line_input)
            result = pic_input(buf, pic) == buf ? KEY_ENTER : -2;
        else
            result = pic_edit(buf, pic, hooks);
    };

    void SetUp() override {
        machine_test::SetUp();
        std::memset(buf, guard, sizeof buf);
    }
    // Nothing past the terminating byte may be touched.
    void check_guard() {
        for (size_t i = std::strlen(pic) + 1; i < sizeof buf; ++i)
            EXPECT_EQ(uint8_t(buf[i]), guard) << pic << " byte " << i;
    }
    void TearDown() override { check_guard(); }

    // Starts an editor over the picture with the buffer holding `initial`;
    // byte n starts non-zero so that its 0 shows the editor wrote it.
    void open(const char *picture, const char *initial = "") {
        check_guard();
        std::memset(buf, guard, sizeof buf);
        pic = picture;
        size_t n = std::strlen(picture);
        std::memset(buf, 0, n);
        std::memcpy(buf, initial, std::strlen(initial));
        buf[n] = 'Z';
        script_start(body);
    }
    std::string field() { return script_row(row).substr(col - 1, std::strlen(pic)); }
    std::string bytes() { return visible(buf, std::strlen(pic) + 1); }
    int pos() { return cursor_col() - col; }  // the buffer index under the cursor
};

TEST_F(picture_test, phone_number_over_an_empty_buffer) {
    open("(999)999-9999");
    EXPECT_EQ(field(), "(   )   -    ");
    EXPECT_EQ(script_attr(row, col), 0x1F);
    EXPECT_EQ(pos(), 1);
    script_send("123");
    EXPECT_EQ(pos(), 5);  // jumped over ')'
    script_send("4567890");
    EXPECT_EQ(field(), "(123)456-7890");
    EXPECT_EQ(pos(), 12);  // stays on the last position
    EXPECT_FALSE(script_done());
    press({KEY_ENTER});
    ASSERT_TRUE(script_done());
    EXPECT_EQ(result, KEY_ENTER);
    EXPECT_EQ(bytes(), "(123)456-7890~");
    EXPECT_EQ(field_changed, 1);
}

TEST_F(picture_test, typing_under_each_class) {
    struct {
        const char *picture, *typed, *stored, *shown;
    } cases[] = {
        {"!!!!!!", "abc1+?", "ABC1+?~", "ABC1+?"},
        {"99/99/99", "1a2+b-.c 3", "12/+-/.3~", "12/+-/.3"},
        {"Y", "xy", "Y~", "Y"},
        {"Y", "yqn", "N~", "N"},
        {"AAA", "a1b-", "ab-~", "ab-"},
        {"HHHH", "0fgA", "0fA~~", "0fA "},
        {"***", "pw", "pw~~", "   "},
        {"XX", "\x80\x01q", "q~~", "q "},
    };
    for (auto &k : cases) {
        power_on();
        open(k.picture);
        script_send(k.typed);
        EXPECT_EQ(field(), k.shown) << k.picture;
        press({KEY_ENTER});
        EXPECT_EQ(bytes(), k.stored) << k.picture;
    }
}

// Code page 437's letters and currency signs, typed one into a field of one
// position of each class: refused silently while pic_national is 0; taken
// by the text classes while it is 1, with the bell for whatever a position
// refuses.
TEST_F(picture_test, letters_beyond_ascii_per_class) {
    struct {
        int national;
        char picture;
        uint16_t typed;
        uint8_t stored, shown;  // stored 0: refused, the position left empty
        int bells;
    } cases[] = {
        {0, '!', 0x82, 0, ' ', 0},  // e acute
        {0, '!', 0x90, 0, ' ', 0},  // E acute
        {0, 'X', 0x81, 0, ' ', 0},  // u diaeresis
        {0, 'x', 0xE1, 0, ' ', 0},  // sharp s
        {0, 'A', 0xA4, 0, ' ', 0},  // n tilde
        {0, '*', 0x9C, 0, ' ', 0},  // pound sign
        {0, '9', 'a', 0, ' ', 0},   // refused ASCII, silently as ever
        {0, '!', 'q', 'Q', 'Q', 0},
        // '!' gives the eight lower-case letters that have one their capital
        {1, '!', 0x82, 0x90, 0x90, 0},  // e acute
        {1, '!', 0x81, 0x9A, 0x9A, 0},  // u diaeresis
        {1, '!', 0xA4, 0xA5, 0xA5, 0},  // n tilde
        {1, '!', 0x84, 0x8E, 0x8E, 0},  // a diaeresis
        {1, '!', 0x94, 0x99, 0x99, 0},  // o diaeresis
        {1, '!', 0x86, 0x8F, 0x8F, 0},  // a ring
        {1, '!', 0x91, 0x92, 0x92, 0},  // ae
        {1, '!', 0x87, 0x80, 0x80, 0},  // c cedilla
        // and leaves capitals and letters without one as typed
        {1, '!', 0x90, 0x90, 0x90, 0},  // E acute
        {1, '!', 0x80, 0x80, 0x80, 0},  // C cedilla
        {1, '!', 0x85, 0x85, 0x85, 0},  // a grave
        {1, '!', 0x98, 0x98, 0x98, 0},  // y diaeresis
        {1, '!', 0xA0, 0xA0, 0xA0, 0},  // a acute
        {1, '!', 0xE1, 0xE1, 0xE1, 0},  // sharp s
        {1, '!', 0x9B, 0x9B, 0x9B, 0},  // cent sign
        {1, '!', 'a', 'A', 'A', 0},
        // just outside the letters and currency signs: refused with the bell
        {1, '!', 0x9E, 0, ' ', 1},  // peseta sign
        {1, '!', 0x9F, 0, ' ', 1},  // f hook
        {1, '!', 0xA6, 0, ' ', 1},  // feminine ordinal
        {1, '!', 0xE0, 0, ' ', 1},  // alpha
        {1, '!', 0xE2, 0, ' ', 1},  // Gamma
        {1, 'X', 0xC4, 0, ' ', 1},  // a box line
        {1, 'X', 0xFF, 0, ' ', 1},  // no-break space
        {1, 'X', '~', '~', '~', 0},
        // the other text classes take them as typed
        {1, 'X', 0x82, 0x82, 0x82, 0},
        {1, 'x', 0x9D, 0x9D, 0x9D, 0},  // yen sign
        {1, 'X', 0xA5, 0xA5, 0xA5, 0},  // N tilde
        {1, 'A', 0xA4, 0xA4, 0xA4, 0},
        {1, 'a', 0xE1, 0xE1, 0xE1, 0},
        {1, 'A', '5', 0, ' ', 1},      // a digit, refused as ever, now with the bell
        {1, '*', 0x94, 0x94, ' ', 0},  // stored, shown as a blank
        // the digit, hex and yes/no classes take none of them
        {1, '9', 0x82, 0, ' ', 1},
        {1, 'H', 0x81, 0, ' ', 1},
        {1, 'Y', 0x94, 0, ' ', 1},
        {1, '9', 'a', 0, ' ', 1},
        {1, '9', '7', '7', '7', 0},
        // a letter the code page lacks (the terminal host's key for it)
        {0, 'X', KEY_UNMAPPED, 0, ' ', 0},
        {1, 'X', KEY_UNMAPPED, 0, ' ', 1},
        {1, '9', KEY_UNMAPPED, 0, ' ', 1},
    };
    for (auto &k : cases) {
        power_on();
        pic_national = k.national;
        const char picture[] = {k.picture, 0};
        open(picture);
        script_key(k.typed);
        script_run();
        SCOPED_TRACE(testing::Message() << "national " << k.national << " picture " << k.picture << " typed "
                                        << std::hex << int(k.typed));
        EXPECT_EQ(script_char(row, col), k.shown);
        EXPECT_EQ(script_bells(), k.bells);
        EXPECT_EQ(field_changed, k.national ? 1 : k.typed < 0x80);  // a key 80h-FFh was no key to type before
        press({KEY_ENTER});
        ASSERT_TRUE(script_done());
        EXPECT_EQ(uint8_t(buf[0]), k.stored);  // after the trim at the end
        EXPECT_EQ(buf[1], 0);
    }
}

// A name typed with accents, through the trim at the end of the edit, and
// a buffer that holds them on opening.
TEST_F(picture_test, accented_names_keep_their_last_letter) {
    struct {
        int national;
        const char *picture, *initial, *typed, *stored, *shown;
    } cases[] = {
        {0, "XXXXXXXXXX", "", "Jos\x82", "Jos~~~~~~~~", "Jos       "},
        {1, "XXXXXXXXXX", "", "Jos\x82", "Jos\x82~~~~~~~", "Jos\x82      "},
        {1, "XXXXXXXXXXXX", "", "Jos\x82 M\x81ller", "Jos\x82 M\x81ller~~", "Jos\x82 M\x81ller "},
        {1, "!!!!!!!!!!", "", "jos\x82", "JOS\x90~~~~~~~", "JOS\x90      "},
        {1, "XXXXXXXXXX", "", "5 \x9c", "5 \x9c~~~~~~~~", "5 \x9c       "},  // a currency sign at the end
        {1, "XXXXX", "", "ab\xc4", "ab~~~~", "ab   "},                       // a box line is no letter
        // A buffer filled by the program: the letters are kept, or dropped
        // on opening like any byte the position refuses.
        {0, "XXXXXX", "M\x81ller", "", "M~ller~", "M ller"},
        {1, "XXXXXX", "M\x81ller", "", "M\x81ller~", "M\x81ller"},
        {1, "!!!!!!", "m\x81ller", "", "M\x9aLLER~", "M\x9aLLER"},
        {1, "XXXX", "ab\x82", "", "ab\x82~~", "ab\x82 "},
        {1, "XXXX", "ab\xc4", "", "ab~~~", "ab  "},
    };
    for (auto &k : cases) {
        power_on();
        pic_national = k.national;
        open(k.picture, k.initial);
        script_send(k.typed);
        EXPECT_EQ(field(), k.shown) << k.picture << " " << k.typed;
        press({KEY_ENTER});
        ASSERT_TRUE(script_done());
        EXPECT_EQ(bytes(), k.stored) << k.picture << " " << k.typed;
    }
}

// In insert mode a moved letter is filtered again by its new position.
TEST_F(picture_test, inserting_moves_accented_letters_through_their_positions) {
    pic_national = 1;
    insert_mode = 1;
    open("A!9", "\x82\x8e");
    script_send("x");
    EXPECT_EQ(field(), "x\x90 ");  // e acute moved under '!'; A diaeresis onto a digit, dropped
    press({KEY_ENTER});
    EXPECT_EQ(bytes(), "x\x90~~");
}

TEST_F(picture_test, every_ending_key_returns_itself_with_the_text_trimmed) {
    for (uint16_t key : {KEY_ENTER, KEY_ESC, KEY_HOME, KEY_END, KEY_PGUP, KEY_PGDN, KEY_UP, KEY_DOWN}) {
        power_on();
        open("!!!!!!");
        script_send("ab ");
        press({KEY_RIGHT, key});
        ASSERT_TRUE(script_done()) << key;
        EXPECT_EQ(result, key);
        EXPECT_EQ(bytes(), "AB~~~~~");
    }
}

TEST_F(picture_test, trimming_clears_everything_behind_the_text_up_to_byte_n) {
    pic = "!!!!!!!!!!!!!!!!!!!!";
    std::memset(buf, guard, sizeof buf);
    std::memset(buf, ' ', 20);
    buf[20] = 'Z';
    script_start(body);
    script_send("JOHN\r");
    EXPECT_EQ(bytes(), "JOHN~~~~~~~~~~~~~~~~~");
}

TEST_F(picture_test, a_stored_byte_the_position_refuses_is_dropped_on_opening) {
    open("999", "1x3");
    EXPECT_EQ(field(), "1 3");
    EXPECT_EQ(visible(buf, 3), "1~3");
}

TEST_F(picture_test, insert_shifts_right_over_literals_and_loses_the_last_character) {
    open("!!!!!", "ABCDE");
    press({KEY_INS});
    EXPECT_EQ(insert_mode, 1);
    script_send("X");
    EXPECT_EQ(field(), "XABCD");
    EXPECT_EQ(pos(), 1);

    power_on();
    insert_mode = 1;
    open("(999)999-9999", "(123)456-7890");
    script_send("9");
    EXPECT_EQ(field(), "(912)345-6789");
    EXPECT_EQ(pos(), 2);
    press({KEY_CTRL_RIGHT});
    script_send("5");  // on the last position the character simply replaces
    press({KEY_ENTER});
    EXPECT_EQ(bytes(), "(912)345-6785~");

    // A character that lands on a position refusing it is dropped.
    power_on();
    insert_mode = 1;
    open("!9", "A1");
    script_send("B");
    press({KEY_ENTER});
    EXPECT_EQ(bytes(), "B~~");

    // The text behind such a hole moves on the screen as in the buffer.
    power_on();
    insert_mode = 1;
    open("A99", "X12");
    script_send("Y");
    EXPECT_EQ(field(), "Y 1");
    press({KEY_ENTER});
    EXPECT_EQ(bytes(), "Y~1~");
}

TEST_F(picture_test, delete_closes_up_over_literals) {
    open("!!!!!", "ABCDE");
    press({KEY_RIGHT, KEY_DEL});
    EXPECT_EQ(field(), "ACDE ");
    EXPECT_EQ(pos(), 1);
    EXPECT_EQ(visible(buf, 5), "ACDE~");
    EXPECT_EQ(field_changed, 1);

    power_on();
    open("(999)999-9999", "(123)456-7890");
    press({KEY_DEL});
    EXPECT_EQ(field(), "(234)567-890 ");
    EXPECT_EQ(pos(), 1);
    press({KEY_ENTER});
    EXPECT_EQ(bytes(), "(234)567-890~~");

    // On a final literal there is nothing under the cursor to delete.
    power_on();
    open("999)", "123");
    press({KEY_CTRL_RIGHT, KEY_DEL});
    EXPECT_EQ(field(), "123)");
    EXPECT_EQ(pos(), 3);
    press({KEY_ENTER});
    EXPECT_EQ(bytes(), "123)~");
}

TEST_F(picture_test, backspace_moves_the_character_under_the_cursor_left) {
    open("!!!!!", "ABCDE");
    press({KEY_RIGHT, KEY_BS});
    EXPECT_EQ(field(), "B CDE");
    EXPECT_EQ(pos(), 0);
    EXPECT_EQ(visible(buf, 5), "B CDE");

    // Behind the text it removes the last character.
    power_on();
    open("!!!!!");
    script_send("JO");
    press({KEY_BS});
    EXPECT_EQ(field(), "J    ");
    EXPECT_EQ(pos(), 1);
    press({KEY_ENTER});
    EXPECT_EQ(bytes(), "J~~~~~");

    // Over a literal; and on the first input position, with only a literal
    // to its left, nothing happens.
    power_on();
    open("(999)999-9999", "(123)4");
    press({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_BS});
    EXPECT_EQ(field(), "(124)   -    ");
    EXPECT_EQ(pos(), 3);
    press({KEY_CTRL_LEFT});
    EXPECT_EQ(pos(), 1);
    press({KEY_BS});
    EXPECT_EQ(pos(), 1);
    EXPECT_EQ(field(), "(124)   -    ");

    // On a final literal the cursor is behind the text: the last character
    // goes, and the literal stays in the buffer and on the screen.
    power_on();
    open("999)");
    script_send("123");
    EXPECT_EQ(pos(), 3);
    press({KEY_BS});
    EXPECT_EQ(field(), "12 )");
    EXPECT_EQ(pos(), 2);
    press({KEY_ENTER});
    EXPECT_EQ(bytes(), "12~)~");
}

TEST_F(picture_test, ctrl_backspace_empties_the_inputs_and_keeps_the_literals) {
    open("(999)999-9999", "(123)456-7890");
    press({KEY_CTRL_RIGHT, KEY_CTRL_BS});
    EXPECT_EQ(field(), "(   )   -    ");
    EXPECT_EQ(pos(), 1);
    EXPECT_EQ(field_changed, 1);
    press({KEY_ENTER});
    EXPECT_EQ(bytes(), "(~~~)~~~-~~~~~");
}

TEST_F(picture_test, cursor_movement_skips_literals) {
    open("(999)999-9999", "(123)456-7890");
    press({KEY_CTRL_RIGHT});
    EXPECT_EQ(pos(), 12);
    press({KEY_RIGHT});
    EXPECT_EQ(pos(), 12);
    press({KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_LEFT});
    EXPECT_EQ(pos(), 7);  // over '-'
    press({KEY_LEFT, KEY_LEFT, KEY_LEFT});
    EXPECT_EQ(pos(), 3);  // over ')'
    press({KEY_LEFT, KEY_LEFT, KEY_LEFT});
    EXPECT_EQ(pos(), 1);  // '(' is never rested on
    press({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT});
    EXPECT_EQ(pos(), 5);
    EXPECT_EQ(field_changed, 0);  // moving is no editing
}

TEST_F(picture_test, ins_twice_switches_back_with_the_cursor_shape) {
    int start, end;
    open("!!!");
    press({KEY_INS});
    EXPECT_EQ(insert_mode, 1);
    pc_cursor_shape(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 7);
    press({KEY_INS});
    EXPECT_EQ(insert_mode, 0);
    pc_cursor_shape(start, end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 7);

    power_on({.mode = 7});
    open("!!!");
    press({KEY_INS});
    pc_cursor_shape(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 13);
    press({KEY_ENTER});
    // The switch outlives the call; the editors set no shape of their own.
    open("!!!");
    press({KEY_ENTER});
    EXPECT_EQ(insert_mode, 1);
    pc_cursor_shape(start, end);
    EXPECT_EQ(start, 0);
}

int handled = 0;
void count_key() { ++handled; }

TEST_F(picture_test, a_key_handler_takes_its_key_before_the_editor) {
    key_hook f1{KEY_F1, count_key}, enter{KEY_ENTER, count_key}, letter{'a', count_key};
    key_hook *list[] = {&f1, &enter, &letter, nullptr};
    for (uint16_t key : {KEY_F1, KEY_ENTER, uint16_t('a')}) {
        power_on();
        handled = 0;
        hooks = list;
        open("!!!!!");
        script_send("JO");
        press({KEY_RIGHT, key});
        ASSERT_TRUE(script_done()) << key;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(handled, 1);
        EXPECT_EQ(bytes(), "JO ~~~");  // terminated, not trimmed
        EXPECT_EQ(field(), "JO   ");
    }

    // Without a handler F1 means nothing.
    power_on();
    hooks = nullptr;
    open("!!!!!");
    script_send("JO");
    press({KEY_F1, KEY_ENTER});
    EXPECT_EQ(result, KEY_ENTER);
    EXPECT_EQ(bytes(), "JO~~~~");
}

TEST_F(picture_test, line_input_ends_only_on_enter_and_leaves_field_changed_alone) {
    line_input = true;
    open("999");
    script_send("1");
    press({KEY_ESC, KEY_UP, KEY_DOWN, KEY_PGUP, KEY_PGDN});
    EXPECT_FALSE(script_done());
    press({KEY_END});
    EXPECT_EQ(pos(), 2);
    script_send("3");
    press({KEY_HOME});
    EXPECT_EQ(pos(), 0);
    script_send("2");
    press({KEY_DEL});
    EXPECT_EQ(field(), "23 ");
    press({KEY_BS, KEY_ENTER});
    ASSERT_TRUE(script_done());
    EXPECT_EQ(result, KEY_ENTER);
    EXPECT_EQ(bytes(), "3~~~");
    EXPECT_EQ(field_changed, 0);
}

}  // namespace
