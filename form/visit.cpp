// SPDX-License-Identifier: MIT
// One visit of a field: the copies loaded from the descriptor, the before
// hook, then the edit, repeated while the after hook refuses the value.
#include "form/visit.h"

namespace qox1::detail {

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

int visit_field(int k, const field_def &f, const visit_rules &rules) {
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
        key = field_edit(f.data, f.picture, rules.hooks);
        if (rules.reload_after_every_edit || f.after) visit_load(k, f);
        field_ok = 1;
        // A key handler ended the edit: the field is entered afresh instead.
        if (f.after && key != 0) f.after();
    } while (field_ok == 0);
    return key;
}

}  // namespace qox1::detail
