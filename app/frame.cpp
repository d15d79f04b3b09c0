// SPDX-License-Identifier: MIT
// The screen frame of the demonstration and its message row.
#include "app/app.h"

#include <cstring>

using namespace qox1::pc;

namespace {

const char function_keys[] = "F1 Help | F2 Jump | F3      | F4      | F5      | F6      | F7      | F8";

// The line starts in column 2; each name is seven characters.
const mouse_area help_area = {.row = screen_rows, .col = 2, .width = 7, .key = KEY_F1};
// Each name is followed by a three-character separator, so the second starts in column 2 + 7 + 3 =
// 12; new spacing in function_keys must be matched here.
const mouse_area jump_area = {.row = screen_rows, .col = 12, .width = 7, .key = KEY_F2};

}  // namespace

const mouse_area *const function_key_areas[] = {&help_area, &jump_area, nullptr};

void frame_draw(const char *title) {
    static char today[11];
    scr_color(15, 1);
    scr_clear();
    scr_color(4, 15);
    scr_clear_area(1, 1, 2, screen_cols);
    scr_color(7, 1);
    for (int row = 3; row <= 24; ++row) {
        scr_goto(row, 1);
        scr_putc(186);
        scr_goto(row, 48);
        scr_putc(179);
        scr_goto(row, screen_cols);
        scr_putc(186);
    }
    scr_color(4, 15);
    // Has to follow the loop above: the side lines run down to row 24, and this wipes their last
    // cells for the message row.
    scr_clear_area(24, 1, 24, screen_cols);
    scr_goto(1, 2);
    scr_puts(date_today(today));
    // On 80 columns a title of 40 characters starts in column 20.
    scr_goto(2, (screen_cols - int(std::strlen(title))) / 2);
    scr_puts(title);
    scr_color(15, 1);
    scr_clear_area(screen_rows, 1, screen_rows, screen_cols);
    scr_goto(screen_rows, 2);
    scr_puts(function_keys);
}

void msg_line(const char *text) {
    scr_color(4, 15);
    // Columns past 76 are not wiped, so a text over 75 characters would leave its tail behind.
    scr_clear_area(24, 2, 24, 76);
    scr_goto(24, 2);
    scr_puts(text);
}
