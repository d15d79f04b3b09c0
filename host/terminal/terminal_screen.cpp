// SPDX-License-Identifier: MIT
// Showing video memory on the terminal: the terminal's description from
// terminfo, its modes, and each frame from the renderer in one write.
#include "host/terminal/terminal_screen.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>

#include <qox1/pc.h>
#include <qox1/services.h>
#include "host/cell_style.h"
#include "host/cp437.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/output.h"
#include "host/terminal/render.h"
#include "host/terminal/terminfo_expand.h"
#include "host/terminal/view.h"

#include <term.h>

namespace qox1::detail {

using namespace qox1::pc;

namespace {

// The paste and mouse modes: bracketed paste while the screen is up, mouse
// reports (SGR, with the legacy form for a terminal without it) while the
// program has the mouse on as well.
constexpr const char *paste_on = "\x1b[?2004h", *paste_off = "\x1b[?2004l";
constexpr const char *mouse_on = "\x1b[?1000h\x1b[?1006h", *mouse_off = "\x1b[?1006l\x1b[?1000l";

// The strings for the way out, looked up at the start: terminfo finds a
// string by searching for its name each time.
struct way_out_strings {
    const char *sgr0 = nullptr, *cnorm = nullptr, *rmcup = nullptr, *rmkx = nullptr, *clear = nullptr;
};

// The screen's state, as it is before the terminal is opened.
struct screen_state {
    int out_fd = -1;
    bool opened = false;
    bool entered = false;  // the program's screen is up (alternate screen, modes)
    termios shell_modes{}, prog_modes{};
    bool have_modes = false;
    // Whether a newline reaches the terminal as it is (not turned into CR
    // LF by the terminal's modes), so that it moves the cursor down alone.
    bool bare_newline = false;

    int term_rows = screen_rows, term_cols = screen_cols;
    int adapter = 3;
    int drawn_mode = -1;
    page_view shown_view;    // how the page lies on a terminal of 24 rows
    bool too_small = false;  // under 80 x 24: the notice instead of the screen
    bool shape_sent = false;
    uint32_t drawn_writes = 0;  // the machine's screen write count at the last frame
    bool drawn_valid = false;
    bool just_cleared = false;  // nothing drawn since the terminal was cleared
    bool reenter = false;       // a write fell short: the screen goes up afresh

    const char *shape_reset = nullptr;  // the user's own cursor shape back
    way_out_strings way_out;

    bool mouse_wanted = false;
    // Once the terminal was asked for reports, a crash's way out turns them
    // off too; a terminal never asked is never told.
    volatile sig_atomic_t mouse_asked = 0;
    // The bytes that put the terminal's display back, for a crash; without
    // the mouse's, up to reset_len_without_mouse.
    char reset_bytes[512] = {};
    size_t reset_len = 0;
    size_t reset_len_without_mouse = 0;

    // What goes out in front of the next frame, in the same write.
    char ahead[1024] = {};
    size_t ahead_len = 0;

    // The strings expanded as the renderer first needs them, looked up
    // once: terminfo finds a string by its name each time.
    const char *cup = nullptr, *hpa = nullptr;
    const char *counted[param_count] = {};
};

// Constant-initialised: the terminal is opened before main, perhaps before
// this file's dynamic initialisers would run.
constinit screen_state ts;

const char *cap(const char *name) {
    char *s = tigetstr(name);
    return (s == nullptr || s == reinterpret_cast<char *>(-1)) ? nullptr : s;
}

// terminfo's delays ($<5>) are for terminals on serial lines of long ago;
// they are left out, as a terminal emulator needs none.
const char *unpadded(const char *s) {
    static char buf[512];
    if (!s || !std::strstr(s, "$<")) return s;
    size_t n = 0;
    for (const char *p = s; *p && n + 1 < sizeof buf;) {
        if (p[0] == '$' && p[1] == '<') {
            const char *end = std::strchr(p, '>');
            if (end) {
                p = end + 1;
                continue;
            }
        }
        buf[n++] = *p++;
    }
    buf[n] = 0;
    return buf;
}

// A string of the terminal's expanded for up to two numbers, valid until
// the next call: by quick_expand where it can (terminfo's own expander
// reads the string afresh each time, at a cost that adds up over the many
// moves of the first screen), else by terminfo's.
const char *expand(const char *s, int p1, int p2 = 0) {
    static char out[64];
    return quick_expand(s, p1, p2, out, sizeof out) ? out : tiparm(s, p1, p2);
}

// A write to the terminal fell short: what it shows is not known now, so
// the next frame puts the screen up afresh (the alternate screen, cleared)
// and draws the whole page.
void fell_short() {
    ts.reenter = true;
    ts.drawn_valid = false;
    render_forget();
}

// The terminal's modes, once what was written before has gone out. Linux
// takes them in the C library's structure, which starts with its own, by
// one request; tcsetattr there asks for the modes before and after as
// well.
int request_modes(int fd, const termios &modes) {
#if defined(__linux__) && defined(TCSETSW) && \
    (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) || defined(__riscv))
    return ioctl(fd, TCSETSW, &modes);
#else
    return tcsetattr(fd, TCSADRAIN, &modes);
#endif
}

// A terminal that refuses the modes is gone: reading it then says so, and
// the program ends as on a hang-up.
void set_modes(const termios &modes) {
    while (request_modes(ts.out_fd, modes) != 0 && errno == EINTR) {
    }
}

void put_ahead(const char *s) {
    s = unpadded(s);
    if (!s) return;  // the terminal has no such capability
    size_t n = std::strlen(s);
    if (ts.ahead_len + n > sizeof ts.ahead) return;
    std::memcpy(ts.ahead + ts.ahead_len, s, n);
    ts.ahead_len += n;
}

// What is ahead, then `more`, in one write where the terminal takes it all;
// returns how much of `more` went out.
size_t send(const char *more, size_t len) {
    iovec v[2] = {{ts.ahead, ts.ahead_len}, {const_cast<char *>(more), len}};
    size_t first = ts.ahead_len;
    ts.ahead_len = 0;
    size_t sent = output_write(ts.out_fd, v, 2);
    if (sent < first + len) fell_short();
    return sent > first ? sent - first : 0;
}

// A capability, expanded, into fixed storage ("" when missing or too long).
void keep(char *dst, size_t size, const char *s) {
    dst[0] = 0;
    s = unpadded(s);
    if (s && std::strlen(s) < size) std::strcpy(dst, s);
}
template <size_t N>
void keep(char (&dst)[N], const char *s) {
    keep(dst, N, s);
}

// A CSI sequence with a final that counts or places from 1 (CUP, HPA,
// VPA, the counted moves, ECH, REP) means the same with a parameter of 1
// left out, as ECMA-48 has it: "\e[1;5H" is "\e[;5H", "\e[1C" is "\e[C".
void shortest(char *s) {
    size_t n = std::strlen(s);
    if (n < 3 || s[0] != '\x1b' || s[1] != '[' || !std::strchr("HfGdABCDXb", s[n - 1])) return;
    for (size_t i = 2; i + 1 < n; ++i)
        if (!(s[i] >= '0' && s[i] <= '9') && s[i] != ';') return;
    char out[32];
    size_t o = 2, start = 2;
    out[0] = s[0], out[1] = s[1];
    for (size_t i = 2; i < n; ++i) {
        if (s[i] != ';' && i != n - 1) continue;
        size_t len = i - start;
        bool one = len == 1 && s[start] == '1';
        if (!one && o + len < sizeof out) std::memcpy(out + o, s + start, len), o += len;
        if (s[i] == ';') out[o++] = ';';
        start = i + 1;
    }
    while (o > 2 && out[o - 1] == ';')  // parameters left out at the end go with their ';'
        --o;
    out[o++] = s[n - 1];
    out[o] = 0;
    std::strcpy(s, out);
}

// The counted capabilities, in the order of render_param.
const char *const counted_caps[param_count] = {"cuf", "cub", "cuu", "cud", "vpa", "ech", "rep"};

// A character's bytes in the locale, if it shows there in one cell; else 0.
// UTF-8 is encoded here: asking the C library for 256 characters costs
// more than drawing the first screen.
size_t encode(char32_t u, bool utf8, char (&out)[5]) {
    if (u >= 0x20 && u < 0x7F) return out[0] = char(u), 1;
    if (wcwidth(wchar_t(u)) != 1) return 0;
    if (utf8 && u < 0x800) return out[0] = char(0xC0 | u >> 6), out[1] = char(0x80 | (u & 0x3F)), 2;
    if (utf8 && u < 0x10000 && (u < 0xD800 || u > 0xDFFF))
        return out[0] = char(0xE0 | u >> 12), out[1] = char(0x80 | (u >> 6 & 0x3F)), out[2] = char(0x80 | (u & 0x3F)),
               3;
    char buf[MB_LEN_MAX];
    std::mbstate_t st{};
    size_t n = std::wcrtomb(buf, wchar_t(u), &st);
    if (n == size_t(-1) || n > 4) return 0;
    std::memcpy(out, buf, n);
    return n;
}

void make_glyphs() {
    // The line-drawing set's letters as this terminal has them.
    const char *acsc = cap("acsc");
    bool line_drawing = acsc && cap("smacs") && cap("rmacs");
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    for (int c = 0; c < 256; ++c) {
        char32_t u = c == 0 ? U' ' : cp437_unicode[c];
        render_glyph &g = rglyphs[c];
        g = {};
        g.len = uint8_t(encode(u, utf8, g.bytes));
        if (g.len) continue;
        char l = cp437_acs_letter(uint8_t(c));
        if (l && line_drawing)
            for (const char *p = acsc; p[0] && p[1]; p += 2)
                if (p[0] == l) {
                    g.bytes[0] = p[1], g.len = 1, g.acs = true;
                    break;
                }
        if (!g.acs) g.bytes[0] = cp437_ascii(uint8_t(c)), g.len = 1;
    }
}

// A capability kept as it is, in the renderer's field of that name.
struct plain_cap {
    const char *name;
    char *dst;
    size_t size;
};

// The moves: addressed ones filled as they are first needed, the one-step
// moves, saving the cursor, and the counted forms.
void fill_moves(render_caps &k) {
    // The cup, hpa and counted strings (k.cup, k.hpa, k.param) are empty
    // until first filled, as the renderer's caps start.
    ts.cup = cap("cup");
    k.cup_fill = [](int r, int c, char *dst, size_t size) {
        keep(dst, size, expand(ts.cup, r, c));
        shortest(dst);
    };
    ts.hpa = cap("hpa");
    k.hpa_fill = nullptr;
    if (ts.hpa)
        k.hpa_fill = [](int c, char *dst, size_t size) {
            keep(dst, size, expand(ts.hpa, c));
            shortest(dst);
        };
    const char *cud1 = cap("cud1");
    keep(k.cud1, cud1 && (std::strcmp(cud1, "\n") != 0 || ts.bare_newline) ? cud1 : nullptr);
    if (!k.sc[0] || !k.rc[0]) k.sc[0] = k.rc[0] = 0;
    for (int kind = 0; kind < param_count; ++kind) {
        ts.counted[kind] = cap(counted_caps[kind]);
        k.has_param[kind] = ts.counted[kind] != nullptr;
    }
    // rep writes its character (%c) then the repeat; only the repeat is
    // kept, to follow a character already written.
    if (const char *rep = ts.counted[param_rep]; rep && expand(rep, 'x', 3)[0] != 'x') k.has_param[param_rep] = false;
    k.param_fill = [](int kind, int n, char *dst, size_t size) {
        const char *s = ts.counted[kind];
        if (kind == param_rep)
            s = expand(s, 'x', n + 1) + 1;
        else
            s = expand(s, n);
        keep(dst, size, s);
        shortest(dst);
    };
}

// Attributes turned off one by one: underline and standout have their
// strings; bold and blink have ECMA-48's where they are ECMA-48's.
void fill_attributes_off(render_caps &k) {
    const char *smso = cap("smso"), *rev = cap("rev");
    keep(k.rev_off, smso && rev && std::strcmp(smso, rev) == 0 ? cap("rmso") : nullptr);
    const char *bold = cap("bold"), *blink = cap("blink");
    keep(k.bold_off, bold && std::strcmp(bold, "\x1b[1m") == 0 ? "\x1b[22m" : nullptr);
    keep(k.blink_off, blink && std::strcmp(blink, "\x1b[5m") == 0 ? "\x1b[25m" : nullptr);
}

// The cursor shown, hidden and shaped.
void fill_cursor(render_caps &k) {
    // Where the cursor's shape is set apart (Ss) and hiding it is DECTCEM,
    // showing it is DECTCEM alone: cnorm's other parts (xterm's "steady")
    // would undo the shape.
    const char *ss = cap("Ss");
    if (ss && std::strcmp(k.civis, "\x1b[?25l") == 0) keep(k.cnorm, "\x1b[?25h");
    if (ss) {
        // Blinking block or blinking underline, as the PC's cursor blinks.
        keep(k.block, expand(ss, 1));
        keep(k.underline, expand(ss, 3));
    } else {
        keep(k.block, cap("cvvis"));
        keep(k.underline, cap("cnorm"));
    }
}

void fill_colours(render_caps &k) {
    const char *no_colour = std::getenv("NO_COLOR");
    const char *setaf = cap("setaf"), *setab = cap("setab");
    int colours = tigetnum("colors");
    k.colour = !(no_colour && *no_colour) && setaf && setab && colours >= 8;
    k.colours = colours >= 16 ? 16 : 8;
    if (!k.colour) return;
    for (int n = 0; n < k.colours; ++n)
        keep(k.setaf[n], expand(setaf, n));
    for (int n = 0; n < 8; ++n)
        keep(k.setab[n], expand(setab, n));
}

// The renderer's strings of this terminal.
void fill_caps() {
    render_caps &k = rcaps;
    const plain_cap plain[] = {
        {"cub1", k.cub1, sizeof k.cub1},    {"cuf1", k.cuf1, sizeof k.cuf1},     {"cuu1", k.cuu1, sizeof k.cuu1},
        {"cr", k.cr, sizeof k.cr},          {"el", k.el, sizeof k.el},           {"sc", k.sc, sizeof k.sc},
        {"rc", k.rc, sizeof k.rc},          {"rmul", k.ul_off, sizeof k.ul_off}, {"sgr0", k.sgr0, sizeof k.sgr0},
        {"bold", k.bold, sizeof k.bold},    {"blink", k.blink, sizeof k.blink},  {"rev", k.rev, sizeof k.rev},
        {"smul", k.smul, sizeof k.smul},    {"smacs", k.smacs, sizeof k.smacs},  {"rmacs", k.rmacs, sizeof k.rmacs},
        {"civis", k.civis, sizeof k.civis}, {"cnorm", k.cnorm, sizeof k.cnorm},
    };
    for (const plain_cap &c : plain)
        keep(c.dst, c.size, cap(c.name));
    fill_moves(k);
    fill_attributes_off(k);
    fill_cursor(k);
    fill_colours(k);
    k.last_cell_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    k.wraps_late = tigetflag("am") > 0 && tigetflag("xenl") > 0;
}

void raw_modes() {
    if (ts.have_modes) set_modes(ts.prog_modes);
}

void read_size() {
    winsize ws{};
    if (ioctl(ts.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        ts.term_rows = ws.ws_row, ts.term_cols = ws.ws_col;
    } else {
        int l = tigetnum("lines"), c = tigetnum("cols");
        ts.term_rows = l > 0 ? l : screen_rows - 1, ts.term_cols = c > 0 ? c : screen_cols;
    }
    ts.too_small = ts.term_rows < screen_rows - 1 || ts.term_cols < screen_cols;
    rcaps.rows = ts.term_rows, rcaps.cols = ts.term_cols;
}

// The program's screen up: the alternate screen, cleared to the terminal's
// own colours.
void enter() {
    if (!ts.entered || ts.reenter) put_ahead(cap("smcup"));
    ts.reenter = false;
    // Where the line-drawing set must be chosen first.
    put_ahead(cap("enacs"));
    ts.entered = true;
    put_ahead(paste_on);
    if (ts.mouse_wanted) {
        put_ahead(mouse_on);
        ts.mouse_asked = 1;
    }
    put_ahead(cap("sgr0"));
    put_ahead(cap("clear"));
    render_forget(true);
    ts.just_cleared = true;
    ts.drawn_valid = false;
}

void show_notice() {
    enter();
    char msg[200];
    std::snprintf(msg, sizeof msg,
                  "This program needs a terminal of at least 80 x 24 characters; "
                  "this one is %d x %d. Please make it larger, or press q to quit.",
                  ts.term_cols, ts.term_rows);
    put_ahead(cap("civis"));
    // Word-wrapped to whatever width there is.
    int row = 0;
    const char *p = msg;
    const char *cup = cap("cup");
    while (*p && row < ts.term_rows) {
        int len = int(std::strlen(p));
        int take = len <= ts.term_cols ? len : ts.term_cols;
        if (take < len) {
            int sp = take;
            while (sp > 0 && p[sp] != ' ')
                --sp;
            if (sp > 0) take = sp;
        }
        put_ahead(expand(cup, row++, 0));
        char line[200];
        std::snprintf(line, sizeof line, "%.*s", take, p);
        put_ahead(line);
        p += take;
        while (*p == ' ')
            ++p;
    }
    send(nullptr, 0);
    // What is on the terminal now is the notice, not the page.
    render_forget();
    ts.just_cleared = false;
}

// A message about the terminal type, naming it as TERM gives it, without
// the control characters that would act on the terminal it is shown on.
const char *terminal_type_error(const char *what) {
    static char message[160];
    char type[64] = "TERM is not set";
    if (const char *term = std::getenv("TERM"); term && *term) {
        size_t n = 0;
        for (; term[n] && n < 48; ++n)
            type[n] = term[n] >= 0x20 && term[n] < 0x7F ? term[n] : '?';
        std::strcpy(type + n, term[n] ? "..." : "");
    }
    std::snprintf(message, sizeof message, "the terminal type (%s) %s", type, what);
    return message;
}

// The terminal back to its own attributes, cursor and screen.
void leave() {
    if (!ts.entered) return;
    ts.entered = false;
    put_ahead(ts.way_out.sgr0);
    put_ahead(ts.way_out.cnorm);
    if (ts.shape_sent) put_ahead(ts.shape_reset);
    if (ts.mouse_wanted) put_ahead(mouse_off);
    put_ahead(paste_off);
    put_ahead(ts.way_out.rmcup);
}

}  // namespace

bool screen_open(int in_fd, int fd, const char *&error) {
    (void)in_fd;
    ts.out_fd = fd;
    int err = 0;
    if (setupterm(nullptr, fd, &err) != 0) {
        error = terminal_type_error("is unknown or cannot address the cursor");
        return false;
    }
    // A terminal that cannot put the cursor anywhere (dumb, a printer)
    // cannot show a screen of fields.
    if (!cap("cup")) {
        error = terminal_type_error("cannot address the cursor");
        return false;
    }
    // Keys are read from the terminal directly, byte by byte, untranslated.
    ts.have_modes = tcgetattr(fd, &ts.shell_modes) == 0;
    ts.prog_modes = ts.shell_modes;
    ts.prog_modes.c_lflag &= tcflag_t(~(ICANON | ECHO | ISIG | IEXTEN));
    ts.prog_modes.c_iflag &= tcflag_t(~(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR | ISTRIP));
    ts.prog_modes.c_cflag = (ts.prog_modes.c_cflag & tcflag_t(~CSIZE)) | CS8;
    // A newline and a carriage return go to the terminal as they are: a
    // move down of one row, a move to the row's first column.
    ts.prog_modes.c_oflag &= tcflag_t(~(ONLCR | OCRNL | ONOCR));
    ts.bare_newline = ts.have_modes;
    ts.prog_modes.c_cc[VMIN] = 1;
    ts.prog_modes.c_cc[VTIME] = 0;
    raw_modes();

    fill_caps();
    ts.adapter = rcaps.colour ? 3 : 7;
    make_glyphs();

    ts.way_out = {cap("sgr0"), cap("cnorm"), cap("rmcup"), cap("rmkx"), cap("clear")};
    ts.shape_reset = cap("Se");
    // terminfo's Se names one fixed shape (xterm's says steady block); where
    // the shape is set with DECSCUSR, its 0 is the shape the user chose.
    if (std::strcmp(rcaps.block, "\x1b[1 q") == 0) ts.shape_reset = "\x1b[0 q";
    // Keypad transmit mode, so that keys send what terminfo says they do:
    // with the screen, when it goes up.
    put_ahead(cap("smkx"));

    for (const char *s : {cap("sgr0"), cap("cnorm"), ts.shape_reset, cap("rmkx"), paste_off, cap("rmcup"), mouse_off})
        if ((s = unpadded(s))) {
            size_t n = std::strlen(s);
            if (ts.reset_len + n > sizeof ts.reset_bytes) break;
            std::memcpy(ts.reset_bytes + ts.reset_len, s, n);
            ts.reset_len += n;
            if (s != mouse_off) ts.reset_len_without_mouse = ts.reset_len;
        }

    read_size();
    ts.opened = true;
    return true;
}

int screen_mode() { return ts.adapter; }
bool screen_too_small() { return ts.too_small; }

void screen_draw(bool force, bool keyless) {
    if (!ts.opened || ts.too_small) return;
    // Nothing written to the screen since the last frame: nothing to compare.
    uint32_t writes = pc_screen_writes();
    if (!force && ts.drawn_valid && ts.entered && writes == ts.drawn_writes) return;
    if (!ts.entered || ts.reenter) enter();

    const uint8_t *s = pc_screen();
    int crow, ccol, cs, ce;
    pc_cursor(crow, ccol);
    pc_cursor_shape(cs, ce);
    int rows = ts.term_rows >= screen_rows ? screen_rows : screen_rows - 1;
    page_view view = view_choose(ts.shown_view, s, pc_mode(), crow, rows, fold_allowed());
    // A forced frame follows a clear of the whole terminal.
    if (view != ts.shown_view || pc_mode() != ts.drawn_mode) render_forget(ts.just_cleared);
    ts.shown_view = view;
    ts.drawn_mode = pc_mode();

    int trow = view_row(view, crow, rows);
    bool visible = !(cs & 0x20) && trow >= 0 && ccol < screen_cols;
    render_cursor look = !visible ? cursor_hidden : cs == 0 ? cursor_block : cursor_underline;
    size_t len;
    const char *bytes = render_frame(view_page(view, s, ts.drawn_mode), ts.drawn_mode, view.top, rows,
                                     visible ? trow : 0, ccol, look, len, keyless);
    if (look != cursor_hidden) ts.shape_sent = true;
    // A frame that did not go out whole is not drawn: the next one draws
    // the page again.
    bool whole = render_send(ts.out_fd, ts.ahead, ts.ahead_len, bytes, len);
    ts.ahead_len = 0;
    ts.just_cleared = false;
    ts.drawn_writes = writes;
    ts.drawn_valid = whole;
    if (!whole) fell_short();
}

void screen_resize() {
    if (!ts.opened) return;
    read_size();
    enter();
    if (ts.too_small)
        show_notice();
    else
        screen_draw(true);
}

void screen_suspend() {
    if (!ts.opened) return;
    leave();
    put_ahead(cap("rmkx"));
    send(nullptr, 0);
    if (ts.have_modes) set_modes(ts.shell_modes);
}

void screen_resume() {
    if (!ts.opened) return;
    raw_modes();
    put_ahead(cap("smkx"));
    screen_resize();
}

size_t screen_close(const char *then, size_t len) {
    if (!ts.opened) return 0;
    // On the page as the program sees it, whatever part of it was in view:
    // the screen is cleared for the closing text.
    int row, col;
    pc_cursor(row, col);
    if (row < 0) row = 0;
    if (row >= ts.term_rows) row = ts.term_rows - 1;
    if (col >= ts.term_cols) col = ts.term_cols - 1;
    // In one write: the terminal back, then what the program's last screen
    // would leave: nothing, with the cursor where it was, for the closing
    // text to start from.
    leave();
    put_ahead(ts.way_out.cnorm);
    put_ahead(ts.way_out.rmkx);
    put_ahead(ts.way_out.sgr0);
    put_ahead(ts.way_out.clear);
    if (row < screen_rows && col < screen_cols) {
        char *cup = rcaps.cup[row][col];
        if (!cup[0]) rcaps.cup_fill(row, col, cup, sizeof rcaps.cup[row][col]);
        put_ahead(cup);
    } else {
        put_ahead(expand(ts.cup, row, col));
    }
    // The shell's modes first, so that what follows goes out in the same
    // write as the shell would send it (a newline as CR LF); the way out
    // holds no newline.
    if (ts.have_modes) set_modes(ts.shell_modes);
    size_t sent = send(then, len);
    ts.opened = false;
    return sent;
}

void screen_bell() {
    if (!ts.opened) return;
    const char *bel = unpadded(cap("bel"));
    put_ahead(bel ? bel : "\a");
    send(nullptr, 0);
}

const char *screen_reset_bytes(size_t &len) {
    len = ts.mouse_asked ? ts.reset_len : ts.reset_len_without_mouse;
    return ts.reset_bytes;
}

void screen_mouse(bool on) {
    if (on == ts.mouse_wanted) return;
    ts.mouse_wanted = on;
    // Before the screen is up, enter() asks.
    if (!ts.opened || !ts.entered) return;
    if (on) ts.mouse_asked = 1;
    put_ahead(on ? mouse_on : mouse_off);
    // Reports wanted go at once. Reports no longer wanted stop with the next
    // write (a frame, or the terminal given back at the end, in its one
    // write); until then any that come are read and dropped.
    if (on) send(nullptr, 0);
}

bool screen_page_cell(int term_row, int term_col, int &row, int &col) {
    if (!ts.opened || !ts.entered || ts.too_small || term_col < 1 || term_col > screen_cols) return false;
    int rows = ts.term_rows >= screen_rows ? screen_rows : screen_rows - 1;
    const uint8_t *page = pc_screen();
    int found = -1;
    for (int r = 0; r < screen_rows; ++r) {
        if (view_row(ts.shown_view, r, rows) != term_row - 1) continue;
        // Rows 1 and 2 folded into one line: the first where its cell shows.
        if (found >= 0) {
            const uint8_t *cell = page + found * row_bytes + (term_col - 1) * cell_bytes;
            if (!cell_blank(cell[0], cell[1], pc_mode())) break;
        }
        found = r;
    }
    if (found < 0) return false;
    row = found;
    col = term_col - 1;
    return true;
}

void screen_key_strings(void (*add)(const char *seq, uint16_t key)) {
    for (const terminfo_key *k = terminfo_keys; k->cap; ++k)
        if (const char *s = cap(k->cap)) add(s, k->key);
}

uint8_t screen_backspace_byte() {
    const char *kbs = cap("kbs");
    return (kbs && kbs[0] == 0x08 && kbs[1] == 0) ? 0x08 : 0x7F;
}

}  // namespace qox1::detail
