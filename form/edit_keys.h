// SPDX-License-Identifier: MIT
// A count of the editing keys pic_edit has seen, for the format editor:
// comparing it before and after one call tells whether that call used an
// editing key, while field_changed, which key handlers read, keeps its value.
// The picture editor as the format editor and the line jump run it, and
// what the form loop and the editor tell each other about clicks and pastes.
#pragma once

#include <cstdint>

#include <qox1/form.h>

namespace qox1::detail {

extern uint32_t pic_edit_keys;

// pic_edit for the format editor's digits: when point is not 0, a digit
// position takes '.' and point alike and stores point, so that a number is
// typed with the decimal point its user writes.
int pic_edit_number(char *data, const char *picture, key_hook *const *hooks, char point);

// pic_input for the line jump: it also ends, with KEY_MOUSE, at a press or
// release of the left button outside the entry, so that the jump can take
// a click on a field.
int pic_input_mouse(char *data, const char *picture);

// The next editor call's setting, taken by that call (and put back to
// these defaults): the form loop's, for the field it edits.
struct edit_setting {
    field_def *const *form = nullptr;  // the fields a click may move to; null for none
    bool next_field = false;           // a field follows: a pasted line break moves on to it
    int start_col = 0;                 // the column the cursor starts on (a click's); 0 the first
};
extern edit_setting edit_next;

// A left press in another field of the form ended the edit with KEY_MOUSE:
// that field, the column clicked, and the column the cursor was on.
struct edit_click {
    int field = -1;
    int col = 0, from_col = 0;
};
extern edit_click edit_clicked;

// Both back to their defaults (form_reset).
void edit_reset();

// The field of the list whose cells hold (row, col), 1-based, or -1: a
// picture field is as wide as its picture, a format field as its width.
int field_at(field_def *const *list, int row, int col);

}  // namespace qox1::detail
