// SPDX-License-Identifier: MIT
// What the terminal shows, and the bytes that change it into the next page.
#include "host/terminal/render.h"

#include <cstring>

#include "host/cell_style.h"

namespace qox1::detail {

using namespace qox1::pc;

// Constant-initialised: the host fills them before main, perhaps before
// dynamic initialisers of this file would run.
constinit render_caps rcaps;
constinit render_glyph rglyphs[256];

namespace {

// A cell's look on the terminal, reduced to what its sequences set.
struct look {
    int8_t fg = -1, bg = -1;
    bool bold = false, blink = false, rev = false, ul = false;
    bool operator==(const look &) const = default;
};

constinit look styles[256];  // per PC attribute, for styles_mode
constinit int styles_mode = -1, styles_colours = -1;
bool styles_colour = false;
constinit bool blank_invisible[256];

struct shown_cell {
    uint8_t ch = 0, attr = 0;
    bool valid = false;
};
constinit shown_cell shown[screen_rows][screen_cols];

// The terminal's state as the bytes sent so far leave it.
constinit look pen;
constinit bool pen_known = false;
constinit bool acs_on = false, acs_known = false;
constinit int at_row = 0, at_col = 0;
constinit bool at_known = false;
constinit int cursor_look = -1;  // render_cursor, or -1 unknown

constinit char out[256 * 1024];
constinit size_t out_len = 0;

void put(const char *s, size_t n) {
    if (out_len + n > sizeof out) return;  // cannot happen: a frame is far smaller
    std::memcpy(out + out_len, s, n);
    out_len += n;
}
void put(const char *s) { put(s, std::strlen(s)); }

// SGR parameters gathered into one sequence: "\e[1m" then "\e[31m" go out
// as "\e[1;31m".
constinit char sgr_params[64];
constinit size_t sgr_len = 0;

void sgr_flush() {
    if (sgr_len == 0) return;
    put("\x1b[", 2);
    // A lone reset goes as the terminal's own short form.
    if (!(sgr_len == 1 && sgr_params[0] == '0')) put(sgr_params, sgr_len);
    put("m", 1);
    sgr_len = 0;
}

// The parameters of a string that is one SGR sequence and nothing else, or
// nullptr.
const char *sgr_only(const char *s, size_t &n) {
    if (s[0] != '\x1b' || s[1] != '[') return nullptr;
    const char *p = s + 2;
    while ((*p >= '0' && *p <= '9') || *p == ';')
        ++p;
    if (p[0] != 'm' || p[1] != 0) return nullptr;
    n = size_t(p - (s + 2));
    return s + 2;
}

void attr_string(const char *s) {
    size_t n;
    if (const char *params = sgr_only(s, n)) {
        if (n == 0) params = "0", n = 1;
        if (sgr_len + n + 1 > sizeof sgr_params) sgr_flush();
        if (sgr_len) sgr_params[sgr_len++] = ';';
        std::memcpy(sgr_params + sgr_len, params, n);
        sgr_len += n;
        return;
    }
    sgr_flush();
    put(s);
}

void make_styles(int mode) {
    if (mode == styles_mode && rcaps.colours == styles_colours && rcaps.colour == styles_colour) return;
    styles_mode = mode, styles_colours = rcaps.colours, styles_colour = rcaps.colour;
    for (int a = 0; a < 256; ++a) {
        cell_style s = style_of(uint8_t(a), mode, rcaps.colours);
        look l;
        if (mode != 7 && rcaps.colour) l.fg = int8_t(s.fg), l.bg = int8_t(s.bg);
        if (!s.invisible) l.bold = s.bold, l.blink = s.blink, l.rev = s.reverse, l.ul = s.underline;
        styles[a] = l;
        blank_invisible[a] = s.invisible;
    }
}

void set_pen(const look &want) {
    if (pen_known && want == pen) return;
    bool reset = !pen_known || (pen.bold && !want.bold) || (pen.blink && !want.blink) || (pen.rev && !want.rev) ||
                 (pen.ul && !want.ul) || (pen.fg >= 0 && want.fg < 0) || (pen.bg >= 0 && want.bg < 0);
    if (reset) {
        // Terminals whose reset also selects the normal character set say
        // so with that sequence before or after it; it need not go while
        // that set is the one in use.
        char s[sizeof rcaps.sgr0];
        std::strcpy(s, rcaps.sgr0);
        size_t n = std::strlen(s), r = std::strlen(rcaps.rmacs);
        if (r && r < n) {
            bool front = std::strncmp(s, rcaps.rmacs, r) == 0, back = std::strcmp(s + n - r, rcaps.rmacs) == 0;
            if ((front || back) && acs_known && !acs_on) {
                if (front)
                    std::memmove(s, s + r, n - r + 1);
                else
                    s[n - r] = 0;
            }
            if (front || back) acs_on = false, acs_known = true;
        }
        attr_string(s);
        pen = look{};
    }
    if (want.bold && !pen.bold) attr_string(rcaps.bold);
    if (want.blink && !pen.blink) attr_string(rcaps.blink);
    if (want.rev && !pen.rev) attr_string(rcaps.rev);
    if (want.ul && !pen.ul) attr_string(rcaps.smul);
    if (want.fg >= 0 && want.fg != pen.fg) attr_string(rcaps.setaf[want.fg]);
    if (want.bg >= 0 && want.bg != pen.bg) attr_string(rcaps.setab[want.bg & 7]);
    sgr_flush();
    pen = want;
    pen_known = true;
}

void set_acs(bool on) {
    if (acs_known && acs_on == on) return;
    put(on ? rcaps.smacs : rcaps.rmacs);
    acs_on = on, acs_known = true;
}

const render_glyph &glyph_of(uint8_t ch, uint8_t attr) { return rglyphs[blank_invisible[attr] ? ' ' : ch]; }

// The cursor to (r, c) of the terminal, the cheapest way: a column move on
// its own row, or writing again the few cells in between when they look as
// the pen draws.
void move_to(int r, int c) {
    if (at_known && at_row == r && at_col == c) return;
    char *cup = rcaps.cup[r][c];
    if (!cup[0] && rcaps.cup_fill) rcaps.cup_fill(r, c, cup, sizeof rcaps.cup[r][c]);
    size_t cost = std::strlen(cup);
    const char *best = cup;
    if (at_known && at_row == r) {
        if (!rcaps.hpa[c][0] && rcaps.hpa_fill) rcaps.hpa_fill(c, rcaps.hpa[c], sizeof rcaps.hpa[c]);
        size_t h = std::strlen(rcaps.hpa[c]);
        if (h && h < cost) best = rcaps.hpa[c], cost = h;
        size_t b = std::strlen(rcaps.cub1);
        if (at_col == c + 1 && b && b < cost) best = rcaps.cub1, cost = b;
        if (at_col < c && c - at_col <= 4) {
            size_t gap = 0;
            bool same = pen_known && acs_known;
            for (int x = at_col; same && x < c; ++x) {
                const shown_cell &s = shown[r][x];
                const render_glyph &g = glyph_of(s.ch, s.attr);
                same = s.valid && styles[s.attr] == pen && g.acs == acs_on;
                gap += g.len;
            }
            if (same && gap < cost) {
                for (int x = at_col; x < c; ++x) {
                    const render_glyph &g = glyph_of(shown[r][x].ch, shown[r][x].attr);
                    put(g.bytes, g.len);
                }
                at_col = c;
                return;
            }
        }
    }
    put(best, cost);
    at_row = r, at_col = c, at_known = true;
}

}  // namespace

void render_forget(bool cleared) {
    for (auto &row : shown)
        for (auto &c : row)
            c.valid = false;
    pen_known = acs_known = at_known = cleared;
    pen = look{};
    acs_on = false;
    at_row = at_col = 0;
    cursor_look = -1;
}

const char *render_frame(const uint8_t *page, int mode, int top, int rows, int row, int col, render_cursor look_of,
                         size_t &len, bool ready) {
    out_len = 0;
    make_styles(mode);
    // Hidden first, so that it does not show wandering over the cells.
    if (look_of == cursor_hidden && cursor_look != cursor_hidden) {
        put(rcaps.civis);
        cursor_look = cursor_hidden;
    }
    for (int r = 0; r < rows; ++r) {
        const uint8_t *src = page + (top + r) * row_bytes;
        for (int c = 0; c < screen_cols; ++c) {
            uint8_t ch = src[cell_bytes * c], attr = src[cell_bytes * c + 1];
            shown_cell &s = shown[r][c];
            if (s.valid && s.ch == ch && s.attr == attr) continue;
            if (rcaps.last_cell_scrolls && r == rcaps.rows - 1 && c == screen_cols - 1) continue;
            move_to(r, c);
            const render_glyph &g = glyph_of(ch, attr);
            set_pen(styles[attr]);
            set_acs(g.acs);
            put(g.bytes, g.len);
            s = {ch, attr, true};
            // At the right margin the terminal's cursor waits to wrap; where
            // it stands then is up to the terminal.
            if (++at_col == screen_cols) at_known = false;
        }
    }
    if (look_of != cursor_hidden) {
        move_to(row, col);
        if (cursor_look == cursor_hidden || cursor_look < 0) put(rcaps.cnorm);
        if (cursor_look != look_of) put(look_of == cursor_block ? rcaps.block : rcaps.underline);
        cursor_look = look_of;
        if (ready && out_len > 0 && row < rows && col < screen_cols && shown[row][col].valid)
            set_pen(styles[shown[row][col].attr]);
    }
    len = out_len;
    return out;
}

bool render_send(int fd, const char *ahead, size_t ahead_len, const char *frame, size_t len,
                 const output_calls &calls) {
    iovec parts[2] = {{const_cast<char *>(ahead), ahead_len}, {const_cast<char *>(frame), len}};
    if (output_write(fd, parts, 2, calls) == ahead_len + len) return true;
    render_forget();
    return false;
}

}  // namespace qox1::detail
