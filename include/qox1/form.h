// SPDX-License-Identifier: MIT
// Form entry: field descriptors, the current-field globals, the picture
// editor, numeric-format fields, the form loop and the line jump.
#pragma once

#include <cstdint>

#include <qox1/console.h>

#pragma GCC visibility push(default)  // exported from a shared library

// One field of a form; a form is a null-ended array of pointers to them.
struct field_def {
    void *data;           // picture field: bytes; format field: the number
    const char *picture;  // picture mask, or a printf format when it starts with '%'
    int16_t row, col;     // the first cell, 1-based
    int16_t fg, bg;       // colour, as scr_color takes it
    void (*before)();     // runs as the field is entered; may be null
    void (*after)();      // runs after each edit ended by a key; may be null
};

// The form being edited (set by the application) and the field being visited.
extern field_def *const *cur_form;    // the list form_jump works on, or null
extern int16_t cur_field;             // index of the field being visited
extern void *field_data;              // its data
extern const char *field_pic;         // its picture or format
extern int16_t field_row, field_col;  // its position
extern int16_t field_fg, field_bg;    // its colour
extern int16_t field_ok;              // hooks set 0: skip (before) or edit again (after)
extern int16_t field_changed;         // 1 once an editing key was used on the field

// 0 overwrite, 1 insert; kept from one edit to the next.
extern int16_t insert_mode;

// Letters beyond ASCII: 0 (initially) the picture classes take 20h-7Eh
// only; 1 '!', '*', 'X'/'x' and 'A'/'a' also take code page 437's letters
// (80h-9Ah, A0h-A5h, E1h) and currency signs (9Bh-9Dh), '!' gives a letter
// its code-page capital where there is one, and a character a position
// refuses sounds the bell.
extern int pic_national;

// The decimal point of format fields: '.' (initially) or ','. Shown where
// printf puts the point; while editing, '.' and this character both type it.
extern char field_point;

// All of the above back to their initial values: no form, overwrite mode,
// ASCII only, a decimal point.
void form_reset();

// ---- picture editor -------------------------------------------------------------
int pic_literal(int c);        // 1 if picture character c is a literal
int pic_accept(int c, int p);  // c as stored under picture character p, or 0 if refused
void pic_echo(int c, int p);   // one cell: blank for 0 or under '*', else c
// Edits data under picture at the cursor; the ending key, or 0 when a
// key handler took a key.
int pic_edit(char *data, const char *picture, key_hook *const *hooks);
char *pic_input(char *data, const char *picture);  // line input to Enter; no key handlers

// ---- a picture field's text -----------------------------------------------------
// Both read bytes 0 to strlen(picture) - 1 of data, 0 bytes included.
// The text as the field shows it, position for position: literals as in the
// picture, typed characters ('*' positions too), empty positions as blanks;
// it ends behind the last input position holding a character other than a
// blank and the literals right behind it, trailing blanks dropped; "" when
// no input position holds one. Copies at most size - 1 characters and a 0
// into out (nothing when size <= 0, out may then be null); the whole text's
// length, as snprintf.
int pic_text(const char *data, const char *picture, char *out, int size);
// True when every input position holds a character other than a blank that
// the position accepts; true for a picture of literals only.
bool pic_filled(const char *data, const char *picture);

// ---- numeric-format fields ------------------------------------------------------
// Edits one field, picture or format, at the cursor; the ending key, 0 when
// a key handler took a key, Enter for a format it cannot use.
int field_edit(void *data, const char *picture, key_hook *const *hooks);

// ---- the form loop --------------------------------------------------------------
void form_show(field_def *const *list);                  // every field at its place
void field_show(const void *data, const char *picture);  // one value at the cursor
// Draws the list and edits it field by field with its hooks; the key that
// ended the last edit.
int form_edit(field_def *const *list, key_hook *const *hooks);

// ---- the line jump --------------------------------------------------------------
// A key handler: edits a field of cur_form chosen by its number on row 25.
void form_jump();

#pragma GCC visibility pop
