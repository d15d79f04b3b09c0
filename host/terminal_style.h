// How a PC text attribute looks on a terminal.
#pragma once

#include <cstdint>

struct cell_style {
    int fg = -1, bg = -1;  // terminal colour numbers; -1 the terminal's own
    bool bold = false, blink = false, reverse = false, underline = false;
    bool invisible = false;  // shown as blank
};

// The colour adapter (mode 3) on a terminal of `colours` colours (8 or
// more), or the monochrome adapter (mode 7), which uses no colour at all.
cell_style style_of(uint8_t attr, int mode, int colours);

// The first PC row (0-based) to show on a terminal of `rows` rows (24 or
// 25): the top of the page, or as far down as the cursor's row needs.
// `top` is the one shown now, kept while the cursor is off the page.
int view_top(int top, int cursor_row, int rows);
