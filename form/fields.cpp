// SPDX-License-Identifier: MIT
// The current-field globals: the one channel between the form loop, the
// editors and the application's hooks, which take no arguments.
#include <qox1/form.h>

field_def *const *cur_form = nullptr;
int16_t cur_field = 0;
void *field_data = nullptr;
const char *field_pic = nullptr;
int16_t field_row = 0, field_col = 0;
int16_t field_fg = 0, field_bg = 0;
int16_t field_ok = 0;
int16_t field_changed = 0;

int16_t insert_mode = 0;

void form_reset() {
    cur_form = nullptr;
    cur_field = 0;
    field_data = nullptr;
    field_pic = nullptr;
    field_row = field_col = 0;
    field_fg = field_bg = 0;
    field_ok = 0;
    field_changed = 0;
    insert_mode = 0;
}
