// SPDX-License-Identifier: MIT
// The pop-up box of the field checks and the "correct ?" questions: a framed
// box beside the field that waits for one key and then puts back what it
// covered.
#include "app/app.h"

int popup(int top, int left, int indent, const char *text, uint8_t (&under)[popup_bytes]) {
    int bottom = top + 4, right = left + 40;
    win_store(top, left, bottom, right, 0, under);
    scr_color(4, 15);
    scr_clear_area(top, left, bottom, right);
    box_draw(top, left, bottom, right, 1);
    scr_goto(top + 2, left + indent);
    scr_puts(text);
    int key = key_wait();
    win_store(top, left, bottom, right, 1, under);
    return key;
}
