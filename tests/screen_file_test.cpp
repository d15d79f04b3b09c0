// SPDX-License-Identifier: MIT
// Screen files: a whole page written and read back exactly, the reader's
// errors by line, differences between two screens, and golden comparisons.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <qox1/golden.h>

#include "fixture.h"

namespace {

// Every character code and every attribute somewhere on the page, a NUL
// run, the cursor off the page and hidden.
screen_image every_byte(int mode) {
    screen_image s;
    s.mode = mode;
    for (int k = 0; k < 2000; ++k) {
        s.cells[k * 2] = uint8_t(k);
        // The factor 7 is odd, so 256 cells in a row get 256 different attributes. A code and its
        // attribute stay paired: k = 65 gives 'A' with 455 - 256 = C7h, and so does k = 321.
        s.cells[k * 2 + 1] = uint8_t(k * 7);
    }
    // Cells 400 to 479 would have held codes 90h to DFh; cells 144 to 223 still hold those, so
    // blanking this row takes no code off the page.
    for (int k = 400; k < 480; ++k)  // row 6 all NUL
        s.cells[k * 2] = 0;
    // Both are stored from 0 and written from 1, so column 255 becomes 256 in the file, the
    // largest value the reader's 1-256 range admits.
    s.cursor_row = 31, s.cursor_col = 255;
    s.shape_start = 0x20, s.shape_end = 13;
    return s;
}

TEST(screen_file, round_trips_every_byte_of_the_page_and_the_cursor) {
    for (int mode : {3, 7}) {
        screen_image s = every_byte(mode), back;
        std::string error;
        std::string text = screen_format(s);
        ASSERT_TRUE(screen_parse(text, back, error)) << error;
        EXPECT_TRUE(back == s) << "mode " << mode;
        // Formatting the parsed screen must give the same text again, so a golden file rewritten
        // from an unchanged screen does not change.
        EXPECT_EQ(screen_format(back), text);
    }
}

TEST(screen_file, reads_as_the_screen_shows) {
    screen_image s;
    for (int k = 0; k < 2000; ++k)
        s.cells[k * 2] = ' ', s.cells[k * 2 + 1] = 0x1F;
    const char box[] = "\xC9\xCD\xBB";  // a double-line top edge
    // Row index 2 and column index 9 are row 3, column 10 in the file. The nine blanks, three box
    // characters and 68 blanks expected below make up the 80 columns.
    for (int c = 0; c < 3; ++c)
        s.cells[(2 * 80 + 9 + c) * 2] = uint8_t(box[c]);
    for (int c = 20; c < 30; ++c)
        s.cells[(2 * 80 + c) * 2 + 1] = 0x71;
    // The last cell of the page. A NUL looks like a blank in the text rows, so the "nul" section
    // has to list it, here as "25 80".
    s.cells[(24 * 80 + 79) * 2] = 0;
    s.cursor_row = 2, s.cursor_col = 10;
    std::string text = screen_format(s);
    EXPECT_NE(text.find("\n|         ╔═╗" + std::string(68, ' ') + "|\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n 3 1-20 1F 21-30 71 31-80 1F\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nnul\n25 80\nend\n"), std::string::npos) << text;
    // The header's four lines take 14 + 7 + 12 + 10 characters and "text" four more, 47 in all.
    // Mode 3 and shape 6 7 are not set in this test: they are what a fresh screen_image holds.
    EXPECT_EQ(text.substr(0, 47), "qox1 screen 1\nmode 3\ncursor 3 11\nshape 6 7\ntext");
}

// A valid file with line n (1-based) replaced; "" removes the line, and
// cutting at n keeps lines 1 to n-1 only.
std::string with_line(std::string text, int n, const std::string &line) {
    // Finds the start of line n by stepping past n - 1 newlines. The text must have that many: a
    // failed find gives npos, and adding 1 wraps to 0, back to the top.
    size_t at = 0;
    for (int k = 1; k < n; ++k)
        at = text.find('\n', at) + 1;
    size_t end = text.find('\n', at);
    if (line.empty()) return text.erase(at, end + 1 - at);
    return text.replace(at, end - at, line);
}
// The result ends with the newline of line n - 1, so the reader runs out of text at line n. Cut at
// 12, it lacks text row 12 - 5 = 7; cut at 50, the attributes of row 50 - 31 = 19.
std::string cut_at(const std::string &text, int n) {
    size_t at = 0;
    for (int k = 1; k < n; ++k)
        at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

TEST(screen_file, bad_files_name_the_line_at_fault) {
    screen_image s;
    for (int k = 0; k < 2000; ++k)
        s.cells[k * 2] = 'x', s.cells[k * 2 + 1] = 0x07;
    s.cells[0] = 0;
    const std::string good = screen_format(s);
    // Lines: 1 version, 2 mode, 3 cursor, 4 shape, 5 "text", 6-30 rows,
    // 31 "attributes", 32-56 their rows, 57 "nul", 58 row 1, 59 "end".
    const std::string row = std::string("|") + std::string(80, 'x') + "|";
    // Each case pairs a damaged text with the line the error must name and a part of its message.
    // row is 82 characters long: substr(0, 80) keeps the bar and 79 x's, while substr(2) drops the
    // bar and the first x, so a replacement after a new bar begins at byte 2 of the line. One CR
    // before the newline belongs to the line end, so it takes two after the closing bar to make
    // the row too long.
    struct bad {
        std::string text;
        int line;
        const char *says;
    } cases[] = {
        {"", 1, "ends before the first line"},
        {with_line(good, 1, "QOX1 screen 1"), 1, "not a screen file"},
        {with_line(good, 1, "qox1 screen 2"), 1, "version"},
        {with_line(good, 2, "mode 4"), 2, "mode 3"},
        {with_line(good, 3, "cursor 3"), 3, "cursor ROW COLUMN"},
        {with_line(good, 3, "cursor 0 1"), 3, "1-256"},
        {with_line(good, 4, "shape 6 256"), 4, "0-255"},
        {with_line(good, 5, "txt"), 5, "\"text\""},
        {cut_at(good, 12), 12, "text row 7 (truncated?)"},
        {with_line(good, 8, row.substr(0, 80) + "|"), 8, "79 characters"},
        {with_line(good, 8, row.substr(0, 80)), 8, "79 characters, not 80 (truncated?)"},
        {with_line(good, 8, row + "x"), 8, "more than 80"},
        {with_line(good, 8, std::string(80, 'x') + "||"), 8, "begin with '|'"},
        {with_line(good, 9, "|€" + row.substr(2)), 9, "U+20AC is not a character of the PC"},
        {with_line(good, 9, "|\xFF" + row.substr(2)), 9, "not UTF-8 at byte 2"},
        {with_line(good, 9, "|\U0001F600" + row.substr(2)), 9, "U+1F600 is not a character of the PC"},
        {with_line(good, 9, "|\xC0\xB8" + row.substr(2)), 9, "not UTF-8 at byte 2"},      // 'x' in two bytes
        {with_line(good, 9, "|\xE0\x81\xB8" + row.substr(2)), 9, "not UTF-8 at byte 2"},  // and in three
        {with_line(good, 9, "|x\r" + row.substr(3)), 9, "U+000D is not a character of the PC"},
        {with_line(good, 9, row + "\r\r"), 9, "more than 80"},
        {with_line(good, 30, ""), 30, "does not begin with '|'"},
        {with_line(good, 33, " 2 1-40 07 42-80 07"), 33, "column 41 has no attribute"},
        {with_line(good, 33, " 2 1-79 07"), 33, "columns 80-80 have no attribute"},
        {with_line(good, 33, " 2 1-80 7"), 33, "two hex digits"},
        {with_line(good, 33, " 2 1-80 0g"), 33, "two hex digits"},
        {with_line(good, 33, " 2 1-81 07"), 33, "columns 1-81"},
        {with_line(good, 33, " 3 1-80 07"), 33, "expected row 2, found 3"},
        {cut_at(good, 50), 50, "the attributes of row 19"},
        {with_line(good, 58, " 1 1-2"), 58, "row 1, column 2 is listed as nul but its text is not a blank"},
        {with_line(good, 58, "26 1"), 58, "not on the screen"},
        {with_line(good, 58, " 1"), 58, "expected columns"},
        {cut_at(good, 59), 59, "ends before \"end\""},
        {good + "more\n", 60, "nothing may follow"},
    };
    for (const bad &b : cases) {
        screen_image out;
        std::string error;
        EXPECT_FALSE(screen_parse(b.text, out, error, "t.screen")) << b.says;
        std::string where = "t.screen:" + std::to_string(b.line) + ": ";
        EXPECT_EQ(error.substr(0, where.size()), where) << error;
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
    screen_image out;
    std::string error;
    EXPECT_TRUE(screen_parse(good, out, error)) << error;  // the cases edit a file that is good
}

// A file saved on Windows, or by an editor that marks its files as UTF-8,
// reads as the same screen.
TEST(screen_file, crlf_line_ends_and_a_byte_order_mark_read_as_the_plain_file) {
    const screen_image s = every_byte(3);
    const std::string plain = screen_format(s);
    std::string crlf;
    for (char c : plain)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string bom = "\xEF\xBB\xBF";
    // The last text has an empty line after "end", which is accepted, whereas the text "more" in
    // that place is refused in the test above.
    for (const std::string &text : {bom + plain, crlf, bom + crlf, crlf + "\r\n"}) {
        screen_image back;
        std::string error;
        ASSERT_TRUE(screen_parse(text, back, error, "t")) << error;
        EXPECT_TRUE(back == s);
    }
    // Lines still count from the first, and a mark anywhere else is text.
    std::string error;
    screen_image back;
    EXPECT_FALSE(screen_parse(bom + with_line(crlf, 2, "mode 4"), back, error, "t"));
    EXPECT_EQ(error.substr(0, 4), "t:2:") << error;
    EXPECT_FALSE(screen_parse(bom + bom + plain, back, error, "t"));
    EXPECT_EQ(error.substr(0, 4), "t:1:") << error;
}

TEST(screen_file, damaged_files_are_refused_with_a_line_or_read_back_consistently) {
    const std::string good = screen_format(every_byte(3));
    uint32_t seed = 12345;
    // A small generator with a fixed seed, so a failure comes back on the next run. The shift
    // drops the low bits, which repeat after short periods in a generator modulo a power of two.
    // The result is 0 to n - 1, and n must not be 0.
    auto rnd = [&](size_t n) {
        seed = seed * 1103515245 + 12345;
        return size_t(seed >> 8) % n;
    };
    for (int k = 0; k < 3000; ++k) {
        std::string t = good;
        switch (k % 3) {
        case 0: t.resize(rnd(t.size())); break;                        // cut anywhere
        case 1: t[rnd(t.size())] = char(rnd(256)); break;              // one byte changed
        // The literal has six characters, and index 6 is its terminating NUL, so a zero byte is
        // among those inserted.
        case 2: t.insert(rnd(t.size()), 1, " \n|-0F"[rnd(7)]); break;  // one byte more
        }
        screen_image out;
        std::string error;
        // Some damage leaves a valid file, such as one letter changed into another. That file need
        // not give the first screen back, but what was read must survive being written and read
        // again.
        if (screen_parse(t, out, error, "t")) {
            std::string again;
            screen_image back;
            EXPECT_TRUE(screen_parse(screen_format(out), back, again) && back == out) << again;
        } else {
            EXPECT_EQ(error.substr(0, 2), "t:") << error;
            EXPECT_GE(std::atoi(error.c_str() + 2), 1) << error;
        }
    }
}

TEST(screen_file, differences_show_rows_cells_and_cursor_with_both_values) {
    screen_image want;
    for (int k = 0; k < 2000; ++k)
        want.cells[k * 2] = ' ', want.cells[k * 2 + 1] = 0x1F;
    // Equal screens give an empty string, with no heading or other text.
    EXPECT_EQ(screen_diff(want, want), "");

    screen_image got = want;
    // This cell differs in its character here and in its attribute just below, so column 12 has to
    // appear in both the text and the attribute part of the report.
    got.cells[(7 * 80 + 11) * 2] = 'X';  // row 8, column 12
    for (int c = 9; c < 12; ++c)
        got.cells[(7 * 80 + c) * 2 + 1] = 0x71;  // row 8, 10-12
    got.cells[(7 * 80 + 20) * 2 + 1] = 0x9F;
    // A text line would look the same on both sides, so this difference is expected as character
    // codes, 20 against 00.
    got.cells[(9 * 80) * 2] = 0;  // shows the same as a blank
    got.cursor_row = 4;
    got.shape_start = 0;
    got.mode = 7;
    std::string blank = std::string(80, ' ');
    std::string x = std::string(11, ' ') + "X" + std::string(68, ' ');
    // The mode comes first, then the differing rows from the top, then the cursor and its shape.
    // Neighbouring cells with the same pair of attributes share one range, 10-12, while column 21
    // stands alone. The caret is under column 12: twelve characters of label and bar, then eleven
    // columns.
    EXPECT_EQ(screen_diff(want, got),
              "mode: expected 3, actual 7\n"
              "row 8 text:\n"
              "  expected |" +
                  blank +
                  "|\n"
                  "  actual   |" +
                  x +
                  "|\n"
                  "                       ^\n"
                  "row 8 attributes: columns 10-12 expected 1F actual 71; column 21 expected 1F actual 9F\n"
                  "row 10 characters: column 1 expected 20 actual 00\n"
                  "cursor: expected row 1 column 1, actual row 5 column 1\n"
                  "cursor shape: expected 6 7, actual 0 7\n");
}

// What is not a file of the kind screen files are is refused at once, and
// saying so: nothing waits on a FIFO or reads a device without end.
TEST(screen_file, only_a_regular_file_of_a_screen_files_size_is_loaded) {
    // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/qox1-screen-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::filesystem::path dir = name;
    const std::string good = screen_format(every_byte(7));
    // The 70000 newlines alone exceed the limit of 65536 bytes, whatever the length of the screen
    // before them.
    std::ofstream(dir / "long.screen") << good << std::string(70000, '\n');
    std::ofstream(dir / "good.screen") << good;
    std::filesystem::create_directory(dir / "folder.screen");
    const std::string fifo = (dir / "fifo.screen").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A writer with a whole screen file for whoever opens the FIFO to read.
    pid_t writer = fork();
    // The child's open blocks until someone opens the FIFO for reading. A loader that did so would
    // get a complete, valid screen, so the refusal has to come from the kind of file. _exit leaves
    // without running the exit handlers and stdio buffers copied from the test process.
    if (writer == 0) {
        int fd = open(fifo.c_str(), O_WRONLY);
        _exit(fd >= 0 && write(fd, good.data(), good.size()) == ssize_t(good.size()) ? 0 : 1);
    }
    struct {
        std::string path;
        const char *says;
    } cases[] = {
        {(dir / "folder.screen").string(), "is a directory, not a screen file"},
        {fifo, "is not a regular file (a FIFO, a device or a socket), not a screen file"},
        {"/dev/null", "is not a regular file (a FIFO, a device or a socket), not a screen file"},
        {(dir / "long.screen").string(), "is larger than any screen file (over 65536 bytes)"},
        {(dir / "missing.screen").string(), "cannot be read (No such file or directory)"},
    };
    for (const auto &c : cases) {
        screen_image out;
        std::string error;
        EXPECT_FALSE(screen_load(c.path.c_str(), out, error)) << c.path;
        // The whole message is compared: it has no line number, as these files are turned away
        // before any line is parsed.
        EXPECT_EQ(error, c.path + ": " + c.says);
    }
    // The writer may still be blocked in open, since a refusal need not open the FIFO; without the
    // kill, waitpid could wait forever.
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    screen_image out;
    std::string error;
    EXPECT_TRUE(screen_load((dir / "good.screen").c_str(), out, error)) << error;
    EXPECT_TRUE(out == every_byte(7));
    // Saving over a FIFO or a device is refused the same way.
    EXPECT_FALSE(screen_save("/dev/null", out, error));
    EXPECT_EQ(error, "/dev/null: cannot be written (not a regular file)");
    std::filesystem::remove_all(dir);
}

// Gives each test a directory of its own, an environment without the two variables that steer
// golden comparisons, and a screen showing "hello". machine_test::SetUp comes first because
// script_start needs the machine it prepares.
struct golden_test : machine_test {
    std::filesystem::path dir;
    std::string was_ci;  // CI as the test run had it
    void SetUp() override {
        machine_test::SetUp();
        char name[] = "/tmp/qox1-golden-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        unsetenv("QOX1_UPDATE_GOLDEN");
        // Copied into a string, because the pointer from getenv need not stay valid once the
        // environment is changed, as the next line does.
        if (const char *ci = std::getenv("CI")) was_ci = ci;
        unsetenv("CI");
        script_start([] { scr_puts("hello"); });
    }
    void TearDown() override {
        // Tests may end with the variable set, as the one for broken files does, or stop early at
        // a failed ASSERT; it must not reach the next test.
        unsetenv("QOX1_UPDATE_GOLDEN");
        if (!was_ci.empty()) setenv("CI", was_ci.c_str(), 1);
        std::filesystem::remove_all(dir);
    }
};

TEST_F(golden_test, missing_file_fails_until_written_with_the_update_variable) {
    std::string file = (dir / "hello.screen").string(), report;
    EXPECT_FALSE(script_golden(file.c_str(), &report));
    EXPECT_NE(report.find(file + ": cannot be read"), std::string::npos) << report;
    EXPECT_NE(report.find("QOX1_UPDATE_GOLDEN=1"), std::string::npos) << report;

    setenv("QOX1_UPDATE_GOLDEN", "1", 1);
    EXPECT_TRUE(script_golden(file.c_str(), &report)) << report;
    unsetenv("QOX1_UPDATE_GOLDEN");
    EXPECT_TRUE(script_golden(file.c_str(), &report)) << report;
    // The same string held the failure's text earlier, so a pass must leave it empty and not
    // merely add nothing.
    EXPECT_EQ(report, "");

    script_start([] {
        // The cursor was left in column 6, after "hello". Going back makes "help!" cover the old
        // word, and as both have five letters the cursor ends where the file has it.
        scr_goto(1, 1);
        scr_puts("help!");
    });
    EXPECT_FALSE(script_golden(file.c_str(), &report));
    EXPECT_EQ(report.substr(0, report.find('\n')), "golden screen " + file + " differs from the screen:");
    EXPECT_NE(report.find("row 1 text:\n  expected |hello"), std::string::npos) << report;
    EXPECT_NE(report.find("  actual   |help!"), std::string::npos) << report;
    EXPECT_EQ(report.find("cursor"), std::string::npos) << report;  // both end in column 6

    setenv("QOX1_UPDATE_GOLDEN", "1", 1);  // an intended change
    EXPECT_TRUE(script_golden(file.c_str(), &report)) << report;
    unsetenv("QOX1_UPDATE_GOLDEN");
    EXPECT_TRUE(script_golden(file.c_str(), &report)) << report;
}

TEST_F(golden_test, an_update_is_refused_under_ci_and_the_file_stays_as_it_was) {
    std::string file = (dir / "hello.screen").string(), report;
    std::string missing = (dir / "missing.screen").string();
    // Writes the golden file directly, without the update variable, so that the refusal below is
    // tested against a file that already exists.
    std::ofstream(file) << screen_format(script_capture());
    // Continues after "hello", so the screen now differs from the file and an update that went
    // through would change it.
    script_start([] { scr_puts(" world"); });
    setenv("QOX1_UPDATE_GOLDEN", "1", 1);
    setenv("CI", "true", 1);
    for (const std::string &path : {file, missing}) {
        EXPECT_FALSE(script_golden(path.c_str(), &report)) << path;
        EXPECT_NE(report.find(path + ": not written: QOX1_UPDATE_GOLDEN=1 is refused where CI=true"), std::string::npos)
            << report;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    unsetenv("QOX1_UPDATE_GOLDEN");
    // CI is still set: comparing works there, and the difference in row 1 shows that the file was
    // not overwritten with "hello world".
    EXPECT_FALSE(script_golden(file.c_str(), &report));  // the old screen is still the golden one
    EXPECT_NE(report.find("row 1 text:"), std::string::npos) << report;
    unsetenv("CI");
}

TEST_F(golden_test, a_broken_file_fails_with_its_name_and_line_even_when_updating_is_off) {
    std::string file = (dir / "broken.screen").string(), report;
    std::string text = screen_format(script_capture());
    std::ofstream(file) << text.substr(0, text.find("attributes") + 20);  // cut in row 1's attributes
    EXPECT_FALSE(script_golden(file.c_str(), &report));
    // Cuts the report at the first ": " after its first colon, the one between file name and line
    // number, which leaves "golden screen", the path and ":32".
    EXPECT_EQ(report.substr(0, report.find(": ", report.find(':') + 1)), "golden screen " + file + ":32") << report;

    // The directories in this path do not exist, so the write itself fails. SetUp has removed CI,
    // so the failure cannot be the refusal tested above.
    std::string unwritable = (dir / "no" / "such" / "dir.screen").string();
    setenv("QOX1_UPDATE_GOLDEN", "1", 1);
    EXPECT_FALSE(script_golden(unwritable.c_str(), &report));
    EXPECT_NE(report.find(unwritable + ": cannot be written"), std::string::npos) << report;
}

}  // namespace
