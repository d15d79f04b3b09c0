// SPDX-License-Identifier: MIT
// The form loop: draws a field list, then visits its fields one by one with
// their before and after hooks, moving as the key that ended each edit says.
#include <qox1/form.h>
#include "form/edit_keys.h"
#include "form/value.h"
#include "form/visit.h"

using namespace qox1::detail;

namespace {

char show_text[82];  // 81 characters and the terminating 0

}  // namespace

void form_show(field_def *const *list) {
    for (; *list; ++list)
        visit_draw(**list);
}

void field_show(const void *data, const char *picture) {
    if (picture[0] != '%') {
        // Every position is drawn, also behind the first 0 byte; the buffer
        // is left as it is.
        const char *text = static_cast<const char *>(data);
        for (int i = 0; picture[i]; ++i) {
            int c = pic_literal(picture[i]) ? picture[i] : pic_accept(text[i], picture[i]);
            pic_echo(c, picture[i]);
        }
        return;
    }
    value_type type = format_type(picture);
    if (type == value_type::none) {
        scr_puts("*ERROR* Picture Format Invalid -> ");
        scr_puts(picture);
        return;
    }
    buf_clear(show_text, sizeof show_text - 1);
    value_print(show_text, sizeof show_text, picture, type, data);
    scr_puts(show_text);
}

int form_edit(field_def *const *list, key_hook *const *hooks) {
    form_show(list);
    const visit_rules rules = {.hooks = hooks, .reload_after_every_edit = true, .form = list};
    int k = 0;
    int last_key = 0;   // also the result for an empty list
    int start_col = 0;  // where a click in the field fell
    while (list[k]) {
        const field_def &f = *list[k];
        int key = visit_field(k, f, rules, start_col);
        start_col = 0;
        if (key == visit_skipped) {
            // A skip always moves forward, whatever key led here.
            visit_draw(f);
            ++k;
            continue;
        }
        last_key = key;
        switch (key) {
        case 0: break;   // a key handler ran: enter the field afresh
        case KEY_MOUSE:  // a click in another field: that one, where it fell
            k = edit_clicked.field;
            start_col = edit_clicked.col;
            break;
        case KEY_UP:
            if (k > 0) --k;
            break;
        case KEY_HOME:
        case KEY_PGUP: k = 0; break;
        case KEY_ESC:
        case KEY_END:
        case KEY_PGDN:
            while (list[k])
                ++k;
            break;
        default: ++k; break;
        }
    }
    return last_key;
}
