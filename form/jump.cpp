// SPDX-License-Identifier: MIT
// The line jump: a key handler that numbers the fields of the current form,
// asks for a line number on the bottom row and edits that field out of turn,
// with its hooks, before putting the screen back.
#include <cstdio>

#include <qox1/form.h>
#include <qox1/mouse.h>
#include <qox1/services.h>
#include <qox1/window.h>
#include "console/input.h"
#include "form/edit_keys.h"
#include "form/visit.h"

using namespace qox1::detail;

using namespace qox1::pc;

namespace {

uint8_t jump_screen[screen_bytes];
char jump_text[10];  // each label, then the typed number

// The field being edited when the jump started, put back afterwards.
struct saved_field {
    int16_t field, changed;
    void *data;
    const char *pic;
    int16_t row, col, fg, bg;
};

saved_field save_globals() {
    return {cur_field, field_changed, field_data, field_pic, field_row, field_col, field_fg, field_bg};
}

void restore_globals(const saved_field &s) {
    cur_field = s.field;
    field_changed = s.changed;
    field_data = s.data;
    field_pic = s.pic;
    field_row = s.row;
    field_col = s.col;
    field_fg = s.fg;
    field_bg = s.bg;
}

// 0 cancels; a number beyond the list asks again. A click on a field (its
// label) answers with its number, as a menu takes a click on an item.
int ask_line(int count) {
    scr_color(0, 15);
    scr_clear_area(screen_rows, 1, screen_rows, screen_cols);
    scr_goto(screen_rows, 2);
    scr_puts(" Enter line # to edit >   <");
    mouse_press_forget();
    bool fresh = true;
    for (;;) {
        scr_goto(screen_rows, 25);
        if (fresh) buf_clear(jump_text, 4);
        if (pic_input_mouse(jump_text, "999") == KEY_MOUSE) {
            if (mouse_event == MOUSE_RELEASE) {
                int k = field_at(cur_form, mouse_row, mouse_col);
                if (k >= 0 && k == field_at(cur_form, mouse_press_row, mouse_press_col)) return k + 1;
            }
            // The entry again as it was, the cursor where it was.
            fresh = false;
            edit_next.start_col = edit_clicked.from_col;
            continue;
        }
        fresh = true;
        int n = 0;
        std::sscanf(jump_text, "%d", &n);
        if (n >= 0 && n <= count) return n;
    }
}

}  // namespace

void form_jump() {
    if (!cur_form) return;
    scr_store(jump_screen, 0);

    scr_color(0, 15);
    int count = 0;
    for (; cur_form[count]; ++count) {
        scr_goto(cur_form[count]->row, cur_form[count]->col);
        // Field numbers are 16-bit, like cur_field.
        std::snprintf(jump_text, sizeof jump_text, "%d>", int16_t(count + 1));
        scr_puts(jump_text);
    }

    int n = ask_line(count);
    if (n == 0) {
        scr_store(jump_screen, 1);
        return;
    }

    int k = n - 1;
    const field_def &f = *cur_form[k];
    bool other = k != cur_field;
    saved_field saved{};
    if (other) saved = save_globals();

    // The key that ends the edit goes nowhere. A field its before hook skips
    // is drawn only on the restored screen, below.
    visit_field(k, f, {.hooks = nullptr, .reload_after_every_edit = false});
    field_ok = 1;

    scr_store(jump_screen, 1);
    visit_draw(f);
    if (other) restore_globals(saved);
}
