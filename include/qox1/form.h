// Form entry: field descriptors, the current-field globals, the picture
// editor, numeric-format fields, the form loop and the line jump.
#pragma once

#include <cstdint>

#include <qox1/console.h>

struct field_def {
    void *data;           // picture field: bytes; format field: the number
    const char *picture;  // picture mask, or a printf format when it starts with '%'
    int16_t row, col;
    int16_t fg, bg;
    void (*before)();
    void (*after)();
};

// The form being edited (set by the application) and the field being visited.
extern field_def *const *cur_form;
extern int16_t cur_field;
extern void *field_data;
extern const char *field_pic;
extern int16_t field_row, field_col;
extern int16_t field_fg, field_bg;
extern int16_t field_ok;
extern int16_t field_changed;

// 0 overwrite, 1 insert; kept from one edit to the next.
extern int16_t insert_mode;

// All of the above back to 0 and null: no form, overwrite mode.
void form_reset();

// ---- picture editor -------------------------------------------------------------
int pic_literal(int c);
int pic_accept(int c, int p);
void pic_echo(int c, int p);
int pic_edit(char *data, const char *picture, key_hook *const *hooks);
char *pic_input(char *data, const char *picture);

// ---- numeric-format fields ------------------------------------------------------
int field_edit(void *data, const char *picture, key_hook *const *hooks);

// ---- the form loop --------------------------------------------------------------
void form_show(field_def *const *list);
void field_show(const void *data, const char *picture);
int form_edit(field_def *const *list, key_hook *const *hooks);

// ---- the line jump --------------------------------------------------------------
void form_jump();
