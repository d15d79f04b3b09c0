#include <cstdio>

#include "app/app.h"
#include "fixture.h"

int app_main();

namespace {

struct main_menu_test : machine_test {
    int status = -99;
    std::function<void()> run = [this] { status = app_main(); };
};

TEST_F(main_menu_test, draws_the_frame_and_exits_with_the_closing_text) {
    script_start(run);
    EXPECT_EQ(script_row(1).substr(1, 10), "03/07/1990");
    EXPECT_EQ(script_row(2).substr(19, 40), "QOX1 Demonstration Software -- Main Menu");
    EXPECT_EQ(script_row(8).substr(9, 31), "Character Demonstration Screen.");
    EXPECT_EQ(script_attr(8, 10), 0x71);   // the bar
    EXPECT_EQ(script_attr(10, 10), 0x1F);  // an item
    EXPECT_EQ(script_attr(1, 1), 0x74);
    EXPECT_EQ(script_row(25).substr(0, 48), "Execute the character demonstration program...  ");
    script_send("e");
    ASSERT_TRUE(script_done());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(script_attr(1, 1), 0x07);
    EXPECT_EQ(script_row(8), std::string(80, ' '));
}

}  // namespace
