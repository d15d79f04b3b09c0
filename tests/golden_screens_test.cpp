// SPDX-License-Identifier: MIT
// Whole screens of the demonstration, kept under tests/golden. After an
// intended change of a screen, run the tests with QOX1_UPDATE_GOLDEN=1 and
// review the files' diff.
#include <functional>
#include <string>

#include <qox1/golden.h>

#include "demo_fixture.h"

int app_main();

namespace {

struct golden_screens : demo_test {
    static std::string golden(const char *name) { return std::string(QOX1_GOLDEN_DIR "/") + name + ".screen"; }
    static void expect_screen(const char *name) {
        std::string report;
        EXPECT_TRUE(script_golden(golden(name).c_str(), &report)) << report;
    }
};

// One field's text, Enter, and the answer to its question.
void field(const char *keys, const char *answer = "y") {
    script_type(keys);
    script_key(KEY_ENTER);
    script_type(answer);
}

TEST_F(golden_screens, main_menu_and_the_screen_left_at_exit) {
    int status = -1;
    std::function<void()> run = [&] { status = app_main(); };
    script_start(run);
    expect_screen("main_menu");
    script_send("e");
    ASSERT_TRUE(script_done());
    EXPECT_EQ(status, 0);
    expect_screen("exit");  // the closing text goes to standard output from row 2
}

TEST_F(golden_screens, character_screen_filled_in_then_the_action_bar) {
    script_start(character_demo);
    field("ada");
    field("lovelace");
    field("12 st james sq");
    field("london");
    script_type("xx");  // not a state: the panel for the state stays
    script_run();
    expect_screen("character_typing");
    script_key(KEY_BS);
    script_key(KEY_BS);
    field("ny", "");
    field("100011234");
    field("5551234567");
    field("5559876543");
    field("123456789");
    field("121015", "");
    script_run();
    expect_screen("character_action_bar");
}

TEST_F(golden_screens, numeric_screen_its_question_pop_up_and_the_line_jump_prompt) {
    script_start(numeric_demo);
    script_type("sirius");
    script_key(KEY_ENTER);
    script_run();
    expect_screen("numeric_question");
    script_type("y");
    field("2");
    script_run();
    expect_screen("numeric_help_panel");
    script_key(KEY_F2);
    script_run();
    expect_screen("numeric_jump_prompt");
}

}  // namespace
