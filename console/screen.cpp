// SPDX-License-Identifier: MIT
// Colour, cursor, character output and clearing, all through the BIOS video
// service. Colour never travels with a request: video_hook, installed on the
// video vector by scr_color, writes cur_attr into every request that carries
// an attribute, whoever makes it.
#include <qox1/console.h>
#include <qox1/services.h>

using namespace qox1::pc;

// The hook's state belongs with the hook, not with the program. Each global
// with the value it starts with, written here once for both the definitions
// and scr_reset.
// clang-format off
#define QOX1_SCREEN_GLOBALS(X)             \
    X(isr, prev_video_vector, nullptr)     \
    X(uint8_t, cur_attr, 0)                \
    X(uint8_t, colour_flag, 0)
// clang-format on

#define QOX1_DEFINE(type, name, value) type name = value;
QOX1_SCREEN_GLOBALS(QOX1_DEFINE)
#undef QOX1_DEFINE

void scr_reset() {
#define QOX1_RESET(type, name, value) name = value;
    QOX1_SCREEN_GLOBALS(QOX1_RESET)
#undef QOX1_RESET
}

namespace {

regs video(uint8_t function) {
    regs r;
    r.ah = function;
    return r;
}

uint8_t video_mode() {
    regs r = video(video_get_mode);
    int86(vec_video, r);
    return r.al;
}

uint8_t active_page() {
    regs r = video(video_get_mode);
    int86(vec_video, r);
    return r.bh;
}

void cursor_set(uint8_t page, int row, int col) {
    regs r = video(video_set_cursor);
    r.bh = page;
    r.dh = uint8_t(row);
    r.dl = uint8_t(col);
    int86(vec_video, r);
}

void cursor_read(uint8_t page, int &row, int &col) {
    regs r = video(video_read_cursor);
    r.bh = page;
    int86(vec_video, r);
    row = r.dh;
    col = r.dl;
}

void write_char(uint8_t page, uint8_t c) {
    regs r = video(video_write_char_attr);
    r.al = c;
    r.bh = page;
    r.bl = 7;  // replaced by the hook
    r.cx(1);
    int86(vec_video, r);
}

void blank_window(int r1, int c1, int r2, int c2) {
    regs r = video(video_scroll_down);
    r.al = 0;
    r.bh = 7;  // replaced by the hook
    r.ch = uint8_t(r1), r.cl = uint8_t(c1);
    r.dh = uint8_t(r2), r.dl = uint8_t(c2);
    int86(vec_video, r);
}

void cursor_shape(uint8_t start, uint8_t end) {
    regs r = video(video_set_cursor_shape);
    r.ch = start;
    r.cl = end;
    int86(vec_video, r);
}

bool mono_cursor() {
    uint8_t m = video_mode();
    return m == 7 || m >= 10;
}

}  // namespace

void video_hook(regs &r) {
    switch (r.ah) {
    case video_write_char_attr:
    case video_write_char:
    case video_teletype: r.bl = cur_attr; break;
    case video_scroll_up:
    case video_scroll_down: r.bh = cur_attr; break;
    default: break;
    }
    // Chained as an interrupt: the caller gets its own flags back.
    bool carry = r.cflag;
    prev_video_vector(r);
    r.cflag = carry;
}

void scr_color(int fg, int bg) {
    isr current = getvect(vec_video);
    if (current != video_hook) {
        prev_video_vector = current;
        setvect(vec_video, video_hook);
        colour_flag = 0;
        if (video_mode() != 7) colour_flag = 0xFF;
    }
    if (fg == -1) {
        setvect(vec_video, prev_video_vector);
        return;
    }
    int f = fg;
    int back = bg == -1 ? (cur_attr >> 4) & 7 : bg & 0xFF;
    // A monochrome display has no coloured text on a lit background: any
    // background gives reverse video.
    if (colour_flag == 0 && back != 0) f &= ~7;
    if (f & 0x10) f |= 0x80;
    f &= 0x8F;
    cur_attr = uint8_t(f | (cur_attr & 0x70));
    if (bg != -1) cur_attr = uint8_t((cur_attr & 0x8F) | ((bg & 7) << 4));
}

void scr_goto(int row, int col) { cursor_set(active_page(), row - 1, col - 1); }

int scr_where() {
    int row, col;
    cursor_read(active_page(), row, col);
    return (row + 1) << 8 | (col + 1);
}

void scr_putc(int ch) {
    uint8_t c = uint8_t(ch);
    uint8_t page = active_page();
    int row, col;
    cursor_read(page, row, col);
    switch (c) {
    case 7: {
        regs r;
        r.ah = dos_console_output;
        r.dl = 7;
        int86(vec_dos, r);
        break;
    }
    case 8:
        if (col > 0) cursor_set(page, row, col - 1);
        break;
    case 9:
        for (;;) {
            if (++col > screen_cols - 1) break;
            cursor_set(page, row, col);
            write_char(page, ' ');
            if ((col & 7) == 7) break;
        }
        break;
    case 10:
        if (++row < screen_rows) {
            cursor_set(page, row, col);
        } else {
            regs r = video(video_scroll_up);
            r.al = 1;
            r.bh = 7;  // replaced by the hook
            r.cx(0);
            r.dh = screen_rows - 1, r.dl = screen_cols - 1;
            int86(vec_video, r);
        }
        break;
    case 13: cursor_set(page, row, 0); break;
    default:
        write_char(page, c);
        cursor_set(page, row, col + 1);
        break;
    }
}

void scr_puts(const char *s) {
    while (*s)
        scr_putc(uint8_t(*s++));
}

void scr_clear() {
    blank_window(0, 0, screen_rows - 1, screen_cols - 1);
    cursor_set(active_page(), 0, 0);
}

void scr_clear_area(int r1, int c1, int r2, int c2) { blank_window(r1 - 1, c1 - 1, r2 - 1, c2 - 1); }

void cursor_line() { mono_cursor() ? cursor_shape(12, 13) : cursor_shape(6, 7); }
void cursor_block() { mono_cursor() ? cursor_shape(0, 13) : cursor_shape(0, 7); }
void cursor_hide() { cursor_shape(0x20, 0); }
