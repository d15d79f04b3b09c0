// SPDX-License-Identifier: MIT
// BIOS video (interrupt 10h) over the BIOS data area and text video memory,
// and what a display reads of it.
#include "pc/machine.h"

#include <cstring>

namespace qox1::pc {

using namespace machine;

namespace {

constexpr int page_stride = 4096;  // one 80 x 25 text page, rounded up

uint16_t video_seg() { return video_segment_of(bda.mode); }
uint16_t page_offset(int page) { return uint16_t(bda.mode >= mode_mono ? 0 : (page & 7) * page_stride); }

void cell_write(int page, int row, int col, uint8_t ch, int attr) {
    uint16_t off = uint16_t(page_offset(page) + row * row_bytes + col * cell_bytes);
    vid_poke(video_seg(), off, ch);
    if (attr >= 0) vid_poke(video_seg(), uint16_t(off + 1), uint8_t(attr));
}

// Scrolls the window (r1, c1)-(r2, c2) of the active page by n lines, up or
// down; n = 0 (or more than the window's height) blanks it.
void scroll(bool up, int n, uint8_t attr, int r1, int c1, int r2, int c2) {
    if (r2 > screen_rows - 1) r2 = screen_rows - 1;
    if (c2 > screen_cols - 1) c2 = screen_cols - 1;
    if (r1 > r2 || c1 > c2) return;
    int height = r2 - r1 + 1;
    if (n <= 0 || n > height) n = height;
    uint8_t *page = &video[uint32_t(video_seg()) * 16 - vid_base + page_offset(bda.page)];
    size_t width = size_t(c2 - c1 + 1) * cell_bytes;
    for (int i = 0; i < height; ++i) {
        int r = up ? r1 + i : r2 - i;
        int src = up ? r + n : r - n;
        uint8_t *dst = page + r * row_bytes + c1 * cell_bytes;
        if (up ? src <= r2 : src >= r1) {
            std::memcpy(dst, page + src * row_bytes + c1 * cell_bytes, width);
        } else {
            for (size_t k = 0; k < width; k += cell_bytes)
                dst[k] = ' ', dst[k + 1] = attr;
        }
    }
    ++screen_writes;
}

void teletype(uint8_t c) {
    int page = bda.page;
    int row = bda.cursor[page] >> 8, col = bda.cursor[page] & 0xFF;
    switch (c) {
    case 7:
        if (host.bell) host.bell();
        return;
    case 8:
        if (col > 0) --col;
        break;
    case 10: ++row; break;
    case 13: col = 0; break;
    default:
        // Like function 09h, nothing lands beyond the page's own cells.
        if (row * screen_cols + col < screen_cells) cell_write(page, row, col, c, -1);
        if (++col == screen_cols) col = 0, ++row;
    }
    // Only a line feed from the last row scrolls; a cursor already below
    // the screen just moves on, as the BIOS's 8-bit row does.
    if (row == screen_rows) {
        // The new line takes the attribute of the cell under the cursor.
        uint8_t attr =
            vid_peek(video_seg(), uint16_t(page_offset(page) + (screen_rows - 1) * row_bytes + col * cell_bytes + 1));
        scroll(true, 1, attr, 0, 0, screen_rows - 1, screen_cols - 1);
        row = screen_rows - 1;
    }
    bda.cursor[page] = uint16_t((row & 0xFF) << 8 | (col & 0xFF));
    ++screen_writes;
}

}  // namespace

namespace machine {

void set_mode(uint8_t mode) {
    ++screen_writes;
    bda.mode = mode == mode_mono ? mode_mono : mode_colour;
    bda.page = 0;
    bda.cursor.fill(0);
    bda.shape_start = bda.mode == mode_mono ? 12 : 6;
    bda.shape_end = bda.mode == mode_mono ? 13 : 7;
    // All eight pages (one in mono) blank, grey on black.
    uint8_t *pages = &video[uint32_t(video_seg()) * 16 - vid_base];
    for (uint32_t off = 0; off < 0x8000; off += cell_bytes)
        pages[off] = ' ', pages[off + 1] = 7;
}

void bios_video(regs &r) {
    switch (r.ah) {
    case video_set_mode:  // AL mode; the screen cleared, the cursor home
        set_mode(r.al & 0x7F);
        break;
    case video_set_cursor_shape:  // CH start, CL end scan line; start bit 5 hides it
        bda.shape_start = r.ch, bda.shape_end = r.cl;
        ++screen_writes;
        break;
    case video_set_cursor:  // BH page, DH row, DL column
        bda.cursor[r.bh & 7] = r.dx();
        ++screen_writes;
        break;
    case video_read_cursor:  // BH page -> DH row, DL column, CH CL shape
        r.dx(bda.cursor[r.bh & 7]);
        r.ch = bda.shape_start, r.cl = bda.shape_end;
        break;
    case video_scroll_up:    // AL lines (0 blanks), BH blank attribute,
    case video_scroll_down:  // CH CL top left, DH DL bottom right
        scroll(r.ah == video_scroll_up, r.al, r.bh, r.ch, r.cl, r.dh, r.dl);
        break;
    case video_write_char_attr:  // AL char, BH page, BL attribute, CX count
    case video_write_char: {     // AL char, BH page, CX count; attributes kept
        int page = r.bh & 7;
        int row = bda.cursor[page] >> 8, col = bda.cursor[page] & 0xFF;
        // Repeated characters run on along the page from the cursor.
        for (int i = 0, n = r.cx(); i < n; ++i) {
            int cell = row * screen_cols + col + i;
            if (cell >= screen_cells) break;
            cell_write(page, 0, cell, r.al, r.ah == video_write_char_attr ? r.bl : -1);
        }
        break;
    }
    case video_teletype:  // AL char, written at the cursor, which moves on
        teletype(r.al);
        break;
    case video_get_mode:  // -> AL mode, AH columns, BH active page
        r.al = bda.mode, r.ah = screen_cols, r.bh = bda.page;
        break;
    default:
        if (host.unknown_service) host.unknown_service(vec_video, r.ah);
        break;
    }
}

}  // namespace machine

uint16_t video_segment() {
    regs r;
    r.ah = video_get_mode;
    int86(vec_video, r);
    return video_segment_of(r.al);
}

const uint8_t *pc_screen() {
    uint32_t a = uint32_t(video_seg()) * 16 + page_offset(bda.page) - vid_base;
    return &video[a];
}

int pc_mode() { return bda.mode; }

void pc_cursor(int &row, int &col) {
    row = bda.cursor[bda.page] >> 8;
    col = bda.cursor[bda.page] & 0xFF;
}

void pc_cursor_shape(int &start, int &end) {
    start = bda.shape_start;
    end = bda.shape_end;
}

}  // namespace qox1::pc
