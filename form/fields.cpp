// SPDX-License-Identifier: MIT
// The current-field globals: the one channel between the form loop, the
// editors and the application's hooks, which take no arguments; and the
// editors' two settings, the letters they take and the decimal point.
#include <qox1/form.h>
#include "form/edit_keys.h"

// Each global with the value it starts with, written here once for both
// the definitions and form_reset.
// clang-format off
#define QOX1_FIELD_GLOBALS(X)                  \
    X(field_def *const *, cur_form, nullptr)   \
    X(int16_t, cur_field, 0)                   \
    X(void *, field_data, nullptr)             \
    X(const char *, field_pic, nullptr)        \
    X(int16_t, field_row, 0)                   \
    X(int16_t, field_col, 0)                   \
    X(int16_t, field_fg, 0)                    \
    X(int16_t, field_bg, 0)                    \
    X(int16_t, field_ok, 0)                    \
    X(int16_t, field_changed, 0)               \
    X(int16_t, insert_mode, 0)                 \
    X(int, pic_national, 0)                    \
    X(char, field_point, '.')
// clang-format on

#define QOX1_DEFINE(type, name, value) type name = value;
QOX1_FIELD_GLOBALS(QOX1_DEFINE)
#undef QOX1_DEFINE

void form_reset() {
#define QOX1_RESET(type, name, value) name = value;
    QOX1_FIELD_GLOBALS(QOX1_RESET)
#undef QOX1_RESET
    qox1::detail::edit_reset();
}
