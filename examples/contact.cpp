// SPDX-License-Identifier: MIT
// The contact card: its record, its form with an age check, how it is drawn
// and how it is saved; and its European form with a date check.
#include "contact.h"

#include <cstdio>
#include <cstring>

contact card;

namespace {

// The word a check leaves on the card under the fields, or a blank where
// the field is right.
void card_note(bool ok, const char *word) {
    scr_color(14, 1);
    scr_goto(16, 20);
    scr_puts(ok ? "                    " : word);
}

// The card's box, its title and its three labels on a cleared screen.
void card_frame(const char *first, const char *second, const char *third) {
    scr_color(15, 1);
    scr_clear();
    box_draw(7, 15, 18, 65, 2);
    scr_goto(8, 34);
    scr_puts("Contact card");
    const char *labels[] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        scr_goto(10 + 2 * i, 20);
        scr_puts(labels[i]);
    }
}

// The card's file: three lines.
bool card_write(const char *path, const char *first, const char *second, const char *third) {
    std::FILE *f = std::fopen(path, "w");
    if (!f) return false;
    bool ok = std::fprintf(f, "%s\n%s\n%s\n", first, second, third) > 0;
    return std::fclose(f) == 0 && ok;
}

// An age nobody has sends the cursor back into the field, with a word on
// the card, until it is put right.
void check_age() {
    int16_t age = *static_cast<int16_t *>(field_data);
    bool ok = age >= 0 && age <= 130;
    card_note(ok, "Age must be 0 to 130");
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
    card_frame("Name", "Phone", "Age");
    form_show(contact_form);
}

bool contact_save(const char *path) {
    char age[8];
    std::snprintf(age, sizeof age, "%d", card.age);
    return card_write(path, card.name, card.phone, age);
}

// ---- the European card ------------------------------------------------------

namespace {

// The birth date's picture, with its parts where date_order puts them:
// "99.99.9999", or "9999-99-99" for year first.
char born_picture[11];
// What the card says the user should type: "dd.mm.yyyy" and the like.
char born_hint[11];

void shape_born_field() {
    bool year_first = date_order == DATE_YMD;
    std::strcpy(born_picture, year_first ? "9999-99-99" : "99.99.9999");
    std::strcpy(born_hint, year_first ? "yyyy-mm-dd" : date_order == DATE_DMY ? "dd.mm.yyyy" : "mm.dd.yyyy");
    if (!year_first) born_picture[2] = born_picture[5] = born_hint[2] = born_hint[5] = date_sep;
}

// A date left empty, or one that exists: it formats back to its own text.
void check_born() {
    char text[11], back[11];
    pic_text(card.born, born_picture, text, sizeof text);
    bool ok = text[0] == 0 ||
              (pic_filled(card.born, born_picture) && std::strcmp(date_format(date_parse(text), back), text) == 0);
    card_note(ok, "No such date");
    if (!ok) field_ok = 0;
}

// clang-format off
field_def europe_name_field = {.data = card.name, .picture = "XXXXXXXXXXXXXXXXXXXX",
                               .row = 10, .col = 30, .fg = 0, .bg = 15,
                               .before = nullptr, .after = nullptr};
field_def europe_born_field = {.data = card.born, .picture = born_picture,
                               .row = 12, .col = 30, .fg = 0, .bg = 15,
                               .before = nullptr, .after = check_born};
field_def europe_balance_field = {.data = &card.balance, .picture = "%9.2lf",
                                  .row = 14, .col = 30, .fg = 0, .bg = 15,
                                  .before = nullptr, .after = nullptr};
// clang-format on

}  // namespace

field_def *const contact_europe_form[] = {&europe_name_field, &europe_born_field, &europe_balance_field, nullptr};

void contact_europe_setup() {
    pic_national = 1;  // José, Müller, Åsa Nyström
    date_sep = '.';    // 07.03.1990 for 7 March 1990, day first
    shape_born_field();
}

void contact_europe_draw() {
    card_frame("Name", "Born", "Balance");
    scr_goto(12, 42);
    scr_puts(born_hint);
    form_show(contact_europe_form);
}

bool contact_europe_save(const char *path) {
    char born[11], balance[32];
    pic_text(card.born, born_picture, born, sizeof born);
    std::snprintf(balance, sizeof balance, "%.2f", card.balance);
    if (char *point = std::strchr(balance, '.')) *point = field_point;
    return card_write(path, card.name, born, balance);
}
