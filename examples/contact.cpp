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

field_def name_field = {card.name, "!!!!!!!!!!!!!!!!!!!!", 10, 30, 0, 15, nullptr, nullptr};
field_def phone_field = {card.phone, "(999)999-9999", 12, 30, 0, 15, nullptr, nullptr};
field_def age_field = {&card.age, "%3d", 14, 30, 0, 15, nullptr, check_age};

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
