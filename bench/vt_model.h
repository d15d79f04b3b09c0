// SPDX-License-Identifier: MIT
// A model of an xterm's 80 x 25 screen, enough for what curses and the
// terminal host send, and the least number of bytes that take one screen to
// another: the changed cells in reading order, each reached by the cheapest
// move (none when the cursor is there, a backspace, a column move, a full
// move, or writing again up to four unchanged cells that look as the pen
// draws), one SGR sequence per change of attributes, the cursor's move,
// visibility and shape at the end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct vt_cell {
    char32_t ch = ' ';
    bool acs = false;
    int16_t fg = -1, bg = -1;
    uint8_t flags = 0;  // 1 bold, 2 dim, 4 underline, 8 blink, 16 reverse, 32 invisible
    bool operator==(const vt_cell &) const = default;
};

struct vt_model {
    vt_cell cells[25][80];
    vt_cell pen;
    int row = 0, col = 0;
    bool wrap = false;
    int top = 0, bottom = 24;
    bool g0_acs = false, g1_acs = false, shifted = false;
    bool cursor_shown = true;
    int shape = 0;
    int saved_row = 0, saved_col = 0;

    // Parser state.
    int state = 0;  // 0 ground, 1 ESC, 2 CSI, 3 ESC (, 4 ESC ), 5 OSC/string
    std::string params;
    char32_t u = 0;
    int u_left = 0;

    bool acs_now() const { return shifted ? g1_acs : g0_acs; }

    void scroll_up() {
        for (int r = top; r < bottom; ++r)
            std::memcpy(cells[r], cells[r + 1], sizeof cells[r]);
        for (auto &c : cells[bottom])
            c = blank();
    }
    void scroll_down() {
        for (int r = bottom; r > top; --r)
            std::memcpy(cells[r], cells[r - 1], sizeof cells[r]);
        for (auto &c : cells[top])
            c = blank();
    }
    vt_cell blank() const {
        vt_cell b;
        b.bg = pen.bg;  // erasing takes the background colour (bce)
        return b;
    }
    void line_feed() {
        if (row == bottom)
            scroll_up();
        else if (row < 24)
            ++row;
    }

    void put(char32_t ch) {
        if (wrap) {
            col = 0;
            wrap = false;
            line_feed();
        }
        vt_cell c = pen;
        c.acs = acs_now() && ch >= 0x5F && ch <= 0x7E;
        c.ch = ch;
        cells[row][col] = c;
        if (col == 79)
            wrap = true;
        else
            ++col;
    }

    int arg(int i, int def) const {
        int n = 0, k = 0;
        const char *p = params.c_str();
        if (*p == '?' || *p == '>') ++p;
        for (; k < i && *p; ++p)
            if (*p == ';') ++k;
        if (k < i) return def;
        bool any = false;
        for (; *p >= '0' && *p <= '9'; ++p)
            n = n * 10 + (*p - '0'), any = true;
        return any ? n : def;
    }
    int nargs() const {
        int n = 1;
        for (char c : params)
            n += c == ';';
        return n;
    }

    void sgr() {
        int n = nargs();
        for (int i = 0; i < n; ++i) {
            int p = arg(i, 0);
            if (p == 0)
                pen = vt_cell{};
            else if (p == 1)
                pen.flags |= 1;
            else if (p == 2)
                pen.flags |= 2;
            else if (p == 4)
                pen.flags |= 4;
            else if (p == 5)
                pen.flags |= 8;
            else if (p == 7)
                pen.flags |= 16;
            else if (p == 8)
                pen.flags |= 32;
            else if (p == 22)
                pen.flags &= uint8_t(~3);
            else if (p == 24)
                pen.flags &= uint8_t(~4);
            else if (p == 25)
                pen.flags &= uint8_t(~8);
            else if (p == 27)
                pen.flags &= uint8_t(~16);
            else if (p == 28)
                pen.flags &= uint8_t(~32);
            else if (p >= 30 && p <= 37)
                pen.fg = int16_t(p - 30);
            else if (p == 39)
                pen.fg = -1;
            else if (p >= 40 && p <= 47)
                pen.bg = int16_t(p - 40);
            else if (p == 49)
                pen.bg = -1;
            else if (p >= 90 && p <= 97)
                pen.fg = int16_t(p - 90 + 8);
            else if (p >= 100 && p <= 107)
                pen.bg = int16_t(p - 100 + 8);
            else if ((p == 38 || p == 48) && arg(i + 1, 0) == 5) {
                (p == 38 ? pen.fg : pen.bg) = int16_t(arg(i + 2, 0));
                i += 2;
            }
        }
    }

    void erase(int r, int c1, int c2) {
        for (int c = c1; c <= c2 && c < 80; ++c)
            cells[r][c] = blank();
    }

    void csi(char f) {
        bool priv = !params.empty() && params[0] == '?';
        int a = arg(0, 1);
        wrap = false;
        switch (f) {
        case 'H':
        case 'f': row = std::min(24, arg(0, 1) - 1), col = std::min(79, arg(1, 1) - 1); break;
        case 'G':
        case '`': col = std::min(79, a - 1); break;
        case 'd': row = std::min(24, a - 1); break;
        case 'A': row = std::max(0, row - a); break;
        case 'B': row = std::min(24, row + a); break;
        case 'C': col = std::min(79, col + a); break;
        case 'D': col = std::max(0, col - a); break;
        case 'K': {
            int m = arg(0, 0);
            erase(row, m == 0 ? col : 0, m == 1 ? col : 79);
            break;
        }
        case 'J': {
            int m = arg(0, 0);
            if (m == 0) {
                erase(row, col, 79);
                for (int r = row + 1; r < 25; ++r)
                    erase(r, 0, 79);
            } else if (m == 1) {
                for (int r = 0; r < row; ++r)
                    erase(r, 0, 79);
                erase(row, 0, col);
            } else {
                for (int r = 0; r < 25; ++r)
                    erase(r, 0, 79);
            }
            break;
        }
        case 'X': erase(row, col, col + a - 1); break;
        case '@':
            for (int c = 79; c >= col + a; --c)
                cells[row][c] = cells[row][c - a];
            erase(row, col, std::min(79, col + a - 1));
            break;
        case 'P':
            for (int c = col; c < 80; ++c)
                cells[row][c] = c + a < 80 ? cells[row][c + a] : blank();
            break;
        case 'L':
            for (int i = 0; i < a && row >= top && row <= bottom; ++i) {
                int t = top;
                top = row;
                scroll_down();
                top = t;
            }
            break;
        case 'M':
            for (int i = 0; i < a && row >= top && row <= bottom; ++i) {
                int t = top;
                top = row;
                scroll_up();
                top = t;
            }
            break;
        case 'S':
            for (int i = 0; i < a; ++i)
                scroll_up();
            break;
        case 'T':
            for (int i = 0; i < a; ++i)
                scroll_down();
            break;
        case 'r':
            top = arg(0, 1) - 1, bottom = std::min(24, arg(1, 25) - 1);
            row = col = 0;
            break;
        case 'b': {
            if (col > 0 || wrap) {
                vt_cell last = cells[row][col > 0 ? col - 1 : 0];
                vt_cell keep = pen;
                pen = last;
                for (int i = 0; i < a; ++i)
                    put(last.ch);
                pen = keep;
            }
            break;
        }
        case 'm': sgr(); break;
        case 'h':
        case 'l':
            if (priv)
                for (int i = 0; i < nargs(); ++i) {
                    int m = arg(i, 0);
                    if (m == 25) cursor_shown = f == 'h';
                    if (m == 1049 && f == 'h') {
                        for (int r = 0; r < 25; ++r)
                            erase(r, 0, 79);
                    }
                }
            break;
        case 'q': shape = arg(0, 0); break;
        default: break;
        }
    }

    void feed(const char *s, size_t n) {
        for (size_t i = 0; i < n; ++i)
            byte(uint8_t(s[i]));
    }

    void byte(uint8_t b) {
        if (state == 5) {  // a string (OSC): up to BEL or ST
            if (b == 7 || b == 0x9C) state = 0;
            if (b == 0x1B) state = 1;
            return;
        }
        if (state == 1) {
            state = 0;
            switch (b) {
            case '[': state = 2, params.clear(); return;
            case '(': state = 3; return;
            case ')': state = 4; return;
            case ']': state = 5; return;
            case 'M':
                if (row == top)
                    scroll_down();
                else if (row > 0)
                    --row;
                return;
            case '7': saved_row = row, saved_col = col; return;
            case '8': row = saved_row, col = saved_col; return;
            case '\\': return;
            default: return;  // ESC =, ESC >, ...
            }
        }
        if (state == 3 || state == 4) {
            (state == 3 ? g0_acs : g1_acs) = b == '0';
            state = 0;
            return;
        }
        if (state == 2) {
            if ((b >= '0' && b <= '9') || b == ';' || b == '?' || b == '>' || b == ' ' || b == '!') {
                if (b != ' ' && b != '!') params += char(b);
                return;
            }
            state = 0;
            csi(char(b));
            return;
        }
        if (u_left > 0 && (b & 0xC0) == 0x80) {
            u = u << 6 | (b & 0x3F);
            if (--u_left == 0) put(u);
            return;
        }
        u_left = 0;
        switch (b) {
        case 0x1B: state = 1; return;
        case '\r': col = 0, wrap = false; return;
        case '\n': line_feed(), wrap = false; return;
        case '\b':
            if (col > 0 && !wrap) --col;
            wrap = false;
            return;
        case '\t': col = std::min(79, (col / 8 + 1) * 8), wrap = false; return;
        case 0x0E: shifted = true; return;
        case 0x0F: shifted = false; return;
        case 7: return;
        default: break;
        }
        if (b < 0x20) return;
        if (b < 0x80) {
            put(b);
        } else if ((b & 0xE0) == 0xC0) {
            u = b & 0x1F, u_left = 1;
        } else if ((b & 0xF0) == 0xE0) {
            u = b & 0x0F, u_left = 2;
        } else if ((b & 0xF8) == 0xF0) {
            u = b & 0x07, u_left = 3;
        }
    }
};

namespace vt_cost {

inline int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
inline int cup(int r, int c) { return 4 + digits(r + 1) + digits(c + 1); }
inline int hpa(int c) { return 3 + digits(c + 1); }
inline int utf8_len(char32_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4; }
inline int glyph(const vt_cell &c) { return c.acs ? 1 : utf8_len(c.ch); }

inline int colour(int n, bool fg) {
    if (n < 8) return 2;            // 3n, 4n
    if (n < 16) return fg ? 2 : 3;  // 9n, 10n
    return 5 + digits(n);           // 38;5;n
}

// One SGR sequence from `from` to `to`; 0 when they look the same.
inline int sgr(const vt_cell &from, const vt_cell &to) {
    if (from.fg == to.fg && from.bg == to.bg && from.flags == to.flags) return 0;
    bool reset = (from.flags & ~to.flags) || (from.fg >= 0 && to.fg < 0) || (from.bg >= 0 && to.bg < 0);
    int len = 0, count = 0;
    uint8_t have = reset ? 0 : from.flags;
    if (reset) len += 1, ++count;
    for (int bit = 0; bit < 6; ++bit)
        if ((to.flags & ~have) & (1 << bit)) len += 1, ++count;
    if (to.fg >= 0 && (reset || to.fg != from.fg)) len += colour(to.fg, true), ++count;
    if (to.bg >= 0 && (reset || to.bg != from.bg)) len += colour(to.bg, false), ++count;
    if (reset && count == 1) return 3;  // ESC [ m
    return 3 + len + (count - 1);
}

}  // namespace vt_cost

inline size_t vt_least_bytes(const vt_model &a, const vt_model &b) {
    using namespace vt_cost;
    int row = a.row, col = a.col;
    bool known = !a.wrap;
    vt_cell pen = a.pen;
    bool acs = a.acs_now();
    size_t n = 0;
    auto move = [&](int r, int c) {
        if (known && row == r && col == c) return;
        int cost = cup(r, c);
        if (known && row == r) {
            cost = std::min(cost, hpa(c));
            if (col == c + 1) cost = 1;
            if (col < c && c - col <= 4) {
                int gap = 0;
                bool same = true;
                for (int x = col; x < c; ++x) {
                    const vt_cell &g = b.cells[r][x];
                    same = same && g.fg == pen.fg && g.bg == pen.bg && g.flags == pen.flags && g.acs == acs;
                    gap += glyph(g);
                }
                if (same) cost = std::min(cost, gap);
            }
        }
        n += size_t(cost);
        row = r, col = c, known = true;
    };
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const vt_cell &want = b.cells[r][c];
            if (a.cells[r][c] == want) continue;
            move(r, c);
            n += size_t(sgr(pen, want));
            pen = want;
            if (want.acs != acs) n += 3, acs = want.acs;
            n += size_t(glyph(want));
            if (++col == 80) known = false;
        }
    if (b.cursor_shown) move(b.row, b.col);
    if (b.cursor_shown != a.cursor_shown) n += 6;
    if (b.shape != a.shape) n += 5;
    return n;
}
