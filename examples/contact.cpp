// SPDX-License-Identifier: MIT
// The contact card: its record, its form with an age check, how it is drawn
// and how it is saved.
#include "contact.h"

#include <cstdio>

contact card;

namespace {

// An age nobody has sends the cursor back into the field, with a word on
// the card, until it is put right.
void check_age() {
    int16_t age = *static_cast<int16_t *>(field_data);
    bool ok = age >= 0 && age <= 130;
    scr_color(14, 1);
    scr_goto(16, 20);
    scr_puts(ok ? "                    " : "Age must be 0 to 130");
    if (!ok) field_ok = 0;
}

// clang-format off
field_def name_field = {.data = card.name, .picture = "!!!!!!!!!!!!!!!!!!!!",
                        .row = 10, .col = 30, .fg = 0, .bg = 15,
                        .before = nullptr, .after = nullptr};
field_def phone_field = {.data = card.phone, .picture = "(999)999-9999",
                         .row = 12, .col = 30, .fg = 0, .bg = 15,
                         .before = nullptr, .after = nullptr};
field_def age_field = {.data = &card.age, .picture = "%3d",
                       .row = 14, .col = 30, .fg = 0, .bg = 15,
                       .before = nullptr, .after = check_age};
// clang-format on

}  // namespace

field_def *const contact_form[] = {&name_field, &phone_field, &age_field, nullptr};

void contact_draw() {
    scr_color(15, 1);
    scr_clear();
    box_draw(7, 15, 18, 65, 2);
    scr_goto(8, 34);
    scr_puts("Contact card");
    scr_goto(10, 20);
    scr_puts("Name");
    scr_goto(12, 20);
    scr_puts("Phone");
    scr_goto(14, 20);
    scr_puts("Age");
    form_show(contact_form);
}

bool contact_save(const char *path) {
    std::FILE *f = std::fopen(path, "w");
    if (!f) return false;
    bool ok = std::fprintf(f, "%s\n%s\n%d\n", card.name, card.phone, card.age) > 0;
    return std::fclose(f) == 0 && ok;
}
