// The form loop: draws a field list, then visits its fields one by one with
// their before and after hooks, moving as the key that ended each edit says.
#include <qox1/form.h>
#include "form/value.h"
#include "form/visit.h"

namespace {

char show_text[82];  // 81 characters and the terminating 0

}  // namespace

// Every visit and every edit starts from the descriptor, whatever a hook did
// to the copies.
void visit_load(int k, const field_def &f) {
    cur_field = int16_t(k);
    field_data = f.data;
    field_pic = f.picture;
    field_row = f.row;
    field_col = f.col;
    field_fg = f.fg;
    field_bg = f.bg;
}

void visit_draw(const field_def &f) {
    scr_color(f.fg, f.bg);
    scr_goto(f.row, f.col);
    field_show(f.data, f.picture);
}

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
    int k = 0;
    int r = 0;  // also the result for an empty list
    while (list[k]) {
        const field_def &f = *list[k];
        visit_load(k, f);
        field_changed = 0;
        field_ok = 1;
        if (f.before) {
            visit_draw(f);
            f.before();
        }
        if (field_ok == 0) {
            visit_draw(f);
            ++k;
            continue;
        }
        do {
            scr_color(f.fg, f.bg);
            scr_goto(f.row, f.col);
            r = field_edit(f.data, f.picture, hooks);
            visit_load(k, f);
            field_ok = 1;
            if (f.after && r != 0) f.after();
        } while (field_ok == 0);

        switch (r) {
        case 0: break;  // a key handler ran: enter the field afresh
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
    return r;
}
