// SPDX-License-Identifier: MIT
// The bench's least-bytes model (bench/vt_model.h): for each change of an
// xterm's screen, the count worked out by hand over the sequences it knows,
// and a sequence of that length that makes the change, so that the count
// is one a terminal can be given.
#include <gtest/gtest.h>

#include <string>

#include "bench/vt_model.h"

namespace {

vt_cell cell(char32_t ch, int fg = 7, int bg = 4, uint8_t flags = 0) {
    vt_cell c;
    c.ch = ch, c.fg = int16_t(fg), c.bg = int16_t(bg), c.flags = flags;
    return c;
}

// White on blue everywhere, the pen the same, the cursor hidden at the top
// left.
vt_model blue() {
    vt_model m;
    for (auto &row : m.cells)
        for (auto &c : row)
            c = cell(' ');
    m.pen = cell(' ');
    m.cursor_shown = false;
    return m;
}

void text(vt_model &m, int r, int c, const std::u32string &s, int fg = 7, int bg = 4, uint8_t flags = 0) {
    for (char32_t ch : s)
        m.cells[r][c++] = cell(ch, fg, bg, flags);
}
void row_of(vt_model &m, int r, char32_t ch) { text(m, r, 0, std::u32string(80, ch)); }
void at(vt_model &m, int r, int c, bool shown) { m.row = r, m.col = c, m.cursor_shown = shown; }

struct change {
    const char *name;
    void (*before)(vt_model &);  // on blue()
    void (*after)(vt_model &);   // on a copy of the screen before
    size_t least;
    std::string way;  // a sequence of that length that makes the change
};

const change changes[] = {
    {"nothing changed", [](vt_model &) {}, [](vt_model &) {}, 0, ""},
    // The cell under it written again (1) against CUF (3).
    {"the cursor one on", [](vt_model &m) { at(m, 5, 10, true); }, [](vt_model &m) { at(m, 5, 11, true); }, 1, " "},
    {"a character at the cursor", [](vt_model &m) { at(m, 5, 10, true); },
     [](vt_model &m) { text(m, 5, 10, U"x"), at(m, 5, 11, true); }, 1, "x"},
    // CUF 20 (5) or HPA 31 (5) against CUP (7) or writing 20 cells again.
    {"a character further on the row", [](vt_model &m) { at(m, 5, 10, false); },
     [](vt_model &m) { text(m, 5, 30, U"x"); }, 6, "\x1b[20Cx"},
    // Two blanks written again (2) against CUF 2 (4).
    {"a character two cells on", [](vt_model &m) { at(m, 5, 10, false); }, [](vt_model &m) { text(m, 5, 12, U"x"); }, 3,
     "  x"},
    {"the row below", [](vt_model &m) { at(m, 5, 10, false); }, [](vt_model &m) { text(m, 6, 10, U"x"); }, 2, "\nx"},
    {"the row above", [](vt_model &m) { at(m, 5, 10, false); }, [](vt_model &m) { text(m, 4, 10, U"x"); }, 4,
     "\x1b[Ax"},
    {"the next row's start", [](vt_model &m) { at(m, 5, 40, false); }, [](vt_model &m) { text(m, 6, 0, U"x"); }, 3,
     "\r\nx"},
    // CUU 3 and CUB 5 (8) against CUP (7).
    {"up and to the left", [](vt_model &m) { at(m, 10, 20, false); }, [](vt_model &m) { text(m, 7, 15, U"x"); }, 8,
     "\x1b[8;16Hx"},
    // CUP with the column left out (5), then EL.
    {"a row blanked", [](vt_model &m) { row_of(m, 12, 'x'); }, [](vt_model &m) { row_of(m, 12, ' '); }, 8,
     "\x1b[13H\x1b[K"},
    // One glyph, then REP 39.
    {"a run of one character", [](vt_model &) {}, [](vt_model &m) { text(m, 3, 10, std::u32string(40, '-')); }, 13,
     "\x1b[4;11H-\x1b[39b"},
    // REP repeats only a character of one byte.
    {"a run of a character of three bytes", [](vt_model &) {},
     [](vt_model &m) { text(m, 3, 10, std::u32string(4, U'─')); }, 19, "\x1b[4;11H────"},
    // ECH 40, the rest of the row left as it was.
    {"cells blanked in the middle of a row", [](vt_model &m) { row_of(m, 8, 'a'); },
     [](vt_model &m) { text(m, 8, 20, std::u32string(40, ' ')); }, 12, "\x1b[9;21H\x1b[40X"},
    // The background first, for the erase to take.
    {"an SGR for the erase",
     [](vt_model &m) {
         row_of(m, 8, 'a');
         m.pen = cell(' ', 1, 0);
         at(m, 8, 0, false);
     },
     [](vt_model &m) { row_of(m, 8, ' '); }, 8, "\x1b[44m\x1b[K"},
    // EL, then the cells after it that are not blank.
    {"an erase and text after it",
     [](vt_model &m) {
         row_of(m, 10, 'a');
         at(m, 10, 0, false);
     },
     [](vt_model &m) {
         row_of(m, 10, ' ');
         text(m, 10, 70, U"zz");
     },
     10, "\x1b[K\x1b[70Czz"},
    {"bold off", [](vt_model &m) { m.pen = cell(' ', 7, 4, 1); }, [](vt_model &m) { text(m, 0, 0, U"x"); }, 6,
     "\x1b[22mx"},
    // 22;24;25;33;41 (17) against a reset and the colours (9).
    {"a reset", [](vt_model &m) { m.pen = cell(' ', 7, 4, 1 | 4 | 8); }, [](vt_model &m) { text(m, 0, 0, U"x", 3, 1); },
     10, "\x1b[;33;41mx"},
    {"bright colours", [](vt_model &) {}, [](vt_model &m) { text(m, 0, 0, U"x", 11, 12); }, 10, "\x1b[93;104mx"},
    {"a colour of the 256", [](vt_model &) {}, [](vt_model &m) { text(m, 0, 0, U"x", 208, 4); }, 12, "\x1b[38;5;208mx"},
    // The terminal wraps late: the glyph after the last column goes to the
    // next row's first.
    {"on across the margin", [](vt_model &m) { at(m, 4, 78, false); },
     [](vt_model &m) {
         text(m, 4, 78, U"ab");
         text(m, 5, 0, U"c");
     },
     3, "abc"},
    // Waiting at the margin, the cursor takes an absolute column first.
    {"from the margin",
     [](vt_model &m) {
         at(m, 4, 79, false);
         m.wrap = true;
     },
     [](vt_model &m) { text(m, 4, 10, U"x"); }, 6, "\x1b[11Gx"},
    // A clock: ESC 7 and ESC 8 (4) against CUP back (8).
    {"two cells far away and back", [](vt_model &m) { at(m, 20, 40, true); },
     [](vt_model &m) { text(m, 0, 72, U"12", 3, 1); }, 20,
     "\x1b"
     "7\x1b[;73H\x1b[33;41m12\x1b"
     "8"},
    {"the cursor shown and shaped", [](vt_model &) {}, [](vt_model &m) { at(m, 0, 0, true), m.shape = 3; }, 11,
     "\x1b[?25h\x1b[3 q"},
    {"the line-drawing set by SO", [](vt_model &m) { m.g1_acs = true; },
     [](vt_model &m) {
         m.cells[0][0] = cell('q');
         m.cells[0][0].acs = true;
     },
     2, "\x0eq"},
    {"the line-drawing set designated", [](vt_model &) {},
     [](vt_model &m) {
         m.cells[0][0] = cell('q');
         m.cells[0][0].acs = true;
     },
     4, "\x1b(0q"},
    // Writing the two red cells again would need two SGRs.
    {"a gap in another colour", [](vt_model &m) { text(m, 5, 11, U"RR", 1, 4), at(m, 5, 10, false); },
     [](vt_model &m) { text(m, 5, 10, U"x"), text(m, 5, 13, U"y"); }, 6, "x\x1b[2Cy"},
    {"a blank's foreground does not show", [](vt_model &) {},
     [](vt_model &m) { text(m, 3, 0, std::u32string(80, ' '), 1, 4, 1 | 8); }, 0, ""},
    {"four cells written rather than repeated", [](vt_model &) {}, [](vt_model &m) { text(m, 0, 0, U"xxxx"); }, 4,
     "xxxx"},
    // LF and a backspace from one cell of the line to the next.
    {"a line down a column", [](vt_model &m) { at(m, 2, 10, false); },
     [](vt_model &m) {
         for (int r = 2; r <= 6; ++r)
             text(m, r, 10, U"|");
     },
     13, "|\n\b|\n\b|\n\b|\n\b|"},
};

TEST(least_bytes_test, counts_each_change_as_worked_out_by_hand) {
    for (const change &c : changes) {
        SCOPED_TRACE(c.name);
        vt_model before = blue();
        c.before(before);
        vt_model after = before;
        c.after(after);
        EXPECT_EQ(vt_least_bytes(before, after), c.least);

        // The way given makes the change, in that many bytes.
        EXPECT_EQ(c.way.size(), c.least);
        vt_model sent = before;
        sent.feed(c.way.data(), c.way.size());
        for (int r = 0; r < 25; ++r)
            for (int col = 0; col < 80; ++col)
                EXPECT_TRUE(vt_least::same_look(sent.cells[r][col], after.cells[r][col]))
                    << "row " << r << ", column " << col;
        EXPECT_EQ(sent.cursor_shown, after.cursor_shown);
        if (after.cursor_shown) {
            EXPECT_EQ(sent.row * 80 + sent.col, after.row * 80 + after.col);
            EXPECT_EQ(sent.shape, after.shape);
        }
    }
}

// Whatever the change, the least is never more than a plain way of making
// it: the cursor to each changed cell by CUP, its attributes in full, the
// glyph.
TEST(least_bytes_test, never_more_than_a_plain_redraw) {
    vt_model before = blue();
    text(before, 3, 5, U"Name: ________", 14, 1);
    vt_model after = blue();
    text(after, 3, 5, U"Name: Ada_____", 14, 1);
    text(after, 10, 0, std::u32string(80, U'═'), 15, 1);
    size_t plain = 0;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            if (!vt_least::same_look(before.cells[r][c], after.cells[r][c]))
                plain += size_t(vt_least::cup(r, c) + vt_least::sgr({}, vt_least::pen_of(after.cells[r][c])) +
                                vt_least::glyph(after.cells[r][c]));
    size_t least = vt_least_bytes(before, after);
    EXPECT_GT(least, 0u);
    EXPECT_LT(least, plain);
}

}  // namespace
