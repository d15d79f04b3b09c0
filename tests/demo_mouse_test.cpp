// SPDX-License-Identifier: MIT
// The demonstration with the mouse: the main menu's items, the fields, the
// action bar, "F1 Help" and "F2 Jump" on row 25; and pastes, which type
// into the fields and nothing else.
#include <functional>
#include <string>

#include "demo_fixture.h"

int app_main();

namespace {

struct demo_mouse : demo_test {
    int status = -99;
    std::function<void()> run = [this] { status = app_main(); };

    static int cursor_row() {
        int row, col;
        script_cursor(row, col);
        return row;
    }
    static int cursor_col() {
        int row, col;
        script_cursor(row, col);
        return col;
    }
    static std::string title() { return script_row(2).substr(19, 40); }
};

TEST_F(demo_mouse, main_menu_items_are_clicked_and_the_wheel_moves_the_bar) {
    script_start(run);
    script_wheel(15, 60, 1);
    script_run();
    EXPECT_EQ(script_attr(10, 10), 0x71) << "the bar on the second item";
    EXPECT_EQ(script_row(25).substr(0, 44), "Execute the numeric demonstration program...");
    script_click(8, 40);  // the last column of "Character Demonstration Screen."
    script_run();
    EXPECT_EQ(script_row(2).substr(22, 34), "QOX1 Character Entry Demonstration");
    script_key(KEY_ESC);
    script_click(24, 56);  // Quit on the action bar
    script_run();
    EXPECT_EQ(title(), "QOX1 Demonstration Software -- Main Menu");
    script_click(12, 10);  // Exit to DOS
    script_run();
    ASSERT_TRUE(script_done());
    EXPECT_EQ(status, 0);
}

TEST_F(demo_mouse, a_click_on_a_field_asks_about_the_one_left_first) {
    script_start(run);
    script_click(8, 12);
    script_run();
    // Nothing typed in the first name: no question, straight to the street.
    script_click(9, 22);
    script_run();
    EXPECT_EQ(cursor_row(), 9);
    EXPECT_EQ(cursor_col(), 22);
    EXPECT_EQ(script_row(7).substr(49, 23), "Please enter the street");
    script_type("elm");    // behind the two positions passed over, as Right would leave them
    script_click(15, 21);  // the home phone's first digit
    script_run();
    EXPECT_EQ(script_row(12).substr(22, 23), "Street correct ? (Y/N) ");
    script_type("n");
    script_run();
    EXPECT_EQ(cursor_row(), 9) << "refused: back in the street, where the cursor was";
    EXPECT_EQ(cursor_col(), 25);
    script_click(15, 21);
    script_type("y");  // the release waiting meanwhile is no answer
    script_run();
    EXPECT_EQ(cursor_row(), 15);
    EXPECT_EQ(cursor_col(), 21);
    EXPECT_EQ(script_row(7).substr(49, 28), "Please enter the home phone.");
    EXPECT_EQ(std::string(character_rec.street), "  ELM");
}

TEST_F(demo_mouse, f1_help_and_f2_jump_on_row_25_act_as_the_keys) {
    script_start(run);
    script_click(10, 20);  // the numeric screen
    script_run();
    std::vector<uint8_t> before = cells();
    script_click(25, 5);  // "F1 Help"
    script_run();
    EXPECT_EQ(script_row(24).substr(1, 52), "Your outta luck: no help available, press any key...");
    script_click(12, 12);  // a click answers no "press any key"
    script_run();
    EXPECT_EQ(script_row(24).substr(1, 16), "Your outta luck:");
    script_type("x");
    script_run();
    EXPECT_EQ(cells(), before);

    script_click(25, 18);  // "F2 Jump", its last column
    script_run();
    EXPECT_EQ(script_row(25).substr(1, 27), " Enter line # to edit >   <");
    EXPECT_EQ(script_row(13).substr(19, 2), "5>");
    script_click(13, 24);  // the surface temperature
    script_run();
    EXPECT_EQ(script_row(7).substr(49, 24), "Please enter the surface");
    script_type("300");
    script_key(KEY_ENTER);
    script_type("y");
    script_run();
    EXPECT_EQ(numeric_rec.surface_temp, 300);
    EXPECT_EQ(script_row(25).substr(1, 17), "F1 Help | F2 Jump");

    script_click(25, 10);  // between the two: no key
    script_run();
    EXPECT_EQ(script_row(25).substr(1, 17), "F1 Help | F2 Jump");
    script_key(KEY_ESC);
    script_run();
    ASSERT_EQ(script_row(25).substr(0, 35), "Go back and edit the above screen..");
    script_click(25, 5);  // the action bar's description is no "F1 Help"
    script_run();
    EXPECT_EQ(script_row(24).substr(4, 4), "Edit");
    EXPECT_EQ(script_row(25).substr(0, 35), "Go back and edit the above screen..");
}

TEST_F(demo_mouse, a_paste_chooses_nothing_and_answers_nothing) {
    script_start(run);
    script_bracketed_paste("n");  // the numeric screen's hot key
    script_run();
    EXPECT_EQ(title(), "QOX1 Demonstration Software -- Main Menu");
    EXPECT_EQ(script_bells(), 1);
    script_send("c");
    script_bracketed_paste("john\rsmith\r");
    script_run();
    // The line break left the field as Enter does; its question takes no
    // pasted answer, and the rest of the paste goes nowhere.
    EXPECT_EQ(std::string(character_rec.first_name), "JOHN");
    EXPECT_EQ(script_row(8).substr(22, 27), "First name correct ? (Y/N) ");
    EXPECT_EQ(script_bells(), 2);
    script_type("y");
    script_run();
    EXPECT_EQ(cursor_row(), 7);
    EXPECT_EQ(std::string(character_rec.last_name), "");

    // The action bar's Delete is no paste's.
    script_type("smith\ry");
    script_key(KEY_ESC);
    script_type("s");
    script_key(KEY_ESC);
    script_run();
    ASSERT_EQ(file_bytes("QOXCDEMO.DAT").size(), 147u);
    script_bracketed_paste("dq");
    script_run();
    EXPECT_EQ(file_bytes("QOXCDEMO.DAT").size(), 147u);
    EXPECT_EQ(std::string(character_rec.last_name), "SMITH");
    EXPECT_EQ(script_bells(), 3);
    script_type("q");
    script_run();
    EXPECT_EQ(title(), "QOX1 Demonstration Software -- Main Menu");
}

TEST_F(demo_mouse, the_demonstration_turns_the_mouse_on_and_off) {
    script_start(run);
    EXPECT_TRUE(pc_mouse_active());
    script_send("e");
    ASSERT_TRUE(script_done());
    EXPECT_FALSE(pc_mouse_active());
}

}  // namespace
