// SPDX-License-Identifier: MIT
// The demonstration's main menu and frame, and the closing text, also with
// standard output redirected.
#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "fixture.h"

// Runs app_main against the scripted screen and keyboard, checking text and colours at each stop,
// the value it returns and what it writes to standard output. The fixture holds the program as a
// callable for script_start and keeps its result in status, which means something only once
// script_done is true. A derived fixture points descriptor 1 at another path for the length of a
// run and puts it back afterwards. The last test starts no program and calls frame_draw and
// msg_line directly.
int app_main();

namespace {

struct main_menu_test : machine_test {
    // Differs from both results tested, 0 and -1, so a run that never returned cannot pass for
    // either.
    int status = -99;
    std::function<void()> run = [this] { status = app_main(); };
};

TEST_F(main_menu_test, draws_the_frame_and_exits_with_the_closing_text) {
    script_start(run);
    // script_row's string counts from 0 but script_attr's columns from 1: index 1 here is column
    // 2.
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
    // The closing text has words on its row 8, as the redirected run shows, so a blank row here
    // means the text bypasses the emulated screen.
    EXPECT_EQ(script_row(8), std::string(80, ' '));
}

TEST_F(main_menu_test, comes_back_in_its_own_colours_on_its_first_item) {
    script_start(run);
    // End takes the bar off the first item, so finding it on row 8 after Esc shows that the menu
    // does not keep its place.
    script_key(KEY_END);
    script_key(KEY_ESC);  // the menu anew
    script_run();
    EXPECT_EQ(script_attr(8, 10), 0x71);
    EXPECT_EQ(script_attr(12, 10), 0x1F);
    EXPECT_EQ(script_row(25).substr(0, 46), "Execute the character demonstration program...");

    script_type("n");
    script_key(KEY_ESC);
    script_type("q");  // back from a screen that set the action bar's colours
    script_run();
    EXPECT_EQ(script_row(2).substr(19, 40), "QOX1 Demonstration Software -- Main Menu");
    EXPECT_EQ(script_attr(8, 10), 0x71);
    EXPECT_EQ(script_attr(10, 10), 0x1F);
    EXPECT_EQ(script_row(25).substr(0, 46), "Execute the character demonstration program...");
    // The capital chooses the same item as the small letter in the first test.
    script_send("E");
    EXPECT_TRUE(script_done());
}

// Standard output goes to `path` while the program runs to its end.
struct redirected_main_test : main_menu_test {
    int saved = -1;
    void redirect(const char *path) {
        // Text already buffered must reach the old destination, or it would land in the file.
        std::fflush(stdout);
        saved = dup(1);
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        dup2(fd, 1);
        close(fd);
    }
    void restore() {
        // A test may restore early and TearDown calls this again; -1 makes the second call do
        // nothing.
        if (saved < 0) return;
        __fpurge(stdout);  // whatever could not be written is dropped
        clearerr(stdout);
        dup2(saved, 1);
        close(saved);
        saved = -1;
    }
    // Runs even when an ASSERT ends the test early, so later output is not lost in the file.
    void TearDown() override { restore(); }
};

TEST_F(redirected_main_test, the_closing_text_goes_to_standard_output_from_row_2) {
    char name[] = "/tmp/qox1-closing-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    redirect(name);
    script_start(run);
    script_send("e");
    ASSERT_TRUE(script_done());
    // Comes before the checks so that their failure messages reach the real output. Text the
    // program left unflushed is purged here and would be missing from the file.
    restore();
    EXPECT_EQ(status, 0);
    int row, col;
    script_cursor(row, col);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 1);

    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(name);
    const std::string all = text.str();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), '\n');  // one new line after the last line
    EXPECT_NE(all.substr(all.size() - 2), "\n\n");
    std::vector<std::string> rows;  // rows[0] is screen row 2
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    // Screen rows 2 to 22; the lookups by row below rely on this count.
    ASSERT_EQ(rows.size(), 21u);
    auto at = [&](int screen_row) { return rows[size_t(screen_row - 2)]; };
    EXPECT_EQ(at(2), "Thank you, for giving the QOX1 demo a test-drive!");
    EXPECT_EQ(at(4), "The source code to this demo was supplied to give you the");
    EXPECT_EQ(at(5), "opportunity to see the QOX1 library in use.");
    EXPECT_EQ(at(7), "The QOX1 library of data entry, menuing, and screen control");
    EXPECT_EQ(at(11), "If you have any questions or comments about the QOX1 library,");
    EXPECT_EQ(at(15), std::string(64, '='));
    EXPECT_NE(at(19).find("QOX1 library"), std::string::npos);
    for (int r = 2; r <= 22; ++r) {
        bool blank = r == 3 || r == 6 || r == 10 || r == 14 || r == 16 || r == 20;
        EXPECT_EQ(at(r).empty(), blank) << "row " << r;
        EXPECT_LE(at(r).size(), 80u) << "row " << r;
    }
}

TEST_F(redirected_main_test, a_closing_text_that_cannot_be_written_gives_minus_1) {
    // The device opens normally but each write fails for lack of space, an error that buffering
    // can delay until the flush.
    redirect("/dev/full");
    script_start(run);
    script_send("e");
    ASSERT_TRUE(script_done());
    EXPECT_EQ(status, -1);
}

// ---- the frame and the message row ------------------------------------------------

TEST_F(main_menu_test, the_frame_in_its_colours_and_the_message_row_between_its_ends) {
    // The start column is half the spare width, rounded down: (80 - 33) / 2 = 23, and 20 for the
    // main menu's 40 characters.
    const char title[] = "A title of thirty-three character";  // columns 23-55
    frame_draw(title);
    EXPECT_EQ(cur_attr, 0x1F);
    EXPECT_EQ(script_row(1).substr(0, 12), " 03/07/1990 ");
    EXPECT_EQ(script_row(2), std::string(22, ' ') + title + std::string(25, ' '));
    const std::string keys = "F1 Help | F2 Jump | F3      | F4      | F5      | F6      | F7      | F8";
    EXPECT_EQ(script_row(25), " " + keys + std::string(7, ' '));
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            bool band = r <= 2 || r == 24;
            bool line = !band && r <= 23 && (c == 1 || c == 48 || c == 80);
            // Rows 3-24 hold nothing but the lines.
            if (r >= 3 && r <= 24) {
                ASSERT_EQ(script_char(r, c), line ? (c == 48 ? 179 : 186) : ' ') << r << "," << c;
            }
            ASSERT_EQ(script_attr(r, c), band ? 0x74 : line ? 0x17 : 0x1F) << r << "," << c;
        }

    // Columns 1 and 77-80 of the row are not the message's.
    scr_color(2, 0);
    // Markers in another colour show up any write outside columns 2-76.
    for (int c : {1, 77, 78, 79, 80}) {
        scr_goto(24, c);
        scr_putc('#');
    }
    const std::string text(75, 'm');
    msg_line(text.c_str());
    EXPECT_EQ(script_row(24), "#" + text + "####");
    for (int c = 2; c <= 76; ++c)
        ASSERT_EQ(script_attr(24, c), 0x74) << c;
    EXPECT_EQ(script_attr(24, 1), 0x02);
    EXPECT_EQ(script_attr(24, 80), 0x02);
    EXPECT_EQ(cur_attr, 0x74);
    // Row in the high byte, column in the low one.
    EXPECT_EQ(scr_where(), 24 << 8 | 77);  // behind the text
    // An empty message still blanks all 75 columns, so nothing of the longer one remains.
    msg_line("");
    EXPECT_EQ(script_row(24), "#" + std::string(75, ' ') + "####");
}

}  // namespace
