// SPDX-License-Identifier: MIT
// How the terminal host lays the 25-row page on a terminal of 24 rows: rows
// 1 and 2 folded into one line where they fit, the top or the bottom of the
// page where they do not; and that every screen of the demonstration fits.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <qox1/golden.h>

#include "demo_fixture.h"
#include "host/terminal/view.h"

// The walk at the end of this document's test runs this whole program under the script host and
// checks that it returns 0.
int app_main();

using namespace qox1::detail;

namespace {

// Text written at a row and column (1-based) in one attribute.
struct text_at {
    int row, col;
    const char *text;
    uint8_t attr;
};

// Rows 1 and 2 cleared to a character and attribute each, then the texts;
// the rows below hold a letter of their own, so that a row out of place
// shows.
struct test_page {
    // Cells lie row after row, a character byte and then an attribute byte, which is the layout
    // rows_fold and view_page are handed.
    uint8_t cells[screen_bytes] = {};

    // The clearing comes before the texts, so a text replaces the cells under it, and of two texts
    // on the same cells the later in the list stays.
    test_page(uint8_t ch1, uint8_t attr1, uint8_t ch2, uint8_t attr2, const std::vector<text_at> &texts = {}) {
        for (int c = 0; c < screen_cols; ++c) {
            set(1, c + 1, ch1, attr1);
            set(2, c + 1, ch2, attr2);
            // Rows 3 to 25 get the letters A to W and attributes 13h to 29h, so both bytes of a
            // cell tell which page row it came from.
            for (int r = 3; r <= screen_rows; ++r)
                set(r, c + 1, uint8_t('A' + r - 3), uint8_t(0x10 + r));
        }
        for (const text_at &t : texts)
            for (size_t k = 0; t.text[k]; ++k)
                set(t.row, t.col + int(k), uint8_t(t.text[k]), t.attr);
    }
    // Row and column are 1-based and not checked. Row 2, column 20 is byte 160 + 38 = 198 of the
    // page, and a text running past column 80 would carry on into the next row.
    void set(int row, int col, uint8_t ch, uint8_t attr) {
        uint8_t *cell = cells + (row - 1) * row_bytes + (col - 1) * cell_bytes;
        cell[0] = ch, cell[1] = attr;
    }
    const uint8_t *at(int row, int col) const { return cells + (row - 1) * row_bytes + (col - 1) * cell_bytes; }
};

// The three texts keep clear of each other: the date takes columns 2 to 11, the title 20 to 59 and
// the clock 71 to 78. That is why a page holding them is expected to fold.
const text_at date{1, 2, "03/07/1990", 0x74};
const text_at clock_text{1, 71, "02:05:09", 0x74};
const text_at title{2, 20, "QOX1 Demonstration Software -- Main Menu", 0x74};

struct fold_case {
    const char *what;
    // 3 is the colour adapter and 7 the monochrome one. The same attributes can give different
    // answers on the two.
    int mode;
    uint8_t ch1, attr1, ch2, attr2;  // what rows 1 and 2 are cleared to
    std::vector<text_at> texts;
    bool folds;
};

// The cases pin a rule applied column by column: at least one of the two cells must show nothing
// but its ground, and that ground must match the other cell's. One failing column is enough to
// refuse the fold, and equal letters in the same column still count as a collision.
TEST(terminal_view_test, rows_one_and_two_fold_where_each_cell_of_one_is_blank_on_the_others_ground) {
    // In colour the high digit of the attribute is the ground and the low digit the letter. So 74h
    // over 71h folds, both being on ground 7, while 74h over 14h does not. A letter in 77h cannot
    // be seen and counts as blank, but one in 7Fh is seen.
    const fold_case cases[] = {
        {"the demonstration's frame", 3, ' ', 0x74, ' ', 0x74, {date, clock_text, title}, true},
        {"the demonstration's frame, monochrome", 7, ' ', 0x74, ' ', 0x74, {date, clock_text, title}, true},
        {"both rows empty", 3, ' ', 0x1F, ' ', 0x1F, {}, true},
        {"text on row 1 only", 3, ' ', 0x74, ' ', 0x74, {date}, true},
        {"text on row 2 only", 3, ' ', 0x74, ' ', 0x74, {title}, true},
        {"the title on the date's cells", 3, ' ', 0x74, ' ', 0x74, {date, {2, 5, "Title", 0x74}}, false},
        {"the same letter in the same cell", 3, ' ', 0x74, ' ', 0x74, {{1, 40, "A", 0x74}, {2, 40, "A", 0x74}}, false},
        {"a collision in the first column", 3, ' ', 0x07, ' ', 0x07, {{1, 1, "A", 0x07}, {2, 1, "B", 0x07}}, false},
        {"a collision in the last column", 3, ' ', 0x07, ' ', 0x07, {{1, 80, "A", 0x07}, {2, 80, "B", 0x07}}, false},
        {"row 2 of NUL cells under row 1's text", 3, ' ', 0x74, 0x00, 0x74, {date}, true},
        {"row 1 of NUL cells over row 2's text", 3, 0x00, 0x74, ' ', 0x74, {title}, true},
        {"row 2 of FFh cells under row 1's text", 3, ' ', 0x74, 0xFF, 0x74, {date}, true},
        {"a blank of another background under row 1's text",
         3,
         ' ',
         0x74,
         ' ',
         0x74,
         {date, {2, 2, "          ", 0x14}},
         false},
        {"both rows blank, in different backgrounds", 3, ' ', 0x1F, ' ', 0x74, {}, false},
        {"blanks of another foreground on the same background", 3, ' ', 0x74, ' ', 0x71, {date, title}, true},
        {"a letter grey on grey under row 1's text", 3, ' ', 0x74, ' ', 0x74, {date, {2, 2, "XXXXXXXXXX", 0x77}}, true},
        {"a bright letter on its own colour shows", 3, ' ', 0x74, ' ', 0x74, {date, {2, 2, "X", 0x7F}}, false},
        {"the blanker's black on black",
         3,
         ' ',
         0x00,
         ' ',
         0x00,
         {{1, 2, "03/07/1990", 0x00}, {2, 2, "Title", 0x00}},
         true},
        {"the blanker's black on black, monochrome",
         7,
         ' ',
         0x00,
         ' ',
         0x00,
         {{1, 2, "03/07/1990", 0x00}, {2, 2, "Title", 0x00}},
         true},
        // Where the adapters differ: attribute 01h is blue on black in colour
        // and an underline, seen under a blank too, in monochrome.
        {"blanks of 01h under row 1's text, colour", 3, ' ', 0x07, ' ', 0x01, {{1, 2, "Date", 0x07}}, true},
        {"blanks of 01h under row 1's text, monochrome", 7, ' ', 0x07, ' ', 0x01, {{1, 2, "Date", 0x07}}, false},
        {"a reverse band on both rows, monochrome",
         7,
         ' ',
         0x70,
         ' ',
         0x70,
         {{1, 2, "Date", 0x70}, {2, 20, "Title", 0x70}},
         true},
        {"plain text on a reverse band, monochrome", 7, ' ', 0x70, ' ', 0x70, {{1, 2, "Date", 0x07}}, false},
        {"invisible letters under row 1's text, monochrome",
         7,
         ' ',
         0x07,
         ' ',
         0x07,
         {date, {2, 2, "XXXX", 0x00}},
         true},
    };
    for (const fold_case &c : cases) {
        test_page p(c.ch1, c.attr1, c.ch2, c.attr2, c.texts);
        EXPECT_EQ(rows_fold(p.cells, c.mode), c.folds) << c.what;
    }
}

TEST(terminal_view_test, the_folded_page_shows_row_ones_text_over_row_two_and_the_rest_one_row_up) {
    // Row 2 cleared with NUL cells of another foreground: where row 1 is
    // blank the folded line shows row 2's cell, character and attribute.
    test_page p(' ', 0x74, 0x00, 0x71, {date, clock_text, title});
    // The columns compared below assume a page that folds, so the test stops here if this one does
    // not.
    ASSERT_TRUE(rows_fold(p.cells, 3));
    // The view is given as its first page row, 0-based, and whether rows 1 and 2 are folded.
    const uint8_t *f = view_page({0, true}, p.cells, 3);
    for (int c = 1; c <= screen_cols; ++c) {
        // These are the columns of the date and the clock. Elsewhere row 1 is a space in 74h and
        // row 2 a NUL or a title letter, so taking a blank from the wrong row shows up in the
        // comparison.
        bool from_one = (c >= 2 && c <= 11) || (c >= 71 && c <= 78);
        const uint8_t *want = from_one ? p.at(1, c) : p.at(2, c);
        EXPECT_EQ(f[(c - 1) * cell_bytes], want[0]) << "column " << c;
        EXPECT_EQ(f[(c - 1) * cell_bytes + 1], want[1]) << "column " << c;
    }
    // NUL cells become spaces here so that the line can be compared with ordinary text.
    std::string line;
    for (int c = 0; c < screen_cols; ++c)
        line += f[c * cell_bytes] ? char(f[c * cell_bytes]) : ' ';
    // The pieces add up to the full width: 1 + 10 + 8 + 40 + 11 + 8 + 2 = 80 columns.
    EXPECT_EQ(line, " 03/07/1990" + std::string(8, ' ') + "QOX1 Demonstration Software -- Main Menu" +
                        std::string(11, ' ') + "02:05:09  ");
    // Page row r is line r - 1 of the folded page and so starts at (r - 2) * row_bytes: row 3 at
    // one row's length, row 25 at 23.
    for (int r = 3; r <= screen_rows; ++r)
        EXPECT_EQ(std::memcmp(f + (r - 2) * row_bytes, p.at(r, 1), row_bytes), 0) << "row " << r;

    // Unfolded, the page is drawn as it is.
    EXPECT_EQ(view_page({1, false}, p.cells, 3), p.cells);
}

// The cases fix an order of preference. A terminal of 25 rows shows the page unfolded from its
// top; on 24 rows a permitted fold that fits comes next, wherever the cursor is; failing that, the
// cursor decides between top and bottom.
TEST(terminal_view_test, the_view_folds_on_twenty_four_rows_when_allowed_and_the_rows_fit) {
    test_page fits(' ', 0x74, ' ', 0x74, {date, clock_text, title});
    // Title on row 2 takes columns 2 to 6, under the first letters of the date, so this page
    // cannot fold.
    test_page collides(' ', 0x74, ' ', 0x74, {date, {2, 2, "Title", 0x74}});
    const page_view top{0, false}, bottom{1, false}, folded{0, true};
    struct {
        const char *what;
        // The view in use before the choice. It matters when the cursor is off the page: bottom
        // stays bottom, and a fold that no longer fits falls back to top.
        page_view shown;
        const test_page &page;
        int rows;
        bool may_fold;
        // A 0-based page row: 24 is row 25, the one a 24-row terminal loses when the view starts
        // at the top, and 40 lies off the page.
        int cursor;
        page_view want;
    } cases[] = {
        {"fits", top, fits, 24, true, 11, folded},
        {"fits, the cursor on row 25", top, fits, 24, true, 24, folded},
        {"fits, from the bottom", bottom, fits, 24, true, 11, folded},
        {"fits, not allowed", top, fits, 24, false, 11, top},
        {"fits, not allowed, the cursor on row 25", top, fits, 24, false, 24, bottom},
        {"collides", top, collides, 24, true, 11, top},
        {"collides, the cursor on row 25", folded, collides, 24, true, 24, bottom},
        {"collides, back from a fold, the cursor off the page", folded, collides, 24, true, 40, top},
        {"collides, the cursor off the page keeps the bottom", bottom, collides, 24, true, 40, bottom},
        {"25 rows show it all", folded, fits, 25, true, 24, top},
        {"25 rows show it all, not allowed", bottom, fits, 25, false, 24, top},
    };
    for (const auto &c : cases) {
        page_view v = view_choose(c.shown, c.page.cells, 3, c.cursor, c.rows, c.may_fold);
        EXPECT_EQ(v.top, c.want.top) << c.what;
        EXPECT_EQ(v.folded, c.want.folded) << c.what;
    }
}

// Page rows and terminal rows are both 0-based here, and -1 means the row is not on the terminal.
// Unfolded, the answer is the row less the view's top, so row 24 seen from the bottom view is 23.
// Folded, rows after the first move up by one and row 0 stays at 0.
TEST(terminal_view_test, the_cursor_row_on_the_terminal) {
    const page_view top{0, false}, bottom{1, false}, folded{0, true};
    struct {
        page_view view;
        int rows, row, want;
    } cases[] = {
        {folded, 24, 0, 0},   {folded, 24, 1, 0},  // rows 1 and 2 share the first line
        {folded, 24, 2, 1},   {folded, 24, 23, 22}, {folded, 24, 24, 23}, {folded, 24, 25, -1}, {folded, 24, -1, -1},
        {top, 24, 0, 0},      {top, 24, 23, 23},    {top, 24, 24, -1},    {bottom, 24, 0, -1},  {bottom, 24, 1, 0},
        {bottom, 24, 24, 23}, {top, 25, 24, 24},    {top, 25, 25, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(view_row(c.view, c.row, c.rows), c.want)
            << "top " << c.view.top << (c.view.folded ? " folded" : "") << ", " << c.rows << " rows, row " << c.row;
}

TEST(terminal_view_test, qox1_fold_zero_alone_keeps_the_view_unfolded) {
    // The setting is matched as exact text, not read as a number: "00" and " 0" still allow
    // folding, as do an empty and an unset one.
    struct {
        const char *setting;
        bool allowed;
    } cases[] = {{nullptr, true}, {"", true}, {"1", true}, {"auto", true}, {"0", false}, {"00", true}, {" 0", true}};
    // A null setting is printed as (unset), because streaming a null character pointer is
    // undefined.
    for (const auto &c : cases)
        EXPECT_EQ(fold_allowed(c.setting), c.allowed) << (c.setting ? c.setting : "(unset)");
}

TEST(terminal_view_test, every_golden_screen_of_the_demonstration_folds) {
    int seen = 0;
    for (const auto &entry : std::filesystem::directory_iterator(QOX1_GOLDEN_DIR)) {
        if (entry.path().extension() != ".screen") continue;
        screen_image s;
        std::string error;
        ASSERT_TRUE(screen_load(entry.path().c_str(), s, error)) << error;
        // The mode comes from the saved image, since whether two cells fold can depend on the
        // adapter. A screen that does not fold is reported by path and the loop goes on to the
        // next.
        EXPECT_TRUE(rows_fold(s.cells, s.mode)) << entry.path();
        ++seen;
    }
    // Without a minimum, a directory holding no .screen entries would let the test pass having
    // compared nothing.
    EXPECT_GE(seen, 7);
}

// The demonstration on the script host, through its menu, both data screens
// with their questions, help, line jump and action bar, and the way out:
// rows 1 and 2 fold at every stop, on both adapters, with the clock running.
struct demo_view_test : demo_test {
    // The folded line as text, NUL cells as blanks.
    static std::string folded_line() {
        // The folded view is asked for outright, without consulting rows_fold; check makes that
        // test separately.
        const uint8_t *f = view_page({0, true}, pc_screen(), pc_mode());
        std::string line;
        for (int c = 0; c < screen_cols; ++c)
            line += f[c * cell_bytes] ? char(f[c * cell_bytes]) : ' ';
        return line;
    }
    // A second on (the clock shows), then rows 1 and 2 fold, and the screen
    // shows `shows`: the walk is where it means to be.
    static void check(const std::string &what, const char *shows) {
        // The PC timer ticks about 18.2 times a second, so 19 ticks are just over one second.
        script_ticks(19);
        EXPECT_NE(script_screen().find(shows), std::string::npos) << what << ": no \"" << shows << "\" on\n"
                                                                  << script_screen();
        EXPECT_TRUE(rows_fold(pc_screen(), pc_mode()))
            << what << " (mode " << pc_mode() << ")\n|" << script_row(1) << "|\n|" << script_row(2) << "|";
    }
    static void send(const char *text, const char *shows) {
        script_send(text);
        check(std::string("after \"") + text + "\"", shows);
    }
    static void press(uint16_t key, const char *name, const char *shows) {
        script_press(key);
        check(std::string("after ") + name, shows);
    }
    // The date, the title and the clock on the folded line.
    static void expect_folded_line(const char *title_text) {
        std::string line = folded_line();
        EXPECT_EQ(line.substr(1, 10), "03/07/1990") << line;
        EXPECT_NE(line.find(title_text), std::string::npos) << line;
        // The seconds are left out because every check moves the clock on. Twenty checks, 380
        // ticks or about 21 seconds, come before the last call in each mode; stops added ahead of
        // it could carry the clock into another minute.
        EXPECT_EQ(line.substr(70, 6), "02:05:") << line;
    }
};

TEST_F(demo_view_test, rows_one_and_two_fold_on_every_screen_of_the_demonstration) {
    for (int mode : {3, 7}) {
        SCOPED_TRACE(mode == 3 ? "colour" : "monochrome");
        power_on({.mode = mode});
        // Starts at a value other than 0, so that a run that never returned is not taken for a
        // good exit.
        int status = -1;
        // The program runs through this function, which writes to status by reference; both must
        // outlive the run.
        std::function<void()> run = [&] { status = app_main(); };
        script_start(run);
        check("the main menu", "Execute the character demonstration program...");
        expect_folded_line("QOX1 Demonstration Software -- Main Menu");
        press(KEY_DOWN, "Down", "Execute the numeric demonstration program...");
        press(KEY_DOWN, "Down", "Terminate the QOX1 demonstration and return to DOS...");
        press(KEY_UP, "Up", "Execute the numeric demonstration program...");
        press(KEY_UP, "Up", "Execute the character demonstration program...");

        send("C", "Please enter the first name.");
        expect_folded_line("QOX1 Character Entry Demonstration");
        send("ada", "ADA");
        press(KEY_ENTER, "Enter", "First name correct ? (Y/N)");
        send("y", "Please enter the last name.");
        press(KEY_F1, "F1", "no help available, press any key...");
        send("x", "F1 Help | F2 Jump");
        press(KEY_F2, "F2", "Enter line # to edit >");
        send("4", "Enter line # to edit >");
        press(KEY_ENTER, "Enter", "Please enter the city name.");
        send("paris", "PARIS");
        press(KEY_ENTER, "Enter", "City correct ? (Y/N)");
        send("y", "F1 Help | F2 Jump");
        press(KEY_ESC, "Esc", "Go back and edit the above screen...");
        send("Q", "Execute the character demonstration program...");

        send("N", "QOX1 Numeric Entry Demonstration");
        expect_folded_line("QOX1 Numeric Entry Demonstration");
        send("sirius", "SIRIUS");
        press(KEY_ENTER, "Enter", "correct ? (Y/N)");
        send("y", "F1 Help | F2 Jump");
        send("2", "2");
        press(KEY_ENTER, "Enter", "correct ? (Y/N)");
        send("y", "F1 Help | F2 Jump");
        press(KEY_F2, "F2", "Enter line # to edit >");
        send("0", "Enter line # to edit >");
        press(KEY_ENTER, "Enter: line 0", "F1 Help | F2 Jump");
        press(KEY_ESC, "Esc", "Go back and edit the above screen...");
        send("Q", "Execute the character demonstration program...");

        // The blanker's dark screen, after its delay with no key.
        script_ticks(6100);
        // Proves that the screen really went dark; otherwise the fold below would be tested on the
        // ordinary menu.
        EXPECT_EQ(script_attr(1, 2), 0x00) << "not blanked";
        EXPECT_TRUE(rows_fold(pc_screen(), pc_mode())) << "the blanked screen";

        // Sent directly, not through send, whose check would advance the clock and look for a text
        // after the program has ended.
        script_send("E");
        // status means something only once app_main has returned, so the test stops here if it has
        // not.
        ASSERT_TRUE(script_done());
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(rows_fold(pc_screen(), pc_mode())) << "the screen left at exit";
    }
}

}  // namespace
