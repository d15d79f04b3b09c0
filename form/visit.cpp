// SPDX-License-Identifier: MIT
// One visit of a field: the copies loaded from the descriptor, the before
// hook, then the edit, repeated while the after hook refuses the value.
#include "form/visit.h"

#include <cstring>

#include "form/edit_keys.h"

namespace qox1::detail {

edit_setting edit_next;
edit_click edit_clicked;

void edit_reset() {
    edit_next = {};
    edit_clicked = {};
}

int field_at(field_def *const *list, int row, int col) {
    if (!list) return -1;
    for (int k = 0; list[k]; ++k) {
        const field_def &f = *list[k];
        int width = 0;
        if (f.picture[0] != '%') {
            width = int(std::strlen(f.picture));
        } else {
            for (const char *p = f.picture + 1; *p >= '0' && *p <= '9' && width < 1000; ++p)
                width = width * 10 + (*p - '0');
        }
        if (row == f.row && col >= f.col && col < f.col + width) return k;
    }
    return -1;
}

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

int visit_field(int k, const field_def &f, const visit_rules &rules, int start_col) {
    visit_load(k, f);
    field_changed = 0;
    field_ok = 1;
    if (f.before) {
        visit_draw(f);
        f.before();
    }
    if (field_ok == 0) return visit_skipped;
    int key;
    do {
        scr_color(f.fg, f.bg);
        scr_goto(f.row, f.col);
        edit_next = {rules.form, rules.form && rules.form[k + 1], start_col};
        key = field_edit(f.data, f.picture, rules.hooks);
        edit_next = {};  // a format the editor cannot use leaves it untaken
        if (rules.reload_after_every_edit || f.after) visit_load(k, f);
        field_ok = 1;
        // A key handler ended the edit: the field is entered afresh instead.
        if (f.after && key != 0) f.after();
        // Refused, a click leaves the cursor where it was.
        start_col = key == KEY_MOUSE ? edit_clicked.from_col : 0;
    } while (field_ok == 0);
    return key;
}

}  // namespace qox1::detail
