// SPDX-License-Identifier: MIT
// A model of an xterm's 80 x 25 screen, enough for what curses and the
// terminal host send, and the least number of bytes that take one screen to
// another on an xterm-256color terminal (vt_least_bytes, below the model).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
    // What ESC 7 saves and ESC 8 puts back.
    int saved_row = 0, saved_col = 0;
    vt_cell saved_pen;
    bool saved_g0 = false, saved_g1 = false, saved_shifted = false;
    char32_t last = 0;  // the last character written, for REP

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
        last = ch;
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
        // Attributes, modes and REP leave a cursor waiting at the margin
        // where it is; moves and erases take it off.
        if (!std::strchr("mhlqbt", f)) wrap = false;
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
        case 'b':  // REP: the last character again, in the pen of now
            for (int i = 0; last && i < a; ++i)
                put(last);
            break;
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
            case '7':
                saved_row = row, saved_col = col, saved_pen = pen;
                saved_g0 = g0_acs, saved_g1 = g1_acs, saved_shifted = shifted;
                return;
            case '8':
                row = saved_row, col = saved_col, pen = saved_pen, wrap = false;
                g0_acs = saved_g0, g1_acs = saved_g1, shifted = saved_shifted;
                return;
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

// ---- the least bytes ----------------------------------------------------------
//
// vt_least_bytes(a, b): the fewest bytes that make an xterm-256color
// terminal showing `a` show `b`, over these plans. The cells are taken in
// reading order, a row at a time; a cell that looks the same in both is
// left alone (a blank's foreground, bold and blink do not show). Within a
// row the cursor only moves on, and each step is one of:
//
// - write the cell (its glyph, after an SGR to its attributes and a change
//   of character set where needed), changed or not, so that writing a few
//   cells again can be cheaper than a move; after the last column the next
//   glyph goes to the next row's first (the terminal wraps late);
// - REP: the glyph just written again k times (ESC [ k b), where it is of
//   one byte;
// - EL (ESC [ K): the rest of the row blank, in the pen's background;
// - ECH (ESC [ n X): n cells blank, the cursor staying, then a move on;
// - an SGR alone, so that an erase after it has the right background;
// - a move on to the next cell that needs writing.
//
// A move, within a row or to the next row that needs anything, is the
// cheapest of CUP (ESC [ r ; c H, with the parameters left out that are 1),
// or a vertical part (VPA ESC [ r d, CUU, CUD with a count, LF) and a
// horizontal one (HPA ESC [ c G, CUF, CUB with a count, backspaces, CR, CR
// and CUF). A cursor waiting at the margin moves by CR, HPA or CUP first.
// SGR sequences are the cheapest of turning attributes off one by one (22,
// 24, 25, 27, 28, 39, 49) or a reset (an empty first parameter) and the
// rest; colours as 3n/4n, 9n/10n or 38;5;n. The line-drawing set is chosen
// by SO/SI where G1 holds what is wanted, else by designating it (ESC ( 0).
// At the end the cursor goes where `b` has it: by a move, by writing again
// the cells before it on its row, or by ESC 7 at the start and ESC 8 at the
// end (which also put back the pen); then it is shown
// or hidden (ESC [ ? 25 h/l) and shaped (ESC [ n SP q).
//
// Not among the plans: erasing the screen (ED), inserting or deleting
// characters or lines, scrolling, tabs; a program that uses them may need
// fewer bytes than this.

namespace vt_least {

inline int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
inline int count(int n) { return n > 1 ? digits(n) : 0; }  // a count of 1 is left out
inline int utf8_len(char32_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4; }
inline int glyph(const vt_cell &c) { return c.acs ? 1 : utf8_len(c.ch); }

struct pen {
    int16_t fg = -1, bg = -1;
    uint8_t flags = 0;
    bool operator==(const pen &) const = default;
};
inline pen pen_of(const vt_cell &c) { return {c.fg, c.bg, c.flags}; }

// Blank to the eye: a space, or anything invisible, neither underlined nor
// reversed.
inline bool blankish(const vt_cell &c) { return ((c.ch == ' ' && !c.acs) || (c.flags & 32)) && !(c.flags & (4 | 16)); }
inline bool same_look(const vt_cell &x, const vt_cell &y) {
    bool bx = blankish(x), by = blankish(y);
    if (bx || by) return bx && by && x.bg == y.bg;
    return x == y;
}
// The cell a glyph of `t` written with pen p leaves, and whether it looks as t.
inline bool draws(const pen &p, const vt_cell &t, const vt_cell &want) {
    vt_cell w = t;
    w.fg = p.fg, w.bg = p.bg, w.flags = p.flags;
    return same_look(w, want);
}
inline vt_cell erased(int16_t bg) {
    vt_cell c;
    c.bg = bg;
    return c;
}

inline int colour(int n, bool fg) {
    if (n < 8) return 2;            // 3n, 4n
    if (n < 16) return fg ? 2 : 3;  // 9n, 10n
    return 5 + digits(n);           // 38;5;n
}

// One SGR sequence from `from` to `to`; 0 when they are the same.
inline int sgr(const pen &from, const pen &to) {
    if (from == to) return 0;
    // Each parameter's length; the sequence is ESC [ params m with a ';'
    // between two.
    auto seq = [](int len, int n) { return 3 + len + (n > 0 ? n - 1 : 0); };
    auto on = [&](uint8_t have, int &len, int &n) {
        for (int bit = 0; bit < 6; ++bit)
            if ((to.flags & ~have) & (1 << bit)) len += 1, ++n;
    };
    // Off one by one, then on.
    int len = 0, n = 0;
    uint8_t have = from.flags;
    if ((from.flags & 3) & ~to.flags) len += 2, ++n, have &= uint8_t(~3);  // 22: bold and dim off
    for (int bit : {2, 3, 4, 5})
        if ((from.flags & ~to.flags) & (1 << bit)) len += 2, ++n, have &= uint8_t(~(1 << bit));
    on(have, len, n);
    if (to.fg != from.fg) len += to.fg < 0 ? 2 : colour(to.fg, true), ++n;
    if (to.bg != from.bg) len += to.bg < 0 ? 2 : colour(to.bg, false), ++n;
    int best = seq(len, n);
    // A reset (an empty parameter), then what is wanted.
    len = 0, n = 1;
    on(0, len, n);
    if (to.fg >= 0) len += colour(to.fg, true), ++n;
    if (to.bg >= 0) len += colour(to.bg, false), ++n;
    return std::min(best, seq(len, n));
}

// The character sets: G0 and G1 hold the line-drawing set or not, SO
// selects G1.
struct charset {
    bool g0 = false, g1 = false, shifted = false;
    bool now() const { return shifted ? g1 : g0; }
    int code() const { return g0 | g1 << 1 | shifted << 2; }
    static charset of(int k) { return {bool(k & 1), bool(k & 2), bool(k & 4)}; }
};
inline int choose(charset &cs, bool acs) {
    if (cs.now() == acs) return 0;
    if ((cs.shifted ? cs.g0 : cs.g1) == acs) {
        cs.shifted = !cs.shifted;  // SI or SO
        return 1;
    }
    (cs.shifted ? cs.g1 : cs.g0) = acs;  // ESC ( 0, ESC ( B, or ESC ) ...
    return 3;
}

inline int cup(int r, int c) { return 3 + (r > 0 ? digits(r + 1) : 0) + (c > 0 ? 1 + digits(c + 1) : 0); }
inline int hpa(int c) { return 3 + (c > 0 ? digits(c + 1) : 0); }
inline int vpa(int r) { return 3 + (r > 0 ? digits(r + 1) : 0); }
inline int relative(int n) { return 3 + count(n); }  // CUF, CUB, CUU, CUD

inline int horizontal(int from, int to) {
    if (from == to) return 0;
    if (to == 0) return 1;  // CR
    int best = std::min(hpa(to), 1 + relative(to));
    if (to > from) return std::min(best, relative(to - from));
    return std::min({best, from - to, relative(from - to)});  // backspaces, CUB
}
inline int vertical(int from, int to) {
    if (from == to) return 0;
    int best = vpa(to);
    if (to > from) return std::min({best, to - from, relative(to - from)});  // LFs, CUD
    return std::min(best, relative(from - to));
}
// From (r0, c0), or from the margin of row r0 where the cursor waits, to (r1, c1).
inline int move(int r0, int c0, bool waiting, int r1, int c1) {
    if (!waiting && r0 == r1 && c0 == c1) return 0;
    int best = cup(r1, c1);
    if (!waiting) return std::min(best, vertical(r0, r1) + horizontal(c0, c1));
    best = std::min(best, 1 + vertical(r0, r1) + horizontal(0, c1));
    return std::min(best, hpa(c1) + vertical(r0, r1));
}

inline int rep(int k) { return 3 + count(k); }
inline int ech(int n) { return 3 + count(n); }
constexpr int el = 3;

// A state of the search: the pen and character set, and within a row the
// background of an EL at or before the cursor (0 none, else bg + 2) and
// whether the cursor is still waiting at the margin of the row before; across
// rows the cursor's row and column (80: waiting at the margin).
inline uint64_t pen_key(const pen &p) { return uint64_t(p.fg + 1) | uint64_t(p.bg + 1) << 9 | uint64_t(p.flags) << 18; }
inline pen key_pen(uint64_t k) {
    return {int16_t(int(k & 511) - 1), int16_t(int(k >> 9 & 511) - 1), uint8_t(k >> 18 & 63)};
}
inline uint64_t row_key(const pen &p, charset cs, int ov, bool wrapped) {
    return pen_key(p) | uint64_t(cs.code()) << 24 | uint64_t(ov) << 27 | uint64_t(wrapped) << 37;
}
inline uint64_t at_key(const pen &p, charset cs, int row, int col) {
    return pen_key(p) | uint64_t(cs.code()) << 24 | uint64_t(col) << 27 | uint64_t(row) << 34;
}

struct state {
    uint64_t key;
    int cost;
};
inline void relax(std::vector<state> &v, uint64_t key, int cost) {
    for (state &s : v)
        if (s.key == key) {
            s.cost = std::min(s.cost, cost);
            return;
        }
    v.push_back({key, cost});
}

// Row r from `was` to `want`, from each of the states before it; the states
// after it.
inline std::vector<state> row_pass(const vt_cell *was, const vt_cell *want, int r, const std::vector<state> &before) {
    std::vector<state> at[81], out;
    int first = 0;
    while (same_look(was[first], want[first]))
        ++first;
    for (const state &g : before) {
        pen p = key_pen(g.key);
        charset cs = charset::of(int(g.key >> 24 & 7));
        int gc = int(g.key >> 27 & 127), gr = int(g.key >> 34 & 31);
        for (int x = 0; x <= first; ++x)
            relax(at[x], row_key(p, cs, 0, false), g.cost + move(gr, gc == 80 ? 79 : gc, gc == 80, r, x));
        if (gc == 80 && gr == r - 1) relax(at[0], row_key(p, cs, 0, true), g.cost);
    }
    for (int x = 0; x <= 80; ++x) {
        std::vector<state> &here = at[x];
        if (x < 80) {
            // An SGR alone, for an erase: to the background of a blank to
            // come, or to the attributes of a cell to come on that background.
            pen bgs[8], pens[8];
            int n_bgs = 0, n_pens = 0;
            for (int y = x; y < 80; ++y) {
                const vt_cell &t = want[y];
                if (blankish(t)) {
                    bool seen = false;
                    for (int i = 0; i < n_bgs; ++i)
                        seen = seen || bgs[i].bg == t.bg;
                    if (!seen && n_bgs < 8) bgs[n_bgs++].bg = t.bg;
                } else {
                    bool seen = false;
                    for (int i = 0; i < n_pens; ++i)
                        seen = seen || pens[i] == pen_of(t);
                    if (!seen && n_pens < 8) pens[n_pens++] = pen_of(t);
                }
            }
            for (size_t i = 0, n = here.size(); i < n; ++i) {
                state s = here[i];
                if (s.key >> 37 & 1) continue;
                pen p = key_pen(s.key);
                uint64_t rest = s.key & ~uint64_t(0xFFFFFF);
                for (int j = 0; j < n_bgs; ++j) {
                    if (bgs[j].bg == p.bg) continue;
                    pen q = p;
                    q.bg = bgs[j].bg;
                    relax(here, rest | pen_key(q), s.cost + sgr(p, q));
                    for (int k = 0; k < n_pens; ++k)
                        if (pens[k].bg == q.bg) relax(here, rest | pen_key(pens[k]), s.cost + sgr(p, pens[k]));
                }
            }
            // EL.
            for (size_t i = 0, n = here.size(); i < n; ++i) {
                state s = here[i];
                pen p = key_pen(s.key);
                int ov = int(s.key >> 27 & 1023);
                if ((s.key >> 37 & 1) || ov == p.bg + 2) continue;
                relax(here, (s.key & ~(uint64_t(1023) << 27)) | uint64_t(p.bg + 2) << 27, s.cost + el);
            }
        }
        for (size_t i = 0; i < here.size(); ++i) {
            state s = here[i];
            pen p = key_pen(s.key);
            charset cs = charset::of(int(s.key >> 24 & 7));
            int ov = int(s.key >> 27 & 1023);
            bool wrapped = s.key >> 37 & 1;
            auto now = [&](int y) { return ov ? erased(int16_t(ov - 2)) : was[y]; };
            auto needs = [&](int y) { return !same_look(now(y), want[y]); };
            auto next_need = [&](int y) {
                while (y < 80 && !needs(y))
                    ++y;
                return y;
            };
            int nn = next_need(x);
            if (!wrapped && nn == 80) relax(out, at_key(p, cs, r, x), s.cost);
            if (x == 80) continue;
            if (!wrapped && nn > x && nn < 80)
                relax(at[nn], row_key(p, cs, ov, false), s.cost + move(r, x, false, r, nn));
            // Writing the cell, and REP.
            const vt_cell &t = want[x];
            pen ways[2];
            int n_ways = 0;
            if (draws(p, t, t)) {
                ways[n_ways++] = p;
            } else {
                ways[n_ways++] = pen_of(t);
                if (blankish(t)) ways[n_ways++] = {p.fg, t.bg, uint8_t(p.flags & ~(4 | 16 | 32))};
            }
            for (int w = 0; w < n_ways; ++w) {
                const pen &q = ways[w];
                charset after = cs;
                int shift = choose(after, t.acs);
                // Waiting at the margin, the glyph must come next.
                if (wrapped && (!(q == p) || shift)) continue;
                int cost = s.cost + sgr(p, q) + shift + glyph(t);
                uint64_t k = row_key(q, after, ov, false);
                relax(at[x + 1], k, cost);
                // terminfo's rep repeats a character of one byte (%c); so
                // does tmux, which also answers to xterm-256color.
                if (glyph(t) == 1)
                    for (int more = 1; x + more < 80 && draws(q, t, want[x + more]); ++more)
                        relax(at[x + 1 + more], k, cost + rep(more));
            }
            // ECH over cells up to a changed one, then a move on.
            if (wrapped) continue;
            for (int y = x; y < 80 && same_look(erased(p.bg), want[y]); ++y) {
                if (!needs(y)) continue;
                int cost = s.cost + ech(y - x + 1), q = next_need(y + 1);
                if (q == 80)
                    relax(out, at_key(p, cs, r, x), cost);
                else
                    relax(at[q], row_key(p, cs, ov, false), cost + move(r, x, false, r, q));
            }
        }
    }
    return out;
}

// The cursor from column `from` on to `to` of a row by writing its cells
// again in the pen and set of now; -1 where a cell needs another pen (an
// SGR and a glyph cost more than CUF over the few cells where writing
// could be cheaper).
inline int rewrite(const vt_cell *row, int from, int to, const pen &p, charset cs) {
    int cost = 0;
    for (int x = from; x < to; ++x) {
        if (!draws(p, row[x], row[x])) return -1;
        cost += choose(cs, row[x].acs) + glyph(row[x]);
    }
    return cost;
}

}  // namespace vt_least

inline size_t vt_least_bytes(const vt_model &a, const vt_model &b) {
    using namespace vt_least;
    charset cs{a.g0_acs, a.g1_acs, a.shifted};
    std::vector<state> states = {{at_key(pen_of(a.pen), cs, a.row, a.wrap ? 80 : a.col), 0}};
    for (int r = 0; r < 25; ++r) {
        bool changed = false;
        for (int c = 0; c < 80 && !changed; ++c)
            changed = !same_look(a.cells[r][c], b.cells[r][c]);
        if (changed) states = row_pass(a.cells[r], b.cells[r], r, states);
    }
    int best = -1;
    for (const state &s : states) {
        int cost = s.cost;
        if (b.cursor_shown) {
            int col = int(s.key >> 27 & 127), row = int(s.key >> 34 & 31);
            bool waiting = col == 80;
            int m = waiting && b.wrap && row == b.row ? 0 : move(row, waiting ? 79 : col, waiting, b.row, b.col);
            if (!waiting && row == b.row && col < b.col) {
                int w = rewrite(b.cells[row], col, b.col, key_pen(s.key), charset::of(int(s.key >> 24 & 7)));
                if (w >= 0) m = std::min(m, w);
            }
            // ESC 7 before everything and ESC 8 after: back where it started.
            if (!a.wrap) m = std::min(m, 4 + move(a.row, a.col, false, b.row, b.col));
            cost += m;
        }
        if (best < 0 || cost < best) best = cost;
    }
    if (b.cursor_shown != a.cursor_shown) best += 6;
    if (b.cursor_shown && b.shape != a.shape) best += 4 + (b.shape ? digits(b.shape) : 0);
    return size_t(best);
}
