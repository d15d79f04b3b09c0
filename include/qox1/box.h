// SPDX-License-Identifier: MIT
// Boxes in the PC's line-drawing characters.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)  // exported from a shared library

// Four sets of corner and edge characters: single, double, double
// horizontal with single vertical, single horizontal with double vertical.
extern const uint8_t box_chars[4][8];

// The frame of (r1, c1)-(r2, c2) in the current colour, style 1-3 or single;
// nothing unless on the screen and at least 2 x 2.
void box_draw(int r1, int c1, int r2, int c2, int style);

#pragma GCC visibility pop
