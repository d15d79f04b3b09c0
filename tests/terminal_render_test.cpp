// SPDX-License-Identifier: MIT
// The terminal host's renderer: what it sends must make a terminal show the
// page, and no more than the change needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include <qox1/keys.h>
#include <qox1/script.h>
#include "bench/vt_model.h"
#include "host/cell_style.h"
#include "host/cp437.h"
#include "host/terminal/render.h"

using namespace qox1::detail;

int app_main();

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

// And what else xterm-256color's terminfo entry has: counted and relative
// moves, CR, a bare LF (the newline not turned into CR LF), EL, ECH, REP,
// the cursor saved and restored, attributes turned off one by one, the
// cursor shown alone, a late wrap at the margin.
void xterm_256(int colours, bool acs = false) {
    xterm(colours, acs);
    render_caps &k = rcaps;
    std::strcpy(k.cuf1, "\x1b[C");
    std::strcpy(k.cuu1, "\x1b[A");
    std::strcpy(k.cud1, "\n");
    std::strcpy(k.cr, "\r");
    std::strcpy(k.el, "\x1b[K");
    std::strcpy(k.sc,
                "\x1b"
                "7");
    std::strcpy(k.rc,
                "\x1b"
                "8");
    std::strcpy(k.bold_off, "\x1b[22m");
    std::strcpy(k.blink_off, "\x1b[25m");
    std::strcpy(k.rev_off, "\x1b[27m");
    std::strcpy(k.ul_off, "\x1b[24m");
    std::strcpy(k.cnorm, "\x1b[?25h");
    for (bool &h : k.has_param)
        h = true;
    k.param_fill = [](int kind, int n, char *dst, size_t size) {
        // With the count of 1 left out, as ECMA-48 lets it be.
        const char final[] = "CDABdXb";
        if (kind == param_vpa) ++n;  // rows count from 1
        if (n == 1)
            std::snprintf(dst, size, "\x1b[%c", final[kind]);
        else
            std::snprintf(dst, size, "\x1b[%d%c", n, final[kind]);
    };
    k.wraps_late = true;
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
    // What ESC 7 saves.
    cell saved_pen;
    int saved_row = 0, saved_col = 0;
    bool saved_acs = false;
    std::string last;  // the glyph just written, for REP; "" after anything else

    // Erased cells take the pen's background alone.
    void erase(int from, int n) {
        for (int c = from; c < from + n && c < 80; ++c) {
            cells[row][c] = cell{};
            cells[row][c].bg = pen.bg;
        }
    }
    // Where the cursor waits at the margin, terminals differ in what a
    // relative move or an erase does; the renderer must not rely on it.
    void not_waiting(const char *what) {
        if (wrap) ADD_FAILURE() << what << " while the cursor waits at the margin";
    }
    void glyph(const std::string &g) {
        if (wrap) row = row + 1, col = 0, wrap = false;
        if (row > 24) ADD_FAILURE() << "written below the last row";
        cell c = pen;
        c.glyph = g;
        if (acs) c.glyph = "acs:" + c.glyph;
        if (row <= 24) cells[row][col] = c;
        if (col == 79)
            wrap = true;
        else
            ++col;
    }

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
        else if (p == 22)
            pen.bold = false;
        else if (p == 24)
            pen.ul = false;
        else if (p == 25)
            pen.blink = false;
        else if (p == 27)
            pen.rev = false;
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
            std::string was = last;
            last.clear();
            if (s[i] == '\b') {
                not_waiting("a backspace");
                col = col > 0 ? col - 1 : 0;
                ++i;
            } else if (s[i] == '\r') {
                col = 0, wrap = false;
                ++i;
            } else if (s[i] == '\n') {
                not_waiting("a line feed");
                if (row == 24) ADD_FAILURE() << "a line feed on the last row scrolls";
                row = std::min(row + 1, 24);
                ++i;
            } else if (s[i] == '\x1b' && s[i + 1] == '(') {
                acs = s[i + 2] == '0';
                i += 3;
            } else if (s[i] == '\x1b' && s[i + 1] == '7') {
                if (wrap) ADD_FAILURE() << "the cursor saved while it waits at the margin";
                saved_pen = pen, saved_row = row, saved_col = col, saved_acs = acs;
                i += 2;
            } else if (s[i] == '\x1b' && s[i + 1] == '8') {
                pen = saved_pen, row = saved_row, col = saved_col, acs = saved_acs, wrap = false;
                i += 2;
            } else if (s[i] == '\x1b' && s[i + 1] == '[') {
                size_t j = i + 2;
                bool priv = s[j] == '?';
                if (priv) ++j;
                int p[8] = {}, n = 0;
                bool given[8] = {};
                for (; (s[j] >= '0' && s[j] <= '9') || s[j] == ';'; ++j)
                    if (s[j] == ';')
                        ++n;
                    else
                        p[n] = p[n] * 10 + (s[j] - '0'), given[n] = true;
                ++n;
                char f = s[j];
                if (f == ' ') f = s[++j];
                i = j + 1;
                // A count or position left out is 1.
                int a = given[0] ? p[0] : 1;
                if (std::strchr("ABCDKX", f)) not_waiting("a relative move or an erase");
                if (f == 'm' && wrap) ADD_FAILURE() << "attributes set while the cursor waits at the margin";
                if (f != 'm' && f != 'q' && f != 'h' && f != 'l' && f != 'b') wrap = false;
                if (f == 'H')
                    row = (given[0] ? p[0] : 1) - 1, col = (n > 1 && given[1] ? p[1] : 1) - 1;
                else if (f == 'G')
                    col = a - 1;
                else if (f == 'd')
                    row = a - 1;
                else if (f == 'A')
                    row = std::max(0, row - a);
                else if (f == 'B')
                    row = std::min(24, row + a);
                else if (f == 'C')
                    col = std::min(79, col + a);
                else if (f == 'D')
                    col = std::max(0, col - a);
                else if (f == 'K')
                    erase(col, 80 - col);
                else if (f == 'X')
                    erase(col, a);
                else if (f == 'b') {
                    if (was.empty() || was.size() > 1) ADD_FAILURE() << "REP not right after a character of one byte";
                    for (int k = 0; k < a && !was.empty(); ++k)
                        glyph(was);
                    last = was;
                } else if (f == 'm')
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
                glyph(s.substr(i, len));
                last = s.substr(i, len);
                i += len;
            }
        }
    }
};

// What shows: a blank (neither underlined nor reversed) shows only its
// background.
bool looks_same(const terminal::cell &a, const terminal::cell &b) {
    auto blank = [](const terminal::cell &c) { return c.glyph == " " && !c.rev && !c.ul; };
    if (blank(a) || blank(b)) return blank(a) && blank(b) && a.bg == b.bg;
    return a == b;
}
std::string describe(const terminal::cell &c) {
    return "'" + c.glyph + "' fg " + std::to_string(c.fg) + " bg " + std::to_string(c.bg) + (c.bold ? " bold" : "") +
           (c.blink ? " blink" : "") + (c.rev ? " reverse" : "") + (c.ul ? " underline" : "");
}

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
        bool acs, all;  // all: with every string xterm-256color has
    } setups[] = {{3, 16, false, false}, {3, 8, false, false}, {7, 0, false, false}, {3, 16, true, false},
                  {3, 16, false, true},  {3, 8, false, true},  {7, 0, false, true},  {3, 16, true, true}};
    for (auto setup : setups) {
        SCOPED_TRACE(testing::Message() << "mode " << setup.mode << ", " << setup.colours << " colours"
                                        << (setup.acs ? ", line drawing" : "") << (setup.all ? ", all strings" : ""));
        (setup.all ? xterm_256 : xterm)(setup.colours, setup.acs);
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
            // A long run of one cell: a blanked row's end, a line of a box.
            if (rng() % 3 == 0) {
                int r = int(rng() % 25), c = int(rng() % 80), run = 1 + int(rng() % 80);
                uint8_t ch = chars[rng() % sizeof chars], attr = attrs[rng() % sizeof attrs];
                for (int k = 0; k < run && c + k < 80; ++k)
                    p.put(r, c + k, ch, attr);
            }
            if (rng() % 3 == 0) p.row = int(rng() % 25), p.col = int(rng() % 80);
            if (rng() % 7 == 0) p.look = render_cursor(rng() % 3);
            t.feed(frame(p, setup.mode));
            for (int r = 0; r < 25; ++r)
                for (int c = 0; c < 80; ++c) {
                    int i = (r * 80 + c) * 2;
                    terminal::cell want = expected(p.cells[i], p.cells[i + 1], setup.mode, setup.colours);
                    ASSERT_TRUE(looks_same(t.cells[r][c], want))
                        << "step " << step << ", row " << r << ", column " << c << ": " << describe(t.cells[r][c])
                        << " for " << describe(want);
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

// The demonstration on the script host, each key's and tick's page drawn
// for a terminal with xterm-256color's strings and read by the bench's model
// of one: the model shows the page, and the frame is at most two bytes more
// than the least the model finds for the change. A change from one screen
// to another is only checked for what it shows: the model may find a few
// bytes fewer than the renderer there by settling rows together.
TEST(terminal_render_least_test, each_change_of_the_demonstration_is_at_most_two_bytes_over_the_least) {
    using namespace qox1::pc;
    script_power_on();
    xterm_256(16);
    vt_model term;
    struct change {
        const char *name;
        std::function<void()> make;
        bool by_tick, screen_switch;
    } changes[] = {
        {"the first screen", [] { script_start(app_main); }, false, false},
        {"a clock second", [] { script_ticks(18); }, true, false},
        {"a menu move down", [] { script_press(KEY_DOWN); }, false, false},
        {"and up", [] { script_press(KEY_UP); }, false, false},
        {"the character screen", [] { script_press('C'); }, false, true},
        {"a clock second there", [] { script_ticks(18); }, true, false},
        {"typing", [] { script_press('a'); }, false, false},
        {"typing on", [] { script_press('b'); }, false, false},
        {"Left", [] { script_press(KEY_LEFT); }, false, false},
        {"Right", [] { script_press(KEY_RIGHT); }, false, false},
        {"Ins", [] { script_press(KEY_INS); }, false, false},
        {"typing in insert mode", [] { script_press('c'); }, false, false},
        {"Ins back", [] { script_press(KEY_INS); }, false, false},
        {"Backspace", [] { script_press(KEY_BS); }, false, false},
        {"the question after a changed field", [] { script_press(KEY_ENTER); }, false, false},
        {"its answer", [] { script_press('y'); }, false, false},
        {"F1", [] { script_press(KEY_F1); }, false, false},
        {"and back", [] { script_press('x'); }, false, false},
        {"Esc to the main menu", [] { script_press(KEY_ESC); }, false, true},
    };
    for (const change &c : changes) {
        SCOPED_TRACE(c.name);
        c.make();
        int row, col, start, end;
        pc_cursor(row, col);
        pc_cursor_shape(start, end);
        render_cursor look = (start & 0x20) || row >= 25 || col >= 80 ? cursor_hidden
                             : start == 0                             ? cursor_block
                                                                      : cursor_underline;
        size_t len;
        const char *bytes = render_frame(pc_screen(), pc_mode(), 0, 25, row, col, look, len, c.by_tick);
        vt_model before = term;
        // Before the first screen the cursor's visibility and shape are not
        // known: whatever they are to be must be sent.
        if (&c == &changes[0]) before.cursor_shown = look == cursor_hidden, before.shape = -1;
        term.feed(bytes, len);

        const uint8_t *page = pc_screen();
        for (int r = 0; r < 25; ++r)
            for (int x = 0; x < 80; ++x) {
                uint8_t ch = page[(r * 80 + x) * 2], attr = page[(r * 80 + x) * 2 + 1];
                cell_style s = style_of(attr, 3, 16);
                vt_cell want;
                want.ch = s.invisible || ch == 0 ? U' ' : cp437_unicode[ch];
                want.fg = int16_t(s.fg), want.bg = int16_t(s.bg);
                want.flags = uint8_t((s.bold ? 1 : 0) | (s.blink ? 8 : 0));
                ASSERT_TRUE(vt_least::same_look(term.cells[r][x], want)) << "row " << r << ", column " << x;
            }
        ASSERT_EQ(term.cursor_shown, look != cursor_hidden);
        if (look != cursor_hidden) {
            ASSERT_EQ(term.row * 80 + term.col, row * 80 + col);
        }
        if (c.screen_switch) continue;
        size_t least = vt_least_bytes(before, term);
        EXPECT_LE(len, least + 2) << testing::PrintToString(std::string(bytes, len));
    }
}

}  // namespace
