// SPDX-License-Identifier: MIT
// Screen and window images, copied straight between video memory and a
// caller's buffer (2 bytes a cell: character, then attribute).
#include <qox1/window.h>

#include <qox1/pc.h>
#include <qox1/services.h>

using namespace qox1::pc;

namespace {

uint8_t video_mode() {
    regs r;
    r.ah = video_get_mode;
    int86(vec_video, r);
    return r.al;
}

}  // namespace

void scr_store(uint8_t *buf, int dir) {
    uint8_t mode = video_mode();
    if (mode < mode_mono) {
        // Copy during a retrace, so that the colour adapter shows no snow.
        while (inportb(port_colour_status) & 1) {
        }
        while (!(inportb(port_colour_status) & 1)) {
        }
    }
    uint16_t seg = video_segment_of(mode);
    if (dir == 0)
        vid_read(seg, 0, buf, screen_bytes);
    else
        vid_write(seg, 0, buf, screen_bytes);
}

void win_store(int r1, int c1, int r2, int c2, int dir, uint8_t *buf) {
    r1 = uint8_t(r1), c1 = uint8_t(c1), r2 = uint8_t(r2), c2 = uint8_t(c2);
    // A rectangle off the screen, or with its corners swapped, is not copied.
    if (r1 < 1 || r1 > r2 || r2 > screen_rows || c1 < 1 || c1 > c2 || c2 > screen_cols) return;

    regs r;
    r.ah = video_get_mode;
    int86(vec_video, r);
    uint16_t seg = video_segment_of(r.al);
    r.ah = video_read_cursor;  // of the active page, left in BH
    int86(vec_video, r);
    uint8_t page = r.bh, row = r.dh, col = r.dl;

    size_t w = size_t(window_bytes(1, c2 - c1 + 1));
    bool was_enabled = interrupts_enabled();
    for (int row_i = r1 - 1; row_i <= r2 - 1; ++row_i) {
        uint16_t off = uint16_t(row_i * row_bytes + (c1 - 1) * cell_bytes);
        // A resident handler may write the screen between rows, never
        // in the middle of one.
        disable();
        if (dir == 0)
            vid_read(seg, off, buf, w);
        else
            vid_write(seg, off, buf, w);
        if (was_enabled) enable();
        buf += w;
    }

    r.ah = video_set_cursor;
    r.bh = page;
    r.dh = row, r.dl = col;
    int86(vec_video, r);
}
