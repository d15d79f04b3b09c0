// SPDX-License-Identifier: MIT
// The demonstration's help panels, its "correct ?" questions, and F1 and F2
// in a field and on the action bar.
#include "demo_fixture.h"

namespace {

using help_popups = demo_test;

TEST_F(help_popups, each_field_shows_its_panel) {
    script_start(numeric_demo);
    EXPECT_EQ(script_row(7).substr(49, 21), "Please enter the name");
    EXPECT_EQ(script_row(13).substr(49, 16), "characters long.");
    script_key(KEY_ENTER);  // unchanged: no question
    script_run();
    EXPECT_EQ(script_row(7).substr(49, 23), "Please enter the number");
    EXPECT_EQ(script_row(15).substr(49, 20), "would have only one.");
    EXPECT_EQ(script_row(16).substr(49, 30), std::string(30, ' '));  // the longer panel is gone
}

TEST_F(help_popups, the_state_panel_begins_like_the_last_name_panel) {
    script_start(character_demo);
    for (int i = 0; i < 4; ++i)
        script_key(KEY_ENTER);
    script_run();
    EXPECT_EQ(script_row(7).substr(49, 27), "Please enter the last name.");
    EXPECT_EQ(script_row(17).substr(49, 12), "abbreviation");
}

TEST_F(help_popups, a_changed_field_asks_beside_it_and_no_puts_the_screen_back) {
    script_start(character_demo);
    script_type("al");
    script_run();
    std::vector<uint8_t> before = cells();
    script_key(KEY_ENTER);
    script_run();
    EXPECT_EQ(script_char(6, 21), 0xC9);  // the box: rows 6-10, columns 21-61
    EXPECT_EQ(script_char(10, 61), 0xBC);
    EXPECT_EQ(script_attr(8, 23), 0x74);
    EXPECT_EQ(script_row(8).substr(22, 27), "First name correct ? (Y/N) ");
    script_type("n");
    script_run();
    EXPECT_EQ(cells(), before);
    int row, col;
    script_cursor(row, col);
    EXPECT_EQ(row, 5);  // back in the same field
    EXPECT_EQ(col, 20);

    script_key(KEY_UP);  // any ending key asks again: the field stays changed
    script_run();
    EXPECT_EQ(script_row(8).substr(22, 27), "First name correct ? (Y/N) ");
    script_type("y");  // lower case accepts
    script_run();
    EXPECT_EQ(script_row(7).substr(49, 28), "Please enter the first name.");  // Up from the first field
}

TEST_F(help_popups, keys_typed_before_the_question_are_not_the_answer) {
    script_start(numeric_demo);
    script_type("x");
    script_run();
    script_paste("\ry");  // Enter and a y at once: the y is discarded
    script_run();
    EXPECT_EQ(script_row(8).substr(22, 29), "Stellar name correct ? (Y/N) ");
}

TEST_F(help_popups, the_last_numeric_question_covers_the_message_row_and_restores_it) {
    script_start(numeric_demo);
    for (int i = 0; i < 7; ++i)
        script_key(KEY_ENTER);
    script_type("4");
    script_run();
    std::vector<uint8_t> before = cells();
    script_key(KEY_ENTER);
    script_run();
    EXPECT_EQ(script_char(20, 21), 0xC9);
    EXPECT_EQ(script_char(24, 61), 0xBC);
    EXPECT_EQ(script_row(22).substr(22, 28), "Light years correct ? (Y/N) ");
    script_key(KEY_F1);  // not a hook here: any key but Y is no
    script_run();
    // The field itself is edited again from the stored 4.000; all under
    // the box is as it was.
    std::vector<uint8_t> after = cells();
    EXPECT_TRUE(std::equal(after.begin() + 19 * 160, after.begin() + 24 * 160, before.begin() + 19 * 160));
    EXPECT_EQ(script_row(19).substr(19, 13), "4.000        ");
}

TEST_F(help_popups, f1_in_a_field_and_on_the_action_bar) {
    script_start(character_demo);
    script_type("bo");
    script_run();
    std::vector<uint8_t> before = cells();
    script_key(KEY_F1);
    script_run();
    EXPECT_EQ(script_row(24).substr(1, 52), "Your outta luck: no help available, press any key...");
    EXPECT_EQ(script_row(25), std::string(80, ' '));
    EXPECT_EQ(script_attr(25, 1), 0x74);
    script_type("x");
    script_run();
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(character_rec.first_name, std::string("BO"));  // the typed text stays

    script_key(KEY_ESC);
    script_type("y");
    script_run();
    before = cells();
    script_key(KEY_F1);
    script_run();
    EXPECT_EQ(script_row(24).substr(1, 16), "Your outta luck:");
    script_type("x");
    script_run();
    EXPECT_EQ(cells(), before);  // the bar and its description come back too
    script_type("q");
    script_run();
    EXPECT_TRUE(script_done());
}

TEST_F(help_popups, f2_jumps_to_a_numbered_field_and_back) {
    script_start(character_demo);
    script_key(KEY_F2);
    script_run();
    EXPECT_EQ(script_row(5).substr(19, 2), "1>");
    EXPECT_EQ(script_row(21).substr(19, 3), "10>");
    EXPECT_EQ(script_row(25).substr(1, 27), " Enter line # to edit >   <");
    script_type("11\r");  // out of range: asked again
    script_run();
    EXPECT_EQ(script_row(25).substr(24, 3), "   ");
    script_type("3\r");
    script_run();
    EXPECT_EQ(script_row(7).substr(49, 23), "Please enter the street");
    script_type("elm");
    script_key(KEY_ESC);  // its question comes even after Esc
    script_type("y");
    script_run();
    EXPECT_EQ(script_row(9).substr(19, 3), "ELM");
    EXPECT_EQ(script_row(5).substr(19, 2), "  ");                             // labels gone
    EXPECT_EQ(script_row(7).substr(49, 28), "Please enter the first name.");  // field 1 again
    int row, col;
    script_cursor(row, col);
    EXPECT_EQ(row, 5);
}

}  // namespace
