// SPDX-License-Identifier: MIT
// The demonstration's main program: the main menu, and the way out.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"

using namespace qox1::pc;

namespace {

// clang-format off
const menu_item character_item = {.row = 8, .col = 10, .text = "Character Demonstration Screen.", .hot_key = 'C',
                                  .description = "Execute the character demonstration program..."};
const menu_item numeric_item = {.row = 10, .col = 10, .text = "Numeric Demonstration Screen...", .hot_key = 'N',
                                .description = "Execute the numeric demonstration program..."};
const menu_item exit_item = {.row = 12, .col = 10, .text = "Exit to DOS....................", .hot_key = 'E',
                             .description = "Terminate the QOX1 demonstration and return to DOS..."};
const menu_item *const main_menu[] = {&character_item, &numeric_item, &exit_item, nullptr};
// clang-format on

constexpr const char *closing_lines[] = {
    "Thank you, for giving the QOX1 demo a test-drive!\n",
    "The source code to this demo was supplied to give you the",
    "opportunity to see the QOX1 library in use.\n",
    "The QOX1 library of data entry, menuing, and screen control",
    "routines can be had directly from QOX Software, as well as",
    "from user groups and software distributors everywhere.\n",
    "If you have any questions or comments about the QOX1 library,",
    "call QOX Software at (555) 555-0142 or (555) 555-0187, or, if",
    "you prefer to write: QOX Software, 12 Imaginary Lane, Nowhere.\n",
    "================================================================\n",
    "This demonstration program is given out free of charge. You may",
    "copy it and pass it on, provided that nothing in it is changed",
    "and no fee is asked; it gives no licence to the QOX1 library.\n",
    "The demonstration comes as it is, without a warranty of any kind:",
    "QOX Software is not liable for any loss arising from its use.",
};
// The closing text as one piece, each line ended as puts would end it.
constexpr size_t closing_size = [] {
    size_t n = 1;
    for (const char *line : closing_lines)
        n += std::char_traits<char>::length(line) + 1;
    return n;
}();

isr prev_break_vector = nullptr;

// Everything the program hooked comes off before it goes, in the reverse
// order of hooking; the screen is left light grey on black.
void shut_down() {
    mouse_off();
    clock_remove();
    saver_remove();
    scr_color(7, 0);
    scr_clear();
    scr_color(-1, -1);
    setvect(vec_break, prev_break_vector);
}

// A break request from outside ends the program without the closing text.
void break_handler(regs &r) {
    shut_down();
    prev_break_vector(r);
}

}  // namespace

int closing_screen() {
    scr_goto(2, 1);
    // Put together first, so that it goes out in one write.
    char text[closing_size];
    size_t n = 0;
    for (const char *line : closing_lines) {
        size_t len = std::strlen(line);
        std::memcpy(text + n, line, len);
        text[n + len] = '\n';
        n += len + 1;
    }
    text[n] = 0;
    // The text counts as written only once it has left the buffer.
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) return -1;
    return 0;
}

int main() {
    prev_break_vector = getvect(vec_break);
    setvect(vec_break, break_handler);
    // Both hook 1Ch; the clock goes in front of the blanker.
    saver_install(3000);
    clock_install(1, 71, 4, 15);
    // Clicks and the wheel, where there is a mouse.
    mouse_reset();
    int choice;
    do {
        frame_draw("QOX1 Demonstration Software -- Main Menu");
        menu_fg = 15, menu_bg = 1;
        menu_hi_fg = 1, menu_hi_bg = 15;
        menu_desc_fg = 15, menu_desc_bg = 1;
        choice = menu_select(main_menu, nullptr);
        if (choice == 0) character_demo();
        if (choice == 1) numeric_demo();
    } while (choice != 2);
    shut_down();
    return closing_screen();
}
