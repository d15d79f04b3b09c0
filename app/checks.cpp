// SPDX-License-Identifier: MIT
// Validation of the state code and the birthdate when the field is left.
#include <cstring>

#include "app/screens.h"

const char state_codes[] =
    "ALAKAZARCACZCOCTDEDCFLGAGUHIIDILINIAKSKYLAMEMDMAMIMNMSMOMTNENVNHNJNMNYNCNDOHOKORPAPRRISCSDTNTXUTVTVIVAWAWVWIWY  ";

namespace {

// Reports a rejected entry beside the field, with a beep, and sends the
// cursor back into the field.
void reject(int top, int left, const char *message, uint8_t (&under)[popup_bytes]) {
    popup(top, left, 4, message, under);
    field_ok = 0;
}

}  // namespace

void state_check() {
    static uint8_t under[popup_bytes];
    const char *state = static_cast<const char *>(field_data);
    if (state[0] == 0) return;
    for (const char *code = state_codes; code[0] != 0; code += 2) {
        if (code[0] == state[0] && code[1] == state[1]) return;
    }
    reject(field_row + 1, field_col + 1, "Invalid State, press any key.\a", under);
}

int birthdate_accepts(const char *date) {
    static char widened[11];
    static char formatted[11];
    if (date[0] == 0) return 1;
    std::memcpy(widened, date, 6);
    widened[6] = '1';
    widened[7] = '9';
    widened[8] = date[6];
    widened[9] = date[7];
    widened[10] = 0;
    int32_t day = date_parse(widened);
    if (std::strcmp(date_format(day, formatted), widened) == 0) return 1;
    // Early in January of a year after a common century year the day
    // numbers format back one day late; such a real date is accepted too.
    return std::strcmp(date_format(day - 1, formatted), widened) == 0;
}

void birthdate_check() {
    static uint8_t under[popup_bytes];
    field_ok = 1;
    if (birthdate_accepts(static_cast<const char *>(field_data))) return;
    reject(field_row, field_col + 10, "Invalid Date, press any key.\a", under);
}
