// SPDX-License-Identifier: MIT
// The terminal host's renderer: what it sends must make a terminal show the
// page, and no more than the change needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "host/cell_style.h"
#include "host/cp437.h"
#include "host/terminal/render.h"

using namespace qox1::detail;

namespace {

void utf8(char32_t u, render_glyph &g) {
    g = {};
    if (u < 0x80) {
        g.bytes[0] = char(u), g.len = 1;
    } else if (u < 0x800) {
        g.bytes[0] = char(0xC0 | u >> 6), g.bytes[1] = char(0x80 | (u & 0x3F)), g.len = 2;
    } else {
        g.bytes[0] = char(0xE0 | u >> 12), g.bytes[1] = char(0x80 | ((u >> 6) & 0x3F));
        g.bytes[2] = char(0x80 | (u & 0x3F)), g.len = 3;
    }
}

// An xterm as terminfo describes it, in a UTF-8 locale; the line-drawing
// set for codes that have a letter in it, when `acs` is set.
void xterm(int colours, bool acs = false) {
    render_caps &k = rcaps;
    k = render_caps{};
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            std::snprintf(k.cup[r][c], sizeof k.cup[r][c], "\x1b[%d;%dH", r + 1, c + 1);
    for (int c = 0; c < 80; ++c)
        std::snprintf(k.hpa[c], sizeof k.hpa[c], "\x1b[%dG", c + 1);
    for (int n = 0; n < colours; ++n)
        std::snprintf(k.setaf[n], sizeof k.setaf[n], "\x1b[%dm", n < 8 ? 30 + n : 90 + n - 8);
    for (int n = 0; n < 8; ++n)
        std::snprintf(k.setab[n], sizeof k.setab[n], "\x1b[%dm", 40 + n);
    std::strcpy(k.cub1, "\b");
    std::strcpy(k.sgr0, "\x1b(B\x1b[m");
    std::strcpy(k.bold, "\x1b[1m");
    std::strcpy(k.blink, "\x1b[5m");
    std::strcpy(k.rev, "\x1b[7m");
    std::strcpy(k.smul, "\x1b[4m");
    std::strcpy(k.smacs, "\x1b(0");
    std::strcpy(k.rmacs, "\x1b(B");
    std::strcpy(k.civis, "\x1b[?25l");
    std::strcpy(k.cnorm, "\x1b[?12l\x1b[?25h");
    std::strcpy(k.block, "\x1b[1 q");
    std::strcpy(k.underline, "\x1b[3 q");
    k.colour = colours > 0;
    k.colours = colours >= 16 ? 16 : 8;
    k.rows = 25;
    for (int c = 0; c < 256; ++c) {
        utf8(c == 0 ? U' ' : cp437_unicode[c], rglyphs[c]);
        if (acs && c >= 0x80)
            if (char l = cp437_acs_letter(uint8_t(c))) rglyphs[c] = {{l}, 1, true};
    }
    render_forget(true);
}

// A terminal that understands what the renderer sends, and nothing else.
struct terminal {
    struct cell {
        std::string glyph = " ";
        int fg = -1, bg = -1;
        bool bold = false, blink = false, rev = false, ul = false;
        bool operator==(const cell &) const = default;
    };
    cell cells[25][80];
    cell pen;
    int row = 0, col = 0;
    bool wrap = false, acs = false, shown = true;
    int shape = 0;

    void sgr(int p) {
        if (p == 0)
            pen = cell{};
        else if (p == 1)
            pen.bold = true;
        else if (p == 4)
            pen.ul = true;
        else if (p == 5)
            pen.blink = true;
        else if (p == 7)
            pen.rev = true;
        else if (p >= 30 && p <= 37)
            pen.fg = p - 30;
        else if (p >= 90 && p <= 97)
            pen.fg = p - 90 + 8;
        else if (p >= 40 && p <= 47)
            pen.bg = p - 40;
        else
            ADD_FAILURE() << "SGR " << p;
    }

    void feed(const std::string &s) {
        for (size_t i = 0; i < s.size();) {
            if (s[i] == '\b') {
                if (wrap) ADD_FAILURE() << "a backspace at the margin";
                col = col > 0 ? col - 1 : 0;
                ++i;
            } else if (s[i] == '\x1b' && s[i + 1] == '(') {
                acs = s[i + 2] == '0';
                i += 3;
            } else if (s[i] == '\x1b' && s[i + 1] == '[') {
                size_t j = i + 2;
                bool priv = s[j] == '?';
                if (priv) ++j;
                int p[8] = {}, n = 0;
                for (; (s[j] >= '0' && s[j] <= '9') || s[j] == ';'; ++j)
                    if (s[j] == ';')
                        ++n;
                    else
                        p[n] = p[n] * 10 + (s[j] - '0');
                ++n;
                char f = s[j];
                if (f == ' ') f = s[++j];
                i = j + 1;
                wrap = false;
                if (f == 'H')
                    row = p[0] - 1, col = p[1] - 1;
                else if (f == 'G')
                    col = p[0] - 1;
                else if (f == 'm')
                    for (int k = 0; k < n; ++k)
                        sgr(p[k]);
                else if (f == 'q')
                    shape = p[0];
                else if (priv && (f == 'h' || f == 'l')) {
                    if (p[n - 1] == 25) shown = f == 'h';
                } else
                    ADD_FAILURE() << "sequence ending " << f;
            } else {
                size_t len = (s[i] & 0x80) == 0 ? 1 : (s[i] & 0xE0) == 0xC0 ? 2 : 3;
                if (wrap) row = row + 1, col = 0, wrap = false;
                cell c = pen;
                c.glyph = s.substr(i, len);
                if (acs) c.glyph = "acs:" + c.glyph;
                cells[row][col] = c;
                if (col == 79)
                    wrap = true;
                else
                    ++col;
                i += len;
            }
        }
    }
};

terminal::cell expected(uint8_t ch, uint8_t attr, int mode, int colours) {
    cell_style s = style_of(attr, mode, colours);
    terminal::cell c;
    const render_glyph &g = rglyphs[s.invisible ? ' ' : ch];
    c.glyph = std::string(g.bytes, g.len);
    if (g.acs) c.glyph = "acs:" + c.glyph;
    if (mode != 7) c.fg = s.fg, c.bg = s.bg;
    if (!s.invisible) c.bold = s.bold, c.blink = s.blink, c.rev = s.reverse, c.ul = s.underline;
    return c;
}

struct page {
    uint8_t cells[4000];
    int row = 0, col = 0;
    render_cursor look = cursor_underline;
    void fill(uint8_t ch, uint8_t attr) {
        for (int i = 0; i < 2000; ++i)
            cells[2 * i] = ch, cells[2 * i + 1] = attr;
    }
    void put(int r, int c, uint8_t ch, uint8_t attr) {
        cells[(r * 80 + c) * 2] = ch, cells[(r * 80 + c) * 2 + 1] = attr;
    }
};

std::string frame(const page &p, int mode = 3, bool ready = false) {
    size_t len;
    const char *b = render_frame(p.cells, mode, 0, 25, p.row, p.col, p.look, len, ready);
    return std::string(b, len);
}

TEST(terminal_render_test, the_terminal_shows_every_page_of_a_random_run) {
    const struct {
        int mode, colours;
        bool acs;
    } setups[] = {{3, 16, false}, {3, 8, false}, {7, 0, false}, {3, 16, true}};
    for (auto setup : setups) {
        SCOPED_TRACE(testing::Message() << "mode " << setup.mode << ", " << setup.colours << " colours");
        xterm(setup.colours, setup.acs);
        std::mt19937 rng(11);
        const uint8_t attrs[] = {0x1F, 0x17, 0x71, 0x74, 0x70, 0x07, 0x0F, 0x01, 0x00, 0x87, 0xF0, 0x4E};
        const uint8_t chars[] = {' ', 'a', 'Z', '7', 0xCD, 0xBA, 0xC4, 0xB3, 0xDB, 0xB0, 0x10, 0x00};
        terminal t;
        page p;
        p.fill(' ', 0x1F);
        for (int step = 0; step < 300; ++step) {
            // A few cells, a run along a row, or a new cursor.
            int edits = int(rng() % 40);
            for (int e = 0; e < edits; ++e) {
                int r = int(rng() % 25), c = int(rng() % 80), run = 1 + int(rng() % 6);
                for (int k = 0; k < run && c + k < 80; ++k)
                    p.put(r, c + k, chars[rng() % sizeof chars], attrs[rng() % sizeof attrs]);
            }
            if (rng() % 3 == 0) p.row = int(rng() % 25), p.col = int(rng() % 80);
            if (rng() % 7 == 0) p.look = render_cursor(rng() % 3);
            t.feed(frame(p, setup.mode));
            for (int r = 0; r < 25; ++r)
                for (int c = 0; c < 80; ++c) {
                    int i = (r * 80 + c) * 2;
                    ASSERT_EQ(t.cells[r][c], expected(p.cells[i], p.cells[i + 1], setup.mode, setup.colours))
                        << "step " << step << ", row " << r << ", column " << c;
                }
            ASSERT_EQ(t.shown, p.look != cursor_hidden) << "step " << step;
            if (p.look != cursor_hidden) {
                ASSERT_EQ(t.row * 80 + t.col, p.row * 80 + p.col) << "step " << step;
                ASSERT_EQ(t.shape, p.look == cursor_block ? 1 : 3) << "step " << step;
            }
        }
    }
}

// The right margin: after the last column the terminal's cursor waits to
// wrap, so where it stands is not known and the next move is a full one; a
// terminal that scrolls when its bottom right cell is written never has that
// cell written.
TEST(terminal_render_test, the_right_margin_and_the_last_cell) {
    xterm(16);
    terminal t;
    page p;
    p.fill(' ', 0x07);
    p.row = 5, p.col = 79;
    t.feed(frame(p));
    p.put(5, 79, 'x', 0x07);  // written, with the cursor staying on it
    std::string sent = frame(p);
    t.feed(sent);
    EXPECT_EQ(t.cells[5][79].glyph, "x");
    EXPECT_EQ(t.row * 80 + t.col, 5 * 80 + 79) << "the cursor after the margin, from " << testing::PrintToString(sent);
    EXPECT_EQ(sent.find('\b'), std::string::npos) << testing::PrintToString(sent);

    // The bottom row's last two cells change after a first full frame.
    const struct {
        bool scrolls;
        int rows;
        const char *sent;
    } cases[] = {
        {false, 25, "\x1b[25;79Hab"},  // after the margin, a full move
        {true, 25, "\ba"},             // the last cell left as it was; the cursor known beside it
        {true, 24, "\bc"},             // a 24-row terminal's last cell is on its row 24
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "scrolls " << k.scrolls << ", rows " << k.rows);
        xterm(16);
        rcaps.last_cell_scrolls = k.scrolls;
        rcaps.rows = k.rows;
        page q;
        q.fill(' ', 0x07);
        size_t len;
        render_frame(q.cells, 3, 0, k.rows, 0, 0, cursor_hidden, len, false);
        int last = k.rows - 1;
        q.put(last, 78, k.rows == 25 ? 'a' : 'c', 0x07), q.put(last, 79, k.rows == 25 ? 'b' : 'd', 0x07);
        const char *b = render_frame(q.cells, 3, 0, k.rows, 0, 0, cursor_hidden, len, false);
        EXPECT_EQ(std::string(b, len), k.sent);
    }
    rcaps.last_cell_scrolls = false;
    rcaps.rows = 25;
}

TEST(terminal_render_test, sends_only_what_changed) {
    xterm(16);
    page p;
    p.fill(' ', 0x70);  // black on light grey, as a field
    p.row = 5, p.col = 10;
    frame(p);
    EXPECT_EQ(frame(p), "") << "nothing changed";

    // Typing: the character where the cursor is, which the terminal then
    // moves on by itself.
    p.put(5, 10, 'x', 0x70);
    p.col = 11;
    EXPECT_EQ(frame(p), "x");
    // Backspace over it: the blank, and the cursor back.
    p.put(5, 10, ' ', 0x70);
    p.col = 10;
    EXPECT_EQ(frame(p), "\b \b");
    // A cursor two cells on in the same colours: the cells are written again,
    // being shorter than a move.
    p.col = 12;
    EXPECT_EQ(frame(p), "  ");
    // Insert mode: the shape only.
    p.look = cursor_block;
    EXPECT_EQ(frame(p), "\x1b[1 q");
    // Colours change together in one sequence; a bright foreground is a
    // colour of its own, not bold.
    p.put(0, 70, '1', 0x74);
    p.put(0, 71, '2', 0x1F);
    EXPECT_EQ(frame(p), "\x1b[1;71H\x1b[31m1\x1b[97;44m2\x1b[6;13H");
    // A tick's frame (the clock) readies the field's colours for typing.
    p.put(0, 71, '3', 0x74);
    EXPECT_EQ(frame(p, 3, true), "\x1b[1;72H\x1b[31;47m3\x1b[6;13H\x1b[30m");
    p.put(5, 12, 'y', 0x70);
    p.col = 13;
    EXPECT_EQ(frame(p), "y");
    // Turning an attribute off resets, in the same sequence as what follows.
    xterm(8);
    page q;
    q.fill(' ', 0x1F);  // bright white on blue: bold on eight colours
    q.look = cursor_hidden;
    frame(q);
    q.put(3, 3, 'a', 0x17);
    EXPECT_EQ(frame(q), "\x1b[4;4H\x1b[0;37;44ma");
}

}  // namespace
