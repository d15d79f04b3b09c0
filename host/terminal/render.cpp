// SPDX-License-Identifier: MIT
// What the terminal shows, and the bytes that change it into the next page.
//
// A frame takes the rows in reading order. On each row the cursor moves on
// from one cell that must change to the next, by the cheapest move the
// terminal has or by writing again the few cells in between; a run of one
// character of one byte goes as the character and a repeat; blanks go as
// an erase of the rest of the row or of a few cells where that is cheaper.
// Whether to erase the rest of a row, and from where, is settled by trying
// each place on the row without sending anything.
#include "host/terminal/render.h"

#include <algorithm>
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

// A cell as the terminal shows it, as one number; 0 where that is not
// known. A blank shows only its background (a space's foreground, bold and
// blink do not show): blank_key and the background + 1. Any other cell:
// glyph_key, its glyph (the PC code drawn) and the first PC attribute of its
// look.
constexpr uint32_t blank_key = 0x80000000u;
constexpr uint32_t glyph_key = 0x01000000u;

constexpr size_t too_dear = 1u << 20;  // a way the terminal lacks

// The terminal as the bytes sent so far leave it.
struct terminal_at {
    look pen;
    bool pen_known = false;
    bool acs_on = false, acs_known = false;
    int row = 0, col = 0;
    bool known = false;    // where the cursor is
    bool waiting = false;  // at the last column, waiting to wrap (known too)
};

struct render_state {
    uint32_t shown[screen_rows][screen_cols] = {};
    terminal_at at;
    int cursor_look = -1;  // render_cursor, or -1 unknown

    // The looks of the PC's attributes in styles_mode on styles_colours
    // colours.
    look styles[256] = {};
    uint8_t look_attr[256] = {};  // the first attribute of the same look
    bool invisible[256] = {};     // its characters show as blanks
    bool blank_glyph[256] = {};   // the glyph of this code is a plain space
    int styles_mode = -1, styles_colours = -1;
    bool styles_colour = false;

    // Lengths of the strings of the caps, found the first time: 0 not yet,
    // 255 where the terminal lacks it.
    uint8_t param_len[param_count][screen_cols + 1] = {};
    uint8_t cup_len[screen_rows][screen_cols] = {};
    uint8_t hpa_len[screen_cols] = {};
    // The last few changes of pen worked out, by what they change from and to.
    struct pen_change {
        uint32_t key = 0;  // 0: none
        uint8_t len = 0;
        bool normal_set = false;  // the change selects the normal character set
        char bytes[40] = {};
    } pen_changes[64];

    size_t out_len = 0;  // the length of the frame being built in frame_bytes
};

// Where frames are built. What the bytes were is no state of the
// renderer's: a reset leaves them, so that memory of the size of the
// largest frame is never written for nothing.
constinit char frame_bytes[128 * 1024];

constinit render_state rs;

// Where bytes go: into the frame, or only counted while a way is tried.
struct sink {
    bool emit;
    size_t n = 0;
    void put(const char *s, size_t len) {
        n += len;
        if (!emit || rs.out_len + len > sizeof frame_bytes) return;  // a frame is far smaller
        std::memcpy(frame_bytes + rs.out_len, s, len);
        rs.out_len += len;
    }
    void put(const char *s) { put(s, std::strlen(s)); }
};

// ---- attributes ---------------------------------------------------------------

void make_styles(int mode) {
    if (mode == rs.styles_mode && rcaps.colours == rs.styles_colours && rcaps.colour == rs.styles_colour) return;
    rs.styles_mode = mode, rs.styles_colours = rcaps.colours, rs.styles_colour = rcaps.colour;
    int16_t first[1 << 13];  // by look, the first attribute that has it
    std::memset(first, 0xFF, sizeof first);
    for (int a = 0; a < 256; ++a) {
        cell_style s = style_of(uint8_t(a), mode, rcaps.colours);
        look l;
        if (mode != 7 && rcaps.colour) l.fg = int8_t(s.fg), l.bg = int8_t(s.bg);
        if (!s.invisible) l.bold = s.bold, l.blink = s.blink, l.rev = s.reverse, l.ul = s.underline;
        rs.styles[a] = l;
        rs.invisible[a] = s.invisible;
        int code = (l.fg + 1) | (l.bg + 1) << 5 | l.bold << 9 | l.blink << 10 | l.rev << 11 | l.ul << 12;
        if (first[code] < 0) first[code] = int16_t(a);
        rs.look_attr[a] = uint8_t(first[code]);
        const render_glyph &g = rglyphs[a];
        rs.blank_glyph[a] = g.len == 1 && g.bytes[0] == ' ' && !g.acs;
    }
}

uint8_t glyph_code(uint8_t ch, uint8_t attr) { return rs.invisible[attr] ? ' ' : ch; }

uint32_t key_of(uint8_t ch, uint8_t attr) {
    uint8_t g = glyph_code(ch, attr);
    const look &l = rs.styles[attr];
    if (rs.blank_glyph[g] && !l.ul && !l.rev) return blank_key | uint32_t(uint8_t(l.bg + 1));
    return glyph_key | uint32_t(g) << 8 | rs.look_attr[attr];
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

// Attribute strings gathered into as few sequences as they allow: "\e[1m"
// then "\e[31m" go out as "\e[1;31m".
struct sgr_builder {
    char bytes[160];
    size_t n = 0;
    char params[64];
    size_t params_len = 0;
    bool ok = true;  // false: a string it needed is one the terminal lacks

    void append(const char *s, size_t len) {
        if (n + len > sizeof bytes) return;
        std::memcpy(bytes + n, s, len);
        n += len;
    }
    void flush() {
        if (params_len == 0) return;
        append("\x1b[", 2);
        // A lone reset goes as the terminal's own short form.
        if (!(params_len == 1 && params[0] == '0')) append(params, params_len);
        append("m", 1);
        params_len = 0;
    }
    void add(const char *s) {
        if (!s[0]) {  // the terminal has no such string
            ok = false;
            return;
        }
        size_t len;
        if (const char *p = sgr_only(s, len)) {
            if (len == 0) p = "0", len = 1;
            if (params_len + len + 1 > sizeof params) flush();
            if (params_len) params[params_len++] = ';';
            std::memcpy(params + params_len, p, len);
            params_len += len;
            return;
        }
        flush();
        append(s, std::strlen(s));
    }
};

// The bytes that take the pen from `at` to `want`, by a reset and what is
// wanted, or by turning off and on only what differs where the terminal can
// turn each attribute off alone; the shorter. Returns whether the reset
// also left the normal character set chosen.
bool pen_bytes(const terminal_at &at, const look &want, sgr_builder &out) {
    const look &pen = at.pen;
    bool reset_needed = !at.pen_known || (pen.bold && !want.bold) || (pen.blink && !want.blink) ||
                        (pen.rev && !want.rev) || (pen.ul && !want.ul) || (pen.fg >= 0 && want.fg < 0) ||
                        (pen.bg >= 0 && want.bg < 0);
    // Off and on one by one.
    sgr_builder step;
    bool stepwise = at.pen_known && !(pen.fg >= 0 && want.fg < 0) && !(pen.bg >= 0 && want.bg < 0);
    if (stepwise) {
        if (pen.bold && !want.bold) step.add(rcaps.bold_off);
        if (pen.blink && !want.blink) step.add(rcaps.blink_off);
        if (pen.rev && !want.rev) step.add(rcaps.rev_off);
        if (pen.ul && !want.ul) step.add(rcaps.ul_off);
        stepwise = step.ok;
        if (want.bold && !pen.bold) step.add(rcaps.bold);
        if (want.blink && !pen.blink) step.add(rcaps.blink);
        if (want.rev && !pen.rev) step.add(rcaps.rev);
        if (want.ul && !pen.ul) step.add(rcaps.smul);
        if (want.fg >= 0 && want.fg != pen.fg) step.add(rcaps.setaf[want.fg]);
        if (want.bg >= 0 && want.bg != pen.bg) step.add(rcaps.setab[want.bg & 7]);
        step.flush();
    }
    if (!reset_needed) {
        out = step;
        return false;
    }
    // A reset. Terminals whose reset also selects the normal character set
    // say so with that sequence before or after it; it need not go while
    // that set is the one in use.
    sgr_builder reset;
    char s[sizeof rcaps.sgr0];
    std::strcpy(s, rcaps.sgr0);
    size_t n = std::strlen(s), r = std::strlen(rcaps.rmacs);
    bool normal_set = false;
    if (r && r < n) {
        bool front = std::strncmp(s, rcaps.rmacs, r) == 0, back = std::strcmp(s + n - r, rcaps.rmacs) == 0;
        if ((front || back) && at.acs_known && !at.acs_on) {
            if (front)
                std::memmove(s, s + r, n - r + 1);
            else
                s[n - r] = 0;
        }
        normal_set = front || back;
    }
    reset.add(s);
    if (want.bold) reset.add(rcaps.bold);
    if (want.blink) reset.add(rcaps.blink);
    if (want.rev) reset.add(rcaps.rev);
    if (want.ul) reset.add(rcaps.smul);
    if (want.fg >= 0) reset.add(rcaps.setaf[want.fg]);
    if (want.bg >= 0) reset.add(rcaps.setab[want.bg & 7]);
    reset.flush();
    if (stepwise && step.n <= reset.n) {
        out = step;
        return false;
    }
    out = reset;
    return normal_set;
}

int look_code(const look &l) {
    return (l.fg + 1) | (l.bg + 1) << 5 | l.bold << 9 | l.blink << 10 | l.rev << 11 | l.ul << 12;
}

// The change of pen from `at` to `want`, worked out once.
const render_state::pen_change &pen_change_of(const terminal_at &at, const look &want) {
    uint32_t from = at.pen_known ? uint32_t(look_code(at.pen)) : 0x1FFFu;
    uint32_t key =
        0x80000000u | from << 16 | uint32_t(at.acs_known) << 15 | uint32_t(at.acs_on) << 14 | uint32_t(look_code(want));
    render_state::pen_change &c = rs.pen_changes[(key ^ key >> 16) % 64];
    if (c.key == key) return c;
    sgr_builder b;
    bool normal_set = pen_bytes(at, want, b);
    c.key = b.n <= sizeof c.bytes ? key : 0;
    c.len = uint8_t(b.n), c.normal_set = normal_set;
    std::memcpy(c.bytes, b.bytes, b.n <= sizeof c.bytes ? b.n : 0);
    if (c.key == 0) {  // too long to keep: once more, for the caller
        static render_state::pen_change once;
        once = {0, uint8_t(b.n), normal_set, {}};
        std::memcpy(once.bytes, b.bytes, b.n < sizeof once.bytes ? b.n : sizeof once.bytes);
        return once;
    }
    return c;
}

size_t pen_cost(const terminal_at &at, const look &want) {
    if (at.pen_known && want == at.pen) return 0;
    return pen_change_of(at, want).len;
}

void set_pen(sink &o, terminal_at &at, const look &want) {
    if (at.pen_known && want == at.pen) return;
    const render_state::pen_change &c = pen_change_of(at, want);
    if (!o.emit) {
        o.n += c.len;
    } else if (c.key) {
        o.put(c.bytes, c.len);
    } else {
        sgr_builder b;
        pen_bytes(at, want, b);
        o.put(b.bytes, b.n);
    }
    if (c.normal_set) at.acs_on = false, at.acs_known = true;
    at.pen = want;
    at.pen_known = true;
}

void set_acs(sink &o, terminal_at &at, bool on) {
    if (at.acs_known && at.acs_on == on) return;
    o.put(on ? rcaps.smacs : rcaps.rmacs);
    at.acs_on = on, at.acs_known = true;
}

size_t acs_cost(const terminal_at &at, bool on) {
    if (at.acs_known && at.acs_on == on) return 0;
    return std::strlen(on ? rcaps.smacs : rcaps.rmacs);
}

// Whether writing the cell `key` again needs no attribute or character set.
bool draws(const terminal_at &at, uint32_t key) {
    if (key == 0 || !at.pen_known || !at.acs_known) return false;
    if (key & blank_key) {
        const look &p = at.pen;
        return !at.acs_on && p.bg == int8_t(int(key & 0xFF) - 1) && !p.rev && !p.ul;
    }
    return at.pen == rs.styles[key & 0xFF] && at.acs_on == rglyphs[key >> 8 & 0xFF].acs;
}

const render_glyph &glyph_of_key(uint32_t key) { return rglyphs[(key & blank_key) ? ' ' : key >> 8 & 0xFF]; }

// ---- moves ----------------------------------------------------------------------

const char *counted(render_param kind, int n) {
    if (!rcaps.has_param[kind] || n < 0 || n > screen_cols) return "";
    char *s = rcaps.param[kind][n];
    if (!s[0] && rcaps.param_fill) rcaps.param_fill(kind, n, s, sizeof rcaps.param[kind][n]);
    return s;
}
const char *cup_of(int r, int c) {
    char *cup = rcaps.cup[r][c];
    if (!cup[0] && rcaps.cup_fill) rcaps.cup_fill(r, c, cup, sizeof rcaps.cup[r][c]);
    return cup;
}
const char *hpa_of(int c) {
    char *h = rcaps.hpa[c];
    if (!h[0] && rcaps.hpa_fill) rcaps.hpa_fill(c, h, sizeof rcaps.hpa[c]);
    return h;
}

size_t len_or_dear(const char *s) { return s[0] ? std::strlen(s) : too_dear; }

size_t cached_len(uint8_t &len, const char *s) {
    if (len == 0) len = s[0] ? uint8_t(std::strlen(s)) : 255;
    return len == 255 ? too_dear : len;
}
size_t counted_len(render_param kind, int n) {
    if (!rcaps.has_param[kind] || n < 0 || n > screen_cols) return too_dear;
    return cached_len(rs.param_len[kind][n], counted(kind, n));
}
size_t cup_len(int r, int c) { return cached_len(rs.cup_len[r][c], cup_of(r, c)); }
size_t hpa_len(int c) { return rcaps.hpa_fill || rcaps.hpa[c][0] ? cached_len(rs.hpa_len[c], hpa_of(c)) : too_dear; }

// One way of moving part of the way: a string, perhaps sent several times.
struct step {
    const char *s = "";
    size_t len = too_dear;
    int times = 0;
    size_t cost() const { return times == 0 ? 0 : len * size_t(times); }
};
void consider(step &best, const char *s, size_t len, int times) {
    step t{s, len, times};
    if (len < too_dear && t.cost() < best.cost()) best = t;
}
size_t fixed_len(const char *s) { return s[0] ? std::strlen(s) : too_dear; }

// Within the column, from row r0 to r1.
step vertical(int r0, int r1) {
    step best{"", too_dear, 1};
    if (r0 == r1) return {"", 0, 0};
    if (rcaps.has_param[param_vpa]) consider(best, counted(param_vpa, r1), counted_len(param_vpa, r1), 1);
    int n = r1 > r0 ? r1 - r0 : r0 - r1;
    if (r1 > r0) {
        if (rcaps.cud1[0]) consider(best, rcaps.cud1, fixed_len(rcaps.cud1), n);
        if (rcaps.has_param[param_cud]) consider(best, counted(param_cud, n), counted_len(param_cud, n), 1);
    } else {
        if (rcaps.cuu1[0]) consider(best, rcaps.cuu1, fixed_len(rcaps.cuu1), n);
        if (rcaps.has_param[param_cuu]) consider(best, counted(param_cuu, n), counted_len(param_cuu, n), 1);
    }
    return best;
}

// Within the row, from column c0 to c1: at most two strings (CR then CUF).
struct across {
    step first, then;
    size_t cost() const { return first.cost() + then.cost(); }
};
across horizontal(int c0, int c1) {
    across best{{"", too_dear, 1}, {}};
    auto take = [&](const char *s, size_t len, int times, const char *then = "", size_t then_len = 0,
                    int then_times = 0) {
        across a{{s, len, times}, {then, then_len, then_times}};
        if (len < too_dear && then_len < too_dear && a.cost() < best.cost()) best = a;
    };
    if (c0 == c1) return {};
    if (size_t h = hpa_len(c1); h < too_dear) take(hpa_of(c1), h, 1);
    int n = c1 > c0 ? c1 - c0 : c0 - c1;
    if (c1 > c0) {
        if (rcaps.cuf1[0]) take(rcaps.cuf1, fixed_len(rcaps.cuf1), n);
        if (rcaps.has_param[param_cuf]) take(counted(param_cuf, n), counted_len(param_cuf, n), 1);
    } else {
        if (rcaps.cub1[0]) take(rcaps.cub1, fixed_len(rcaps.cub1), n);
        if (rcaps.has_param[param_cub]) take(counted(param_cub, n), counted_len(param_cub, n), 1);
    }
    if (rcaps.cr[0] && c1 < c0) {
        size_t cr = fixed_len(rcaps.cr);
        if (c1 == 0)
            take(rcaps.cr, cr, 1);
        else {
            if (rcaps.cuf1[0]) take(rcaps.cr, cr, 1, rcaps.cuf1, fixed_len(rcaps.cuf1), c1);
            if (rcaps.has_param[param_cuf])
                take(rcaps.cr, cr, 1, counted(param_cuf, c1), counted_len(param_cuf, c1), 1);
        }
    }
    return best;
}

// The cheapest way from where the cursor is to (r, c).
struct move_plan {
    bool full = true;  // CUP
    across h;          // else: the column's part (from the margin: CR or HPA first)
    step v;
    size_t cost = too_dear;
};
move_plan plan_move(const terminal_at &at, int r, int c) {
    move_plan best;
    best.cost = cup_len(r, c);
    if (!at.known) return best;
    if (!at.waiting) {
        if (at.row == r && at.col == c) return {false, {}, {}, 0};
        move_plan p{false, horizontal(at.col, c), vertical(at.row, r), 0};
        p.cost = p.h.cost() + p.v.cost();
        if (p.cost < best.cost) best = p;
        return best;
    }
    // Waiting at the margin: only a move to a column of its own takes it off.
    step v = vertical(at.row, r);
    if (rcaps.cr[0]) {
        across h = horizontal(0, c);  // one string at most, from the first column
        move_plan p{false, {{rcaps.cr, fixed_len(rcaps.cr), 1}, h.first}, v, 0};
        p.cost = p.h.cost() + v.cost();
        if (p.cost < best.cost) best = p;
    }
    if (size_t h = hpa_len(c); h < too_dear) {
        move_plan p{false, {{hpa_of(c), h, 1}, {}}, v, 0};
        p.cost = p.h.cost() + v.cost();
        if (p.cost < best.cost) best = p;
    }
    return best;
}

void put_step(sink &o, const step &s) {
    for (int i = 0; i < s.times; ++i)
        o.put(s.s, s.len);
}

void do_move(sink &o, terminal_at &at, const move_plan &p, int r, int c) {
    if (p.full) {
        o.put(cup_of(r, c));
    } else {
        // The column first where the cursor waits at the margin.
        put_step(o, p.h.first);
        put_step(o, p.h.then);
        put_step(o, p.v);
    }
    at.row = r, at.col = c, at.known = true, at.waiting = false;
}

// ---- a row --------------------------------------------------------------------

bool el_allowed(int bg) { return rcaps.el[0] && (rcaps.cols == screen_cols || bg < 0); }

// One row's change: what the terminal shows, what it should, and the page's
// attributes (for the pens).
struct row_job {
    int r;
    const uint32_t *want;
    const uint8_t *attrs;  // the page's attribute per column
    uint32_t *shown;
    int last;          // the columns written are up to here (the bottom right cell may be left)
    const look *then;  // the look of the first cell not blank to change on a later row, or nullptr
};

// What must change on a row, as the erase of the rest of the row from
// erase_at (-1: none) will leave it: worked out once for each place of the
// erase, for all the ways of entering the row tried with it.
struct row_changes {
    int erase_at;  // the erase of the rest of the row is from here (-1: none)
    // The next cell that must change, the last that must in the run of like
    // cells from each (runs broken at the erase), the next not blank that
    // must. The erase itself is a change at erase_at.
    bool must[screen_cols + 1];
    int8_t next_must[screen_cols + 2], run_last[screen_cols + 1], next_text[screen_cols + 1];
};

// One pass over a row, tried or sent: where it goes and what it has done.
struct row_pass {
    row_pass(sink &out, terminal_at &cursor, const row_job &job, const row_changes &changes)
        : o(out), at(cursor), j(job), c(changes) {}
    sink &o;
    terminal_at &at;
    const row_job &j;
    const row_changes &c;
    int erased = -1;  // the background + 1 the rest of the row was erased to, from erase_at
    // The cursor still waits at the end of the row above, where the row was
    // entered by a wrap: what goes next must be the glyph of the first cell.
    bool glyph_first = false;
    // The cursor was moved to a cell before the first that must change, to
    // write or erase from there.
    bool write_here = false;
    bool repeats = rcaps.has_param[param_rep];
};

// What must change on the row with the erase from erase_at.
void find_changes(row_changes &p, const row_job &j, int erase_at) {
    p.erase_at = erase_at;
    uint32_t erase_key = erase_at >= 0 ? j.want[erase_at] : 0;
    for (int x = 0; x <= j.last; ++x)
        p.must[x] = (erase_at >= 0 && x >= erase_at ? erase_key : j.shown[x]) != j.want[x];
    if (erase_at >= 0) p.must[erase_at] = true;
    p.must[j.last + 1] = false;
    p.next_must[j.last + 1] = p.next_must[j.last + 2] = int8_t(j.last + 1);
    p.next_text[j.last + 1] = -1;
    p.run_last[j.last + 1] = int8_t(j.last + 1);
    for (int x = j.last; x >= 0; --x) {
        p.next_must[x] = p.must[x] ? int8_t(x) : p.next_must[x + 1];
        p.next_text[x] = p.must[x + 1] && !(j.want[x + 1] & blank_key) ? int8_t(x + 1) : p.next_text[x + 1];
        bool same = x < j.last && j.want[x + 1] == j.want[x] && x + 1 != erase_at;
        p.run_last[x] = same && (p.must[x + 1] || p.run_last[x + 1] > x + 1) ? p.run_last[x + 1] : int8_t(x);
    }
}

bool needs(const row_pass &p, int x) { return x == p.c.erase_at && p.erased >= 0 ? false : p.c.must[x]; }
int next_need(const row_pass &p, int x) {
    return x == p.c.erase_at && p.erased >= 0 ? int(p.c.next_must[x + 1]) : int(p.c.next_must[x]);
}
// The last cell of the run of cells like the one at x that must change
// (x where none after it must).
int run_end(const row_pass &p, int x) { return int(p.c.run_last[x]); }
bool one_byte(const row_pass &p, int x) { return glyph_of_key(p.j.want[x]).len == 1; }

void shown_now(row_pass &p, int x, uint32_t key) {
    if (p.o.emit) p.j.shown[x] = key;
}

// Writing the cells from x0 up to x1 again, in the pen of `from`; too_dear
// where a cell needs another, or past `limit`.
size_t rewrite_cost(const row_pass &p, const terminal_at &from, int x0, int x1, size_t limit = too_dear) {
    size_t cost = 0;
    for (int x = x0; x < x1; ++x) {
        if (!draws(from, p.j.want[x])) return too_dear;
        cost += glyph_of_key(p.j.want[x]).len;
        if (cost >= limit) return too_dear;
    }
    return cost;
}
void rewrite(row_pass &p, int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
        const render_glyph &g = glyph_of_key(p.j.want[x]);
        p.o.put(g.bytes, g.len);
        shown_now(p, x, p.j.want[x]);
    }
    p.at.col = x1;
}

// Bytes for n more of a glyph of one byte: REP or the glyph again.
size_t more_cost(const row_pass &p, int n) {
    if (n <= 0) return size_t(0);
    size_t r = p.repeats ? len_or_dear(counted(param_rep, n)) : too_dear;
    return std::min(r, size_t(n));
}

// The pen for the blank at x: the pen of now where it draws it; else the
// look of the next cell to be written on the row where that has the blank's
// background, so that it needs no SGR then; else the cheaper of the blank's
// own and the pen of now on its background. Where the terminal cannot
// erase, a blank written takes its own pen, so that a field of blanks is
// ready for typing.
look blank_pen(const row_pass &p, int x, bool erase) {
    erase = erase || rcaps.el[0];
    const terminal_at &at = p.at;
    uint32_t key = p.j.want[x];
    if (draws(at, key)) return at.pen;
    const look &own = rs.styles[p.j.attrs[x]];
    const look *next = p.c.next_text[x] >= 0 ? &rs.styles[p.j.attrs[p.c.next_text[x]]] : p.j.then;
    if (next && next->bg == own.bg && !next->rev && !next->ul) return *next;
    if (erase && at.pen_known) {
        look near = at.pen;
        near.bg = own.bg, near.rev = near.ul = false;
        if (pen_cost(at, near) < pen_cost(at, own)) return near;
    }
    return own;
}
look pen_at(const row_pass &p, int x) {
    return (p.j.want[x] & blank_key) ? blank_pen(p, x, false) : rs.styles[p.j.attrs[x]];
}

// Writes the cell at x, and after it a repeat of it to the end of its run
// where that is cheaper. Returns the column after them.
int write_run(row_pass &p, int x) {
    terminal_at &at = p.at;
    uint32_t key = p.j.want[x];
    const render_glyph &g = glyph_of_key(key);
    set_pen(p.o, at, pen_at(p, x));
    set_acs(p.o, at, g.acs);
    p.o.put(g.bytes, g.len);
    shown_now(p, x, key);
    p.glyph_first = false;
    int more = 0;
    if (g.len == 1 && p.repeats) {
        int end = run_end(p, x);
        const char *rep = counted(param_rep, end - x);
        if (end > x && rep[0] && std::strlen(rep) < size_t(end - x)) {
            p.o.put(rep);
            for (int z = x + 1; z <= end; ++z)
                shown_now(p, z, key);
            more = end - x;
        }
    }
    x += 1 + more;
    at.col = x;
    // At the right margin the terminal's cursor waits to wrap; where it
    // stands then is up to the terminal, unless it wraps late.
    if (x == screen_cols) {
        at.col = screen_cols - 1;
        at.waiting = rcaps.wraps_late;
        at.known = rcaps.wraps_late;
    }
    return x;
}

// Into the row, whose first cell that must change is x: on from the cursor
// on this row; or from the end of the row before where the cursor waits to
// wrap (the first character written must need no attribute then); or a
// move, perhaps to a cell before x (enter_at) to write or erase from there.
// Returns the column the cursor is at.
int enter_row(row_pass &p, int x, int enter_at) {
    terminal_at &at = p.at;
    const row_job &j = p.j;
    if (at.known && !at.waiting && at.row == j.r && at.col <= x && enter_at < 0) return at.col;
    int to = enter_at < 0 ? x : enter_at;
    move_plan m = plan_move(at, j.r, to);
    size_t wrap = at.known && at.waiting && at.row == j.r - 1 && rcaps.wraps_late && to == x ? rewrite_cost(p, at, 0, x)
                                                                                             : too_dear;
    if (wrap < too_dear && x == 0 && !draws(at, j.want[0])) wrap = too_dear;
    if (wrap < m.cost) {
        at.row = j.r, at.col = 0, at.waiting = false;
        rewrite(p, 0, x);
        p.glyph_first = x == 0;
        return x;
    }
    do_move(p.o, at, m, j.r, to);
    p.write_here = to < x;
    return to;
}

// From x, where nothing must change, to y, the next cell that must: writing
// the cells between again, or a move; or, inside a run of one glyph,
// writing it from here with a repeat to its end. Returns the column after.
int cross_gap(row_pass &p, int x, int y) {
    move_plan m = plan_move(p.at, p.j.r, y);
    size_t gap = rewrite_cost(p, p.at, x, y, m.cost);
    if (p.repeats && one_byte(p, x) && run_end(p, x) >= y) {
        int end = run_end(p, y);
        if (1 + more_cost(p, end - x) < std::min(gap, m.cost) + 1 + more_cost(p, end - y)) return write_run(p, x);
    }
    if (gap < m.cost)
        rewrite(p, x, y);
    else
        do_move(p.o, p.at, m, p.j.r, y);
    return y;
}

// The erase of the rest of the row from x, the blank there. Returns whether
// it could be.
bool erase_rest(row_pass &p, int x) {
    uint32_t key = p.j.want[x];
    if (p.glyph_first || !(key & blank_key)) return false;
    look pen = blank_pen(p, x, true);
    if (pen.rev || pen.ul || !el_allowed(pen.bg)) return false;
    set_pen(p.o, p.at, pen);
    p.o.put(rcaps.el);
    p.erased = int(key & 0xFF);
    for (int y = x; y < screen_cols; ++y)
        shown_now(p, y, key);
    return true;
}

// The blanks from x up to the last of them that must change, then a move
// on: ECH where that costs less than writing them. Returns the column after
// them, or -1 where they are better written.
int erase_blanks(row_pass &p, int x) {
    const row_job &j = p.j;
    terminal_at &at = p.at;
    uint32_t key = j.want[x];
    if (!(key & blank_key) || p.glyph_first || !rcaps.has_param[param_ech]) return -1;
    look pen = blank_pen(p, x, true);
    int end = run_end(p, x);
    int k = end - x + 1, after = next_need(p, end + 1);
    size_t erase = len_or_dear(counted(param_ech, k)) + pen_cost(at, pen);
    look w = blank_pen(p, x, false);
    size_t written = pen_cost(at, w) + acs_cost(at, false) + 1 + more_cost(p, k - 1);
    if (after <= j.last) {
        terminal_at t = at;
        t.pen = w, t.pen_known = true, t.acs_on = false, t.acs_known = true;
        t.col = end + 1;
        written += std::min(rewrite_cost(p, t, end + 1, after), plan_move(t, j.r, after).cost);
        t.pen = pen;
        t.col = x;
        erase += plan_move(t, j.r, after).cost;
    }
    if (!(erase < written && !pen.rev && !pen.ul)) return -1;
    set_pen(p.o, at, pen);
    p.o.put(counted(param_ech, k));
    for (int z = x; z <= end; ++z)
        shown_now(p, z, key);
    if (after <= j.last) do_move(p.o, at, plan_move(at, j.r, after), j.r, after);
    return after;
}

// Sends (or with o.emit false only counts) the change of one row, entering
// it at column `enter_at` (-1: at its first cell that must change) and
// erasing the rest of the row from the changes' erase_at (-1: no erase).
// Returns too_dear where that cannot be, or where a way only tried comes to
// `bound` bytes, the cost of a way found before it.
size_t do_row(sink &o, terminal_at &at, const row_job &j, const row_changes &changes, int enter_at,
              size_t bound = too_dear) {
    size_t start = o.n;
    int erase_at = changes.erase_at;
    if (erase_at >= 0 && !(j.want[erase_at] & blank_key)) return too_dear;
    row_pass p{o, at, j, changes};
    int x = next_need(p, 0);
    if (x > j.last) return 0;
    if (enter_at > x) return too_dear;
    x = enter_row(p, x, enter_at);
    if (erase_at >= 0 && erase_at < x) return too_dear;
    while (x <= j.last) {
        if (o.n - start >= bound) return too_dear;
        if (!needs(p, x) && !p.write_here) {
            int y = next_need(p, x);
            if (y > j.last) break;
            x = cross_gap(p, x, y);
            continue;
        }
        p.write_here = false;
        if (x == erase_at && p.erased < 0) {
            if (!erase_rest(p, x)) return too_dear;
            continue;
        }
        int after = erase_blanks(p, x);
        x = after >= 0 ? after : write_run(p, x);
    }
    return o.n - start;
}

// The row's change the cheapest way: with no erase of the rest of the row,
// or with one from the start of a run of blanks that must change, or from
// its first cell that must.
void send_row(sink &o, const row_job &j) {
    int best_enter = -1;
    if (rcaps.el[0] || rcaps.has_param[param_ech] || rcaps.has_param[param_rep]) {
        // Where to enter the row: at its first cell that must change, or
        // before it in the run of like cells that leads to it (at the run's
        // start, in the cursor's column, at the row's start, at the last
        // column of one digit).
        int first = 0;
        while (first <= j.last && j.shown[first] == j.want[first])
            ++first;
        int enters[6], n_enters = 0;
        enters[n_enters++] = -1;
        int run = first;
        while (run > 0 && j.want[run - 1] == j.want[first])
            --run;
        for (int e : {run, rs.at.known ? rs.at.col : -1, 0, 8})
            if (e >= run && e < first) {
                bool seen = false;
                for (int i = 1; i < n_enters; ++i)
                    seen = seen || enters[i] == e;
                if (!seen) enters[n_enters++] = e;
            }
        // Where to erase the rest of the row: nowhere, or from the start of
        // a run of blanks that must change, or from its first cell that
        // must.
        int erases[9], n_erases = 0;
        erases[n_erases++] = -1;
        for (int x = 0; x <= j.last && rcaps.el[0] && n_erases + 2 <= 9; ++x) {
            uint32_t key = j.want[x];
            if (!(key & blank_key)) continue;
            int y = x, changed = -1;
            for (; y <= j.last && j.want[y] == key; ++y)
                if (changed < 0 && j.shown[y] != key) changed = y;
            if (changed >= 0) {
                erases[n_erases++] = x;
                if (changed != x) erases[n_erases++] = changed;
            }
            x = y - 1;
        }
        row_changes changes[9];
        for (int b = 0; b < n_erases; ++b)
            find_changes(changes[b], j, erases[b]);
        // The ways in order, the first of the cheapest taken. The way that
        // erases from the first place is tried first, as it is mostly the
        // cheapest: the others are then given up as soon as they cost as
        // much.
        int ways = n_enters * n_erases, first_try = n_erases > 1 ? 1 : 0, best_way = ways;
        size_t best = too_dear;
        for (int k = -1; k < ways; ++k) {
            int way = k < 0 ? first_try : k;
            if (k == first_try) continue;
            int a = way / n_erases, b = way % n_erases;
            sink dry{false};
            terminal_at t = rs.at;
            size_t bound = way < best_way && best < too_dear ? best + 1 : best;
            size_t cost = do_row(dry, t, j, changes[b], enters[a], bound);
            if (cost < best || (cost == best && cost < too_dear && way < best_way)) best = cost, best_way = way;
        }
        if (best_way < ways) best_enter = enters[best_way / n_erases];
        do_row(o, rs.at, j, changes[best_way < ways ? best_way % n_erases : 0], best_enter);
        return;
    }
    row_changes changes;
    find_changes(changes, j, -1);
    do_row(o, rs.at, j, changes, -1);
}

// The page as keys, and for each row the look of the first cell not blank
// that changes on it.
struct page_keys {
    uint32_t want[screen_rows][screen_cols];
    uint8_t attrs[screen_rows][screen_cols];
    int text[screen_rows + 1];  // its attribute, or -1; then of the first such on a later row
    bool any[screen_rows];      // a cell changes on the row
};

void read_page(page_keys &k, const uint8_t *page, int top, int rows) {
    for (int r = 0; r < rows; ++r) {
        const uint8_t *src = page + (top + r) * row_bytes;
        k.any[r] = false, k.text[r] = -1;
        for (int c = 0; c < screen_cols; ++c) {
            k.attrs[r][c] = src[cell_bytes * c + 1];
            k.want[r][c] = key_of(src[cell_bytes * c], k.attrs[r][c]);
            bool changes = k.want[r][c] != rs.shown[r][c];
            k.any[r] = k.any[r] || changes;
            if (changes && k.text[r] < 0 && !(k.want[r][c] & blank_key)) k.text[r] = k.attrs[r][c];
        }
    }
    k.text[rows] = -1;
    for (int r = rows - 1; r >= 0; --r)
        if (k.text[r] < 0) k.text[r] = k.text[r + 1];
}

void send_rows(sink &o, const page_keys &k, int rows) {
    for (int r = 0; r < rows; ++r) {
        if (!k.any[r]) continue;
        // A terminal that scrolls when its bottom right cell is written
        // never has that cell written.
        int last = rcaps.last_cell_scrolls && r == rcaps.rows - 1 ? screen_cols - 2 : screen_cols - 1;
        const look *then = k.text[r + 1] >= 0 ? &rs.styles[k.text[r + 1]] : nullptr;
        send_row(o, {r, k.want[r], k.attrs[r], rs.shown[r], last, then});
    }
}

// The cursor where it goes: a move, the cells before it written again, or
// back to where the frame began (`start`, saved in the `front` bytes of the
// frame) and on from there. Returns whether it went back.
bool place_cursor(sink &o, const terminal_at &start, size_t front, int row, int col) {
    move_plan m = plan_move(rs.at, row, col);
    size_t direct = m.cost, rewrite = too_dear;
    const uint32_t *shown = rs.shown[row];
    if (rs.at.known && !rs.at.waiting && rs.at.row == row && rs.at.col < col) {
        rewrite = 0;
        for (int x = rs.at.col; x < col && rewrite < too_dear; ++x)
            rewrite = draws(rs.at, shown[x]) ? rewrite + glyph_of_key(shown[x]).len : too_dear;
    }
    direct = std::min(direct, rewrite);
    move_plan from_start = plan_move(start, row, col);
    size_t saved = rcaps.sc[0] && rcaps.rc[0] && start.known && !start.waiting && rs.out_len > front
                       ? front + std::strlen(rcaps.rc) + from_start.cost
                       : too_dear;
    if (saved < direct) {
        o.put(rcaps.rc);
        rs.at = start;
        do_move(o, rs.at, from_start, row, col);
        return true;
    }
    if (rewrite <= m.cost) {
        for (int x = rs.at.col; x < col; ++x) {
            const render_glyph &g = glyph_of_key(shown[x]);
            o.put(g.bytes, g.len);
        }
        rs.at.col = col;
    } else {
        do_move(o, rs.at, m, row, col);
    }
    return false;
}

// The cursor shown, in the look asked for.
void show_cursor(sink &o, render_cursor look_of) {
    if (rs.cursor_look == cursor_hidden || rs.cursor_look < 0) o.put(rcaps.cnorm);
    if (rs.cursor_look != look_of) o.put(look_of == cursor_block ? rcaps.block : rcaps.underline);
    rs.cursor_look = look_of;
}

}  // namespace

void render_forget(bool cleared) {
    rs = render_state{};
    if (!cleared) return;
    // Blank in the terminal's own colours, the cursor at the top left.
    for (auto &row : rs.shown)
        for (auto &c : row)
            c = blank_key;
    rs.at.pen_known = rs.at.acs_known = rs.at.known = true;
}

const char *render_frame(const uint8_t *page, int mode, int top, int rows, int row, int col, render_cursor look_of,
                         size_t &len, bool ready) {
    // Room at the front for the cursor's save, should the frame end by
    // putting it back.
    size_t front = std::strlen(rcaps.sc);
    rs.out_len = front;
    make_styles(mode);
    terminal_at start = rs.at;
    sink o{true};
    // Hidden first, so that it does not show wandering over the cells.
    if (look_of == cursor_hidden && rs.cursor_look != cursor_hidden) {
        o.put(rcaps.civis);
        rs.cursor_look = cursor_hidden;
    }
    page_keys keys;
    read_page(keys, page, top, rows);
    send_rows(o, keys, rows);
    bool back = false;
    if (look_of != cursor_hidden) {
        back = place_cursor(o, start, front, row, col);
        show_cursor(o, look_of);
        // A frame no key caused leaves the attributes as the cell under
        // the cursor has them, so that a character typed next needs none,
        // where the frame did not put them back already.
        if (ready && !back && !rcaps.sc[0] && rs.out_len > front && row < rows && col < screen_cols) {
            uint8_t attr = page[(top + row) * row_bytes + cell_bytes * col + 1];
            set_pen(o, rs.at, rs.styles[attr]);
        }
    }
    if (back) {
        std::memcpy(frame_bytes, rcaps.sc, front);
        len = rs.out_len;
        return frame_bytes;
    }
    len = rs.out_len - front;
    return frame_bytes + front;
}

bool render_send(int fd, const char *ahead, size_t ahead_len, const char *frame, size_t len,
                 const output_calls &calls) {
    iovec parts[2] = {{const_cast<char *>(ahead), ahead_len}, {const_cast<char *>(frame), len}};
    if (output_write(fd, parts, 2, calls) == ahead_len + len) return true;
    render_forget();
    return false;
}

}  // namespace qox1::detail
