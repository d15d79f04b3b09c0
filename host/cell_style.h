// SPDX-License-Identifier: MIT
// How a PC text attribute looks on a terminal.
#pragma once

#include <cstdint>

namespace qox1::detail {

struct cell_style {
    int fg = -1, bg = -1;  // terminal colour numbers; -1 the terminal's own
    bool bold = false, blink = false, reverse = false, underline = false;
    bool invisible = false;  // shown as blank
};

// The colour adapter (mode 3) on a terminal of `colours` colours (8 or
// more), or the monochrome adapter (mode 7), which uses no colour at all.
cell_style style_of(uint8_t attr, int mode, int colours);

}  // namespace qox1::detail
