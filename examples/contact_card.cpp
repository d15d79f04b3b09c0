// SPDX-License-Identifier: MIT
// A contact card on the terminal host. The host starts before main and puts
// the terminal back after it; main is an ordinary program.
//
//   contact_card [--europe] [file]   (contact.txt by default; Esc or Quit leaves)
//
// --europe: the card as written in much of Europe. The decimal point and
// the order of a date come from the user's locale, so that
// LC_ALL=de_DE.UTF-8 contact_card --europe takes 1234,50 and 07.03.1990.
#include <cstring>

#include <qox1/qox1.h>

#include "contact.h"

namespace {

// clang-format off
const menu_item edit_item = {.row = 20, .col = 20, .text = "Edit", .hot_key = 'E',
                             .description = "Fill in the card"};
const menu_item save_item = {.row = 20, .col = 35, .text = "Save", .hot_key = 'S',
                             .description = "Save the card to its file"};
const menu_item quit_item = {.row = 20, .col = 50, .text = "Quit", .hot_key = 'Q',
                             .description = "Leave the program"};
const menu_item *const menu[] = {&edit_item, &save_item, &quit_item, nullptr};
// clang-format on
// menu_select's numbers for the items, in the menu's order.
enum choice { edit_choice, save_choice, quit_choice };

void say(const char *text) {
    scr_color(14, 1);
    scr_clear_area(23, 1, 23, 80);
    scr_goto(23, 20);
    scr_puts(text);
}

}  // namespace

int main(int argc, char **argv) {
    bool europe = argc > 1 && std::strcmp(argv[1], "--europe") == 0;
    if (europe) --argc, ++argv;
    const char *path = argc > 1 ? argv[1] : "contact.txt";
    if (europe) {
        qox1_use_locale();  // field_point and date_order as the locale writes them
        contact_europe_setup();
    }
    field_def *const *form = europe ? contact_europe_form : contact_form;
    menu_fg = 15, menu_bg = 1;
    menu_hi_fg = 1, menu_hi_bg = 15;
    menu_desc_fg = 15, menu_desc_bg = 1;
    clock_install(1, 71, 14, 1);  // the time, top right, kept by the timer tick
    europe ? contact_europe_draw() : contact_draw();
    for (;;) {
        switch (menu_select(menu, nullptr)) {
        case edit_choice:
            say("");
            form_edit(form, nullptr);
            break;
        case save_choice: {
            bool saved = europe ? contact_europe_save(path) : contact_save(path);
            say(saved ? "Saved." : "Could not save the card.");
            break;
        }
        case quit_choice:
        default:  // or Esc
            clock_remove();
            scr_color(7, 0);
            scr_clear();
            return 0;
        }
    }
}
