// Drawing video memory on the terminal with ncursesw.
#include "host/terminal_screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <qox1/pc.h>
#include "host/cp437.h"
#include "host/terminal_keys.h"
#include "host/terminal_style.h"

#include <curses.h>
#include <term.h>

namespace {

SCREEN *scr = nullptr;
FILE *out_fp = nullptr, *in_fp = nullptr;
int out_fd = -1;

int adapter = 3;
bool colour = false;
int fg_count = 8;       // foreground colours a pair can take: 8 or 16
bool pair_xor = false;  // too few pairs: light grey on black is pair 0

// How each code shows: a wide character, or a line-drawing character.
struct glyph {
    wchar_t wc;
    chtype acs;
};
std::array<glyph, 256> glyphs{};

std::array<uint8_t, 4000> drawn{};
bool drawn_valid = false;
int drawn_mode = -1;
int shown_top = 0;  // first PC row shown when the terminal has 24 rows
bool small = false;

enum cursor_look { look_unknown = -1, look_hidden, look_block, look_underline };
int cursor_shown = look_unknown;
const char *cap_ss = nullptr;
const char *shape_reset = nullptr;  // the user's own cursor shape back
bool shape_sent = false;

// Plain storage: this is filled before main, perhaps before this file's
// own objects would have been constructed.
char reset_bytes[512];
size_t reset_len = 0;

const char *cap(const char *name) {
    char *s = tigetstr(name);
    return (s == nullptr || s == reinterpret_cast<char *>(-1)) ? nullptr : s;
}

void write_all(const char *s, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(out_fd, s, n);
        if (w <= 0) return;
        s += w, n -= size_t(w);
    }
}
void write_str(const char *s) {
    if (s) write_all(s, std::strlen(s));
}

// Whether the locale can show a character in one cell.
bool can_show(char32_t u) {
    if (u >= 0x20 && u < 0x7F) return true;
    char buf[MB_LEN_MAX];
    std::mbstate_t st{};
    return std::wcrtomb(buf, wchar_t(u), &st) != size_t(-1) && wcwidth(wchar_t(u)) == 1;
}

void make_glyphs() {
    for (int c = 0; c < 256; ++c) {
        char32_t u = c == 0 ? U' ' : cp437_unicode[c];
        glyph &g = glyphs[size_t(c)];
        if (can_show(u)) {
            g = {wchar_t(u), 0};
        } else if (char l = cp437_acs_letter(uint8_t(c))) {
            g = {0, NCURSES_ACS(l)};
        } else {
            g = {wchar_t(cp437_ascii(uint8_t(c))), 0};
        }
    }
}

void setup_colours() {
    colour = false;
    if (!has_colors() || start_color() != OK || COLORS < 8) return;
    colour = true;
    fg_count = (COLORS >= 16 && COLOR_PAIRS > 16 * 8) ? 16 : 8;
    pair_xor = COLOR_PAIRS <= fg_count * 8;
    // Pair 0 then draws no PC cell: it is left to the terminal's own colours,
    // for whatever lies beyond the page and for the notice.
    if (!pair_xor) use_default_colors();
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < fg_count; ++fg) {
            int n = bg * fg_count + fg;
            int pair = pair_xor ? n ^ 7 : n + 1;
            if (pair != 0) init_pair(short(pair), short(fg), short(bg));
        }
}

short pair_of(const cell_style &s) {
    if (!colour) return 0;
    int n = s.bg * fg_count + s.fg;
    return short(pair_xor ? n ^ 7 : n + 1);
}

void put_cell(int y, int x, uint8_t ch, uint8_t attr) {
    cell_style s = style_of(attr, drawn_mode, fg_count);
    attr_t a = A_NORMAL;
    if (s.invisible) {
        ch = ' ';
    } else {
        if (s.bold) a |= A_BOLD;
        if (s.blink) a |= A_BLINK;
        if (s.reverse) a |= A_REVERSE;
        if (s.underline) a |= A_UNDERLINE;
    }
    short pair = pair_of(s);
    const glyph &g = glyphs[ch];
    if (g.acs) {
        mvwaddch(stdscr, y, x, g.acs | a | COLOR_PAIR(pair));
        return;
    }
    wchar_t w[2] = {g.wc, 0};
    cchar_t cc;
    setcchar(&cc, w, a, pair, nullptr);
    mvwadd_wch(stdscr, y, x, &cc);
}

void show_cursor(int look) {
    if (look == cursor_shown) return;
    cursor_shown = look;
    if (look == look_hidden) {
        curs_set(0);
        return;
    }
    if (!cap_ss) {
        curs_set(look == look_block ? 2 : 1);
        return;
    }
    curs_set(1);
    // Blinking block or blinking underline, as the PC's cursor blinks.
    write_str(tiparm(cap_ss, look == look_block ? 1 : 3));
    shape_sent = true;
}

void show_notice() {
    werase(stdscr);
    char msg[200];
    std::snprintf(msg, sizeof msg,
                  "This program needs a terminal of at least 80 x 24 characters; "
                  "this one is %d x %d. Please make it larger, or press q to quit.",
                  COLS, LINES);
    // Word-wrapped to whatever width there is.
    int row = 0;
    const char *p = msg;
    while (*p && row < LINES) {
        int len = int(std::strlen(p));
        int take = len <= COLS ? len : COLS;
        if (take < len) {
            int sp = take;
            while (sp > 0 && p[sp] != ' ')
                --sp;
            if (sp > 0) take = sp;
        }
        mvwaddnstr(stdscr, row++, 0, p, take);
        p += take;
        while (*p == ' ')
            ++p;
    }
    curs_set(0);
    cursor_shown = look_unknown;
    wnoutrefresh(stdscr);
    doupdate();
}

}  // namespace

bool screen_open(int in_fd, int fd, const char *&error) {
    out_fd = fd;
    out_fp = fdopen(dup(fd), "w");
    in_fp = fdopen(dup(in_fd), "r");
    if (!out_fp || !in_fp) {
        error = "cannot open the terminal";
        return false;
    }
    scr = newterm(nullptr, out_fp, in_fp);
    if (!scr) {
        error = "the terminal type ($TERM) is unknown or cannot address the cursor";
        return false;
    }
    set_term(scr);
    // A terminal that cannot put the cursor anywhere (dumb, a printer)
    // cannot show a screen of fields.
    if (!cap("cup")) {
        endwin();
        delscreen(scr);
        scr = nullptr;
        error = "the terminal type ($TERM) cannot address the cursor";
        return false;
    }
    // Keys are read from the terminal directly; curses only draws.
    raw();
    noecho();
    nonl();
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    typeahead(-1);

    const char *no_colour = std::getenv("NO_COLOR");
    bool want_colour = !(no_colour && *no_colour);
    if (want_colour) setup_colours();
    adapter = colour ? 3 : 7;
    make_glyphs();

    cap_ss = cap("Ss");
    shape_reset = cap("Se");
    // terminfo's Se names one fixed shape (xterm's says steady block); where
    // the shape is set with DECSCUSR, its 0 is the shape the user chose.
    if (cap_ss) {
        const char *one = tiparm(cap_ss, 1);
        if (one && std::strcmp(one, "\x1b[1 q") == 0) shape_reset = "\x1b[0 q";
    }
    // Keypad transmit mode, so that keys send what terminfo says they do.
    write_str(cap("smkx"));

    for (const char *s : {cap("sgr0"), cap("cnorm"), shape_reset, cap("rmkx"), cap("rmcup")})
        if (s) {
            size_t n = std::strlen(s);
            if (reset_len + n > sizeof reset_bytes) break;
            std::memcpy(reset_bytes + reset_len, s, n);
            reset_len += n;
        }

    small = LINES < 24 || COLS < 80;
    return true;
}

int screen_mode() { return adapter; }
bool screen_too_small() { return small; }

void screen_draw(bool force) {
    if (!scr || small) return;
    const uint8_t *s = pc_screen();
    int crow, ccol, cs, ce;
    pc_cursor(crow, ccol);
    pc_cursor_shape(cs, ce);
    int rows = LINES >= 25 ? 25 : 24;
    int top = view_top(shown_top, crow, rows);
    if (top != shown_top || pc_mode() != drawn_mode) force = true;
    shown_top = top;
    drawn_mode = pc_mode();

    bool visible = !(cs & 0x20) && crow >= top && crow < top + rows && ccol < 80;
    int look = !visible ? look_hidden : cs == 0 ? look_block : look_underline;
    bool cells = force || !drawn_valid || std::memcmp(s, drawn.data(), drawn.size()) != 0;
    int cy, cx;
    getyx(stdscr, cy, cx);
    if (!cells && look == cursor_shown && (!visible || (cy == crow - top && cx == ccol))) return;

    if (cells) {
        for (int r = top; r < top + rows; ++r)
            for (int c = 0; c < 80; ++c) {
                int i = (r * 80 + c) * 2;
                if (force || !drawn_valid || s[i] != drawn[size_t(i)] || s[i + 1] != drawn[size_t(i + 1)])
                    put_cell(r - top, c, s[i], s[i + 1]);
            }
        std::memcpy(drawn.data(), s, drawn.size());
        drawn_valid = true;
    }
    if (visible) wmove(stdscr, crow - top, ccol);
    if (look == look_hidden) show_cursor(look);
    wnoutrefresh(stdscr);
    doupdate();
    // The shape's own sequence goes out once the cursor is in place.
    if (look != look_hidden) show_cursor(look);
}

void screen_resize() {
    if (!scr) return;
    winsize ws{};
    if (ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
    small = LINES < 24 || COLS < 80;
    werase(stdscr);
    clearok(curscr, TRUE);
    drawn_valid = false;
    cursor_shown = look_unknown;
    if (small)
        show_notice();
    else
        screen_draw(true);
}

void screen_suspend() {
    if (!scr) return;
    curs_set(1);
    cursor_shown = look_unknown;
    endwin();
    if (shape_sent) write_str(shape_reset);
    write_str(cap("rmkx"));
}

void screen_resume() {
    if (!scr) return;
    reset_prog_mode();
    write_str(cap("smkx"));
    screen_resize();
}

void screen_close() {
    if (!scr) return;
    // On the page as the program sees it, whatever part of it was in view:
    // the screen is cleared for the closing text.
    int row, col;
    pc_cursor(row, col);
    if (row < 0) row = 0;
    if (row >= LINES) row = LINES - 1;
    if (col >= COLS) col = COLS - 1;
    curs_set(1);
    endwin();
    if (shape_sent) write_str(shape_reset);
    write_str(cap("rmkx"));
    // What the program's last screen would leave: nothing, with the cursor
    // where it was, for the closing text to start from.
    write_str(cap("sgr0"));
    write_str(cap("clear"));
    if (const char *cup = cap("cup")) write_str(tiparm(cup, row, col));
    scr = nullptr;
}

void screen_bell() {
    if (scr) beep();
}

const char *screen_reset_bytes(size_t &len) {
    len = reset_len;
    return reset_bytes;
}

void screen_key_strings(void (*add)(const char *seq, uint16_t key)) {
    for (const terminfo_key *k = terminfo_keys; k->cap; ++k)
        if (const char *s = cap(k->cap)) add(s, k->key);
}

uint8_t screen_backspace_byte() {
    const char *kbs = cap("kbs");
    return (kbs && kbs[0] == 0x08 && kbs[1] == 0) ? 0x08 : 0x7F;
}
