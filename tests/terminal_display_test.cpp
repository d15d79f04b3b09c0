// SPDX-License-Identifier: MIT
// How the terminal host shows PC cells: attributes and the character set.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "host/cell_style.h"
#include "host/cp437.h"
#include "host/terminal/view.h"

using namespace qox1::detail;

namespace {

struct mono_case {
    uint8_t attr;
    bool bold, blink, reverse, underline, invisible;
};

TEST(terminal_display_test, monochrome_attributes) {
    const mono_case cases[] = {
        // attr  bold   blink  rev    under  invisible
        {0x07, false, false, false, false, false},  // normal
        {0x0F, true, false, false, false, false},   // bright
        {0x70, false, false, true, false, false},   // reverse
        {0x78, true, false, true, false, false},    // reverse, bright
        {0x01, false, false, false, true, false},   // underline
        {0x09, true, false, false, true, false},    // underline, bright
        {0x87, false, true, false, false, false},   // blinking
        {0xF0, false, true, true, false, false},    // blinking reverse
        {0x00, false, false, false, false, true},   // invisible
        {0x08, false, false, false, false, true},  {0x80, false, false, false, false, true},
        {0x88, false, false, false, false, true},
    };
    for (const mono_case &c : cases) {
        cell_style s = style_of(c.attr, 7, 0);
        SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int(c.attr));
        EXPECT_EQ(s.bold, c.bold);
        EXPECT_EQ(s.blink, c.blink);
        EXPECT_EQ(s.reverse, c.reverse);
        EXPECT_EQ(s.underline, c.underline);
        EXPECT_EQ(s.invisible, c.invisible);
        EXPECT_EQ(s.fg, -1) << "no colour on the monochrome adapter";
        EXPECT_EQ(s.bg, -1);
    }
}

TEST(terminal_display_test, colours_in_pc_order) {
    // PC colour -> terminal colour: blue and red change places, and so do
    // cyan and brown (yellow).
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int pc = 0; pc < 8; ++pc) {
        EXPECT_EQ(style_of(uint8_t(pc), 3, 16).fg, ansi[pc]) << pc;
        EXPECT_EQ(style_of(uint8_t(pc << 4), 3, 16).bg, ansi[pc]) << pc;
        EXPECT_EQ(style_of(uint8_t(pc | 8), 3, 16).fg, ansi[pc] + 8) << "bright " << pc;
    }
    cell_style title = style_of(0x74, 3, 16);  // red on light grey
    EXPECT_EQ(title.fg, 1);
    EXPECT_EQ(title.bg, 7);
    EXPECT_FALSE(title.bold || title.blink || title.reverse || title.underline || title.invisible);

    // Eight colours: bright is bold.
    cell_style body = style_of(0x1F, 3, 8);  // white on blue
    EXPECT_EQ(body.fg, 7);
    EXPECT_EQ(body.bg, 4);
    EXPECT_TRUE(body.bold);
    EXPECT_FALSE(style_of(0x1F, 3, 16).bold);

    cell_style blinking = style_of(0x9E, 3, 16);  // blinking yellow on blue
    EXPECT_TRUE(blinking.blink);
    EXPECT_EQ(blinking.fg, 11);
    EXPECT_EQ(blinking.bg, 4);
}

TEST(terminal_display_test, code_page_matches_the_systems_converter) {
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    if (cd == iconv_t(-1)) GTEST_SKIP() << "no CP437 converter on this system";
    for (int c = 0x20; c < 0x100; ++c) {
        if (c == 0x7F) continue;  // a control character to the converter, a house to the PC
        char in = char(c);
        char32_t out = 0;
        char *ip = &in, *op = reinterpret_cast<char *>(&out);
        size_t il = 1, ol = sizeof out;
        ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), size_t(-1)) << c;
        EXPECT_EQ(cp437_unicode[c], out) << std::hex << c;
    }
    iconv_close(cd);
}

TEST(terminal_display_test, typed_characters_map_back_to_the_upper_half_only) {
    for (int c = 0x80; c < 0x100; ++c)
        EXPECT_EQ(cp437_from_unicode(cp437_unicode[c]), c) << c;
    EXPECT_EQ(cp437_from_unicode(U'A'), 0) << "ASCII is typed as itself";
    EXPECT_EQ(cp437_from_unicode(cp437_unicode[1]), 0) << "a glyph of a control code";
    EXPECT_EQ(cp437_from_unicode(U'\u20AC'), 0) << "the euro sign is not on the PC";
}

TEST(terminal_display_test, stand_ins_are_drawable) {
    const std::string vt100_letters = "`afgjklmnopqrstuvwxyz{|}~+,-.0";
    for (int c = 0; c < 256; ++c) {
        char a = cp437_ascii(uint8_t(c));
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << c;
        if (char l = cp437_acs_letter(uint8_t(c))) {
            EXPECT_NE(vt100_letters.find(l), std::string::npos) << c;
        }
    }
    // Box-drawing pieces keep their shape where only ASCII and VT100 line
    // drawing exist.
    EXPECT_EQ(cp437_acs_letter(0xC9), 'l');  // double top-left corner
    EXPECT_EQ(cp437_acs_letter(0xBA), 'x');  // double vertical
    EXPECT_EQ(cp437_acs_letter(0xCD), 'q');  // double horizontal
    EXPECT_EQ(cp437_acs_letter(0xD9), 'j');  // bottom-right corner
    EXPECT_EQ(cp437_acs_letter(0xC5), 'n');  // cross
    EXPECT_EQ(cp437_acs_letter('A'), 0);
}

}  // namespace

namespace {

TEST(terminal_display_test, view_of_twenty_four_rows_follows_the_cursor) {
    struct {
        int top, cursor, rows, want;
    } cases[] = {
        {0, 24, 25, 0},                  // all 25 rows fit
        {0, 12, 24, 0}, {0, 24, 24, 1},  // the bottom row needs the view one down
        {1, 24, 24, 1},                  // ... for as long as the cursor is there
        {1, 12, 24, 0}, {1, 0, 24, 0},   // back up the page: the top again
        {1, 40, 24, 1}, {1, -1, 24, 1},  // an off-screen cursor moves nothing
        {0, -1, 24, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(view_top(c.top, c.cursor, c.rows), c.want) << c.top << " " << c.cursor << " " << c.rows;
}

}  // namespace
