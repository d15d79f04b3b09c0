// SPDX-License-Identifier: MIT
// The light-bar menu.
#pragma once

#include <cstdint>

#include <qox1/console.h>

#pragma GCC visibility push(default)  // exported from a shared library

// One item of a menu; a menu is a null-ended array of pointers to them.
struct menu_item {
    int16_t row, col;         // 1-based position of the item text
    const char *text;         // drawn as it is
    int16_t hot_key;          // low 8 bits compared; letters in upper case
    const char *description;  // shown while the item is current; may be null
};

// The look of every menu; callers set them before menu_select.
extern int16_t menu_fg, menu_bg;                               // items: 15, 0
extern int16_t menu_hi_fg, menu_hi_bg;                         // the bar: 0, 15
extern int16_t menu_desc_row, menu_desc_col, menu_desc_width;  // description line: 25, 1, 80
extern int16_t menu_desc_fg, menu_desc_bg;                     // its colour: 15, 0
// The look back to its initial values: white on black, black on white for
// the current item, descriptions white on black across row 25.
void menu_reset();

// Index of the chosen item, or -1 for Esc.
int menu_select(const menu_item *const *items, key_hook *const *hooks);

#pragma GCC visibility pop
