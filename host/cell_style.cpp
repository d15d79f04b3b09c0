// SPDX-License-Identifier: MIT
// PC attributes as terminal colours and video attributes.
#include "host/cell_style.h"

namespace qox1::detail {

namespace {

// The PC numbers its colours blue = 1, red = 4; the terminal's ANSI order
// has them the other way round.
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

cell_style style_of(uint8_t attr, int mode, int colours) {
    cell_style s;
    s.blink = attr & 0x80;
    int fg = attr & 7, bg = (attr >> 4) & 7;
    bool bright = attr & 8;
    if (mode != 7) {
        s.fg = ansi_of_pc[fg];
        s.bg = ansi_of_pc[bg];
        if (bright && colours >= 16)
            s.fg += 8;
        else if (bright)
            s.bold = true;
        return s;
    }
    // The monochrome display knows normal, underlined, reverse and
    // invisible, each of them bright or not.
    s.bold = bright;
    if (fg == 0 && bg == 0) {
        s.invisible = true;
        s.bold = s.blink = false;
    } else if (fg == 0 && bg == 7) {
        s.reverse = true;
    } else if (fg == 1 && bg == 0) {
        s.underline = true;
    }
    return s;
}

}  // namespace qox1::detail
