// SPDX-License-Identifier: MIT
// Frames in the PC's line-drawing characters.
#include <qox1/box.h>

#include <qox1/console.h>
#include <qox1/services.h>

using namespace qox1::pc;

// Each set: top-left, top, top-right, side, bottom-left, bottom, bottom-right.
const uint8_t box_chars[4][8] = {
    {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9, 0x00},  // single
    {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xCD, 0xBC, 0x00},  // double
    {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xCD, 0xBE, 0x00},  // double across, single down
    {0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xC4, 0xBD, 0x00},  // single across, double down
};

void box_draw(int r1, int c1, int r2, int c2, int style) {
    if (r1 < 1 || r1 > screen_rows || r2 < 1 || r2 > screen_rows || c1 < 1 || c1 > screen_cols || c2 < 1 ||
        c2 > screen_cols)
        return;
    if (r2 <= r1 || c2 <= c1) return;
    const uint8_t *set = box_chars[(style >= 1 && style <= 3) ? style : 0];

    scr_goto(r1, c1);
    scr_putc(set[0]);
    for (int c = c1 + 1; c < c2; ++c)
        scr_putc(set[1]);
    scr_putc(set[2]);
    for (int r = r1 + 1; r < r2; ++r) {
        scr_goto(r, c1);
        scr_putc(set[3]);
        scr_goto(r, c2);
        scr_putc(set[3]);
    }
    scr_goto(r2, c1);
    scr_putc(set[4]);
    for (int c = c1 + 1; c < c2; ++c)
        scr_putc(set[5]);
    scr_putc(set[6]);
}
