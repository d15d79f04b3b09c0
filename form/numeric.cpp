// SPDX-License-Identifier: MIT
// Format fields: a number printed with its printf format, edited as digits
// under a picture of '9's as wide as the format, then read back, stored with
// the width of its type and shown through the format again.
#include <cstring>

#include <qox1/form.h>
#include "form/edit_keys.h"
#include "form/value.h"

using namespace qox1::detail;

namespace {

// Scratch space shared by every format field; one field is edited at a time.
constexpr int text_size = 82;  // 81 characters and the terminating 0
char edit_text[text_size];
char work_text[text_size];
char edit_pic[text_size];

void clear(char *text) { buf_clear(text, text_size - 1); }

int fail(const char *message, const char *format) {
    scr_goto(field_row, field_col);
    scr_puts(message);
    scr_puts(format);
    return KEY_ENTER;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number, saturated well above anything a field can use.
int read_digits(const char *&s) {
    int v = 0;
    for (; is_digit(*s); ++s)
        if (v < 1000) v = v * 10 + (*s - '0');
    return v;
}

// Drops the blanks among the first w characters, closing up to the left,
// and fills the places freed at the end with `fill`.
void close_up(char *text, int w, char fill) {
    int to = 0;
    for (int j = 0; j < w; ++j)
        if (text[j] != ' ') text[to++] = text[j];
    while (to < w)
        text[to++] = fill;
}

// Digits typed past the places allowed before the point are moved behind a
// point at its proper place, the last ones being dropped when there is no
// room.
void align_point(char *text, int w, int p) {
    int q = w - p - 1;
    const char *dot = std::strchr(text, '.');
    int e = dot ? int(dot - text) : int(std::strlen(text));
    if (e <= q) return;
    int from = dot ? w - 1 : w - 2;
    for (int to = w - 1; to > q; --from) {
        // Many points can use up the source before the copy is done.
        char c = from >= 0 ? text[from] : 0;
        if (c != '.') text[to--] = c;
    }
    text[q] = '.';
}

}  // namespace

int field_edit(void *data, const char *picture, key_hook *const *hooks) {
    if (picture[0] != '%') return pic_edit(static_cast<char *>(data), picture, hooks);

    clear(edit_text);
    value_type type = format_type(picture);
    if (type == value_type::none) return fail("*ERROR* Picture Format Invalid -> ", picture);

    // Zero opens an empty field rather than a typed-looking 0.
    if (!value_is_zero(type, data)) value_print(edit_text, text_size, picture, type, data);

    // The buffers hold 81 characters: a wider field cannot be edited.
    const char *f = picture + 1;
    int w = read_digits(f);
    if (w <= 0 || w > text_size - 1) return fail("*ERROR* Missing format length -> ", picture);
    int p = 0;
    if (*f == '.') {
        ++f;
        p = read_digits(f);
    }
    if (p != 0 && w - p < 3) return fail("*ERROR* Length too short -> ", picture);

    close_up(edit_text, w, ' ');
    clear(edit_pic);
    buf_fill(edit_pic, w, '9');

    // field_changed may already be 1 from an earlier edit of this field, and
    // key handlers are to see it so: the editor's own count of editing keys
    // tells whether this edit used one.
    uint32_t keys_before = pic_edit_keys;
    char point = other_point();
    int key = pic_edit_number(edit_text, edit_pic, hooks, point);
    if (key == 0) return 0;

    // A number the user did not edit stays as it was, bit for bit: its text
    // may not read back to the same value (rounded by the precision, longer
    // than the field, or a NaN or infinity the digits-only picture drops).
    if (pic_edit_keys != keys_before) {
        close_up(edit_text, w, 0);
        // The C library reads a '.', whatever the user typed the point as.
        if (point)
            for (int j = 0; j < w; ++j)
                if (edit_text[j] == point) edit_text[j] = '.';
        if (p != 0) align_point(edit_text, w, p);
        value_read(edit_text, type, data);
    }
    clear(work_text);
    value_print(work_text, text_size, picture, type, data);
    scr_goto(field_row, field_col);
    scr_puts(work_text);
    return key;
}
