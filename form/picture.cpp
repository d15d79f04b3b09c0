// SPDX-License-Identifier: MIT
// The picture-mask editor: a fixed-width character buffer edited in place,
// position by position, under a mask of input classes and literals. What is
// on the screen is always drawn from the buffer itself. A click moves the
// cursor, or (in a form) ends the edit for another field; a paste types into
// the field, and nothing else of it reaches the field.
#include <cstring>

#include <qox1/form.h>
#include <qox1/mouse.h>
#include "console/input.h"
#include "form/edit_keys.h"

using namespace qox1::detail;

uint32_t qox1::detail::pic_edit_keys = 0;  // only differences between two readings count

namespace {

// Code page 437's letters (80h-9Ah, A0h-A5h, the sharp s at E1h) and its
// currency signs (9Bh-9Dh): what the classes take beyond ASCII while
// pic_national is set.
bool national(uint8_t b) { return pic_national && ((b >= 0x80 && b <= 0x9D) || (b >= 0xA0 && b <= 0xA5) || b == 0xE1); }

// The lower-case letters of the code page that have a capital in it; the
// others ('a' with a grave accent, the sharp s, ...) stay as typed.
struct letter_case {
    uint8_t lower, upper;
};
constexpr letter_case capitals[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

int capital(uint8_t b) {
    for (const letter_case &l : capitals)
        if (l.lower == b) return l.upper;
    return b;
}

}  // namespace

int pic_literal(int c) {
    switch (c) {
    case '!':
    case '*':
    case 'A':
    case 'H':
    case 'X':
    case 'Y':
    case 'a':
    case 'h':
    case 'x':
    case 'y': return 0;
    default: return c >= '0' && c <= '9' ? 0 : 1;
    }
}

int pic_accept(int c, int p) {
    // Bytes 80h..FFh are negative here, so only the national letters, as
    // bytes, get past the classes below.
    int ch = int8_t(uint8_t(c));
    bool printable = ch >= 0x20 && ch <= 0x7E;
    uint8_t byte = uint8_t(c);
    switch (p) {
    case '!':
        if (national(byte)) return capital(byte);
        if (!printable) return 0;
        return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
    case '*':
    case 'X':
    case 'x': return printable ? ch : national(byte) ? byte : 0;
    case 'A':
    case 'a': return printable && !(ch >= '0' && ch <= '9') ? ch : national(byte) ? byte : 0;
    case 'H':
    case 'h': return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f') ? ch : 0;
    case 'Y':
    case 'y':
        if (ch == 'Y' || ch == 'y') return 'Y';
        if (ch == 'N' || ch == 'n') return 'N';
        return 0;
    default:
        if (p >= '0' && p <= '9') {
            if (ch >= '0' && ch <= p) return ch;
            return ch == '+' || ch == '-' || ch == '.' || ch == ' ' ? ch : 0;
        }
        return 0;
    }
}

void pic_echo(int c, int p) { scr_putc(c == 0 || p == '*' ? ' ' : c); }

namespace {

// One editor call. The two editors differ only in their ending keys, in
// Home and End, in the key handlers and in field_changed.
struct editor {
    char *data;
    const char *pic;
    int n;
    int row, col;             // the field's first column
    int i = 0;                // buffer index under the cursor
    bool form_field;          // pic_edit, on a form field, rather than pic_input
    char point = 0;           // for a number: the point digit positions take, for '.' too
    bool clicks_out = false;  // a left button event outside the field ends the edit
    edit_setting setting{};   // the form loop's, taken at the start

    // What position j makes of c: a number's point typed either way is
    // stored as its own, the rest as the position's class says.
    int accept(int c, int j) const {
        if (point && pic[j] >= '0' && pic[j] <= '9' && (c == '.' || c == point)) return uint8_t(point);
        return pic_accept(c, pic[j]);
    }

    void draw(int j) { pic_echo(data[j], pic[j]); }
    void put_cursor(int j) { scr_goto(row, col + j); }
    bool literal(int j) const { return pic_literal(pic[j]) != 0; }
    void changed() {
        if (!form_field) return;
        field_changed = 1;
        ++pic_edit_keys;
    }

    void prepare() {
        for (int j = 0; j < n; ++j) {
            data[j] = char(literal(j) ? pic[j] : accept(data[j], j));
            draw(j);
        }
        int at = scr_where();
        row = at >> 8;
        col = (at & 0xFF) - n;
        put_cursor(0);
        i = 0;
        if (setting.start_col > col) move_to(setting.start_col - col);
    }

    // The position under (r, c), or -1 off the field.
    int position_at(int r, int c) const { return r == row && c >= col && c < col + n ? c - col : -1; }

    // The cursor to position j as Right and Left would take it there
    // (settle then moves it off a literal).
    void move_to(int j) {
        if (j >= n) j = n - 1;
        while (i < j)
            right();
        if (j < i) {
            put_cursor(j);
            i = j;
        }
    }

    // The cursor rests on an input position, or on the last position when
    // no input position follows.
    void settle() {
        while (i < n && literal(i))
            draw(i++);
        if (i == n) {
            scr_putc(8);
            i = n - 1;
        }
    }

    void right() {
        if (i >= n - 1) return;
        if (data[i] == 0) data[i] = ' ';
        draw(i++);
    }

    void left() {
        if (i == 0) return;
        do {
            --i;
            scr_putc(8);
        } while (literal(i) && i > 0);
    }

    void first() {
        put_cursor(0);
        i = 0;
    }

    void last() {
        while (i < n - 1)
            draw(i++);
    }

    // Characters right of the cursor close up onto the input positions,
    // passing over the literals.
    void remove() {
        if (literal(i)) return;  // a final literal: nothing under the cursor
        int s = i, d = s;
        for (int j = s + 1; j < n; ++j) {
            if (literal(j)) continue;
            data[d] = char(accept(data[j], d));
            d = j;
        }
        data[d] = 0;
        for (int j = s; j < n; ++j)
            draw(j);
        put_cursor(s);
    }

    void clear() {
        put_cursor(0);
        for (int j = 0; j < n; ++j) {
            if (literal(j)) {
                scr_putc(pic[j]);
            } else {
                data[j] = 0;
                scr_putc(' ');
            }
        }
        first();
    }

    // The character under the cursor moves to the input position on its
    // left, replacing what stood there, and leaves a blank behind.
    void backspace() {
        if (i == 0) return;
        int s = i, p = i;
        do {
            --p;
            scr_putc(8);
        } while (literal(p) && p > 0);
        if (literal(p)) {
            put_cursor(s);
            return;
        }
        // On a final literal the cursor stands behind the text: there is
        // nothing to move, and the literal stays.
        if (literal(s)) {
            data[p] = 0;
        } else {
            data[p] = char(accept(data[s], p));
            data[s] = ' ';
        }
        for (int j = p; j <= s; ++j)
            draw(j);
        put_cursor(p);
        i = p;
    }

    void insert(int c) {
        int s = i;
        for (int j = n - 1, to = -1; j >= s; --j) {
            if (literal(j)) continue;
            if (to >= 0) data[to] = data[j];
            to = j;
        }
        data[s] = char(c);
        for (int j = s; j < n; ++j)
            data[j] = char(literal(j) ? pic[j] : accept(data[j], j));
        // Every position from here on may have changed: a character moved
        // onto a position that refuses it leaves a 0 with text behind it.
        for (int j = s; j < n; ++j)
            draw(j);
        put_cursor(s + 1);
        i = s + 1;
    }

    void type(int key, bool pasted = false) {
        if (i >= n) return;
        changed();  // also for a refused character
        int c = accept(key, i);
        if (c == 0) {
            // While letters beyond ASCII are taken, a refused character
            // sounds the bell, so that one the field cannot hold is not
            // lost unnoticed; a paste has one bell for all it loses.
            if (pasted)
                paste_dropped();
            else if (pic_national)
                scr_putc(7);
            return;
        }
        if (insert_mode) {
            insert(c);
        } else {
            data[i] = char(c);
            draw(i++);
        }
    }

    // Performs the key; true when it ends editing.
    bool perform(int key) {
        switch (key) {
        case KEY_ENTER: return true;
        case KEY_ESC:
        case KEY_UP:
        case KEY_DOWN:
        case KEY_PGUP:
        case KEY_PGDN: return form_field;
        case KEY_HOME:
            if (form_field) return true;
            first();
            return false;
        case KEY_END:
            if (form_field) return true;
            last();
            return false;
        case KEY_RIGHT: right(); return false;
        case KEY_LEFT: left(); return false;
        case KEY_CTRL_LEFT: first(); return false;
        case KEY_CTRL_RIGHT: last(); return false;
        case KEY_INS:
            insert_mode = insert_mode ? 0 : 1;
            insert_mode ? cursor_block() : cursor_line();
            return false;
        case KEY_DEL:
            changed();
            remove();
            return false;
        case KEY_CTRL_BS:
            changed();
            clear();
            return false;
        case KEY_BS:
            changed();
            backspace();
            return false;
        case KEY_UNMAPPED:  // a letter this machine cannot hold, refused as any the field cannot
            if (pic_national && i < n) {
                changed();
                scr_putc(7);
            }
            return false;
        default:
            if ((key >= 0x20 && key <= 0x7E) || (pic_national && key >= 0x80 && key <= 0xFF)) type(key);
            return false;
        }
    }

    // Blanks, control bytes and bytes 80h..FFh at the end are no text; the
    // national letters are, while the classes take them.
    void trim() {
        data[n] = 0;
        for (int j = n - 1; j >= 0 && int8_t(data[j]) < 0x21 && !national(uint8_t(data[j])); --j)
            data[j] = 0;
    }

    // A mouse event: 0 when it is done with, KEY_MOUSE when it ends the edit
    // (edit_clicked says where), else the key a click on a mouse area gives.
    int on_mouse() {
        if (mouse_button != MOUSE_LEFT || (mouse_event != MOUSE_PRESS && mouse_event != MOUSE_RELEASE)) return 0;
        int j = position_at(mouse_row, mouse_col);
        bool press = mouse_event == MOUSE_PRESS;
        if (press && j >= 0) {
            move_to(j);
            return 0;
        }
        if (j >= 0) return 0;
        if (clicks_out) {
            edit_clicked = {-1, mouse_col, col + i};
            return KEY_MOUSE;
        }
        if (!form_field) return 0;
        int k = field_at(setting.form, mouse_row, mouse_col);
        if (press && k >= 0) {
            edit_clicked = {k, mouse_col, col + i};
            return KEY_MOUSE;
        }
        // A click on a mouse area, pressed off every field.
        if (press || position_at(mouse_press_row, mouse_press_col) >= 0 ||
            field_at(setting.form, mouse_press_row, mouse_press_col) >= 0)
            return 0;
        return mouse_click_key();
    }

    // A pasted key: 0 when it is done with, or the key that ends the edit.
    // Characters are typed; a line break or a tab is Enter where another
    // field follows, and the end of the paste where none does; the rest goes
    // nowhere.
    int on_paste(int key) {
        if (!form_field) {
            paste_dropped();
            return 0;
        }
        if (key == KEY_ENTER || key == '\n' || key == KEY_TAB) {
            if (setting.next_field) return KEY_ENTER;
            paste_stop();
            return 0;
        }
        if (key >= 0x20 && key <= 0xFF && key != 0x7F)
            type(key, true);
        else
            paste_dropped();
        return 0;
    }

    // The key that ended editing, or 0 when a key handler took a key.
    int run(key_hook *const *hooks) {
        prepare();
        for (;;) {
            settle();
            int key;
            while ((key = key_get()) == 0) {
            }
            int ends = 0;
            if (key_pasted) {
                ends = on_paste(key);
                if (ends == 0) continue;
            } else if (key == KEY_MOUSE) {
                ends = on_mouse();
                if (ends == 0) continue;
                if (ends != KEY_MOUSE) key = ends, ends = 0;  // a mouse area's key, as typed
            }
            if (ends) {
                trim();
                return ends;
            }
            if (form_field && hooks && hook_dispatch(key, hooks)) {
                data[n] = 0;
                return 0;
            }
            if (perform(key)) {
                trim();
                return key;
            }
        }
    }
};

}  // namespace

namespace {

// An editor call, with the form loop's setting for it.
int edit(char *data, const char *picture, key_hook *const *hooks, bool form_field, char point, bool clicks_out) {
    editor e{data, picture, int(std::strlen(picture)), 0, 0, 0, form_field, point, clicks_out, edit_next};
    edit_next = {};
    return e.run(hooks);
}

}  // namespace

int pic_edit(char *data, const char *picture, key_hook *const *hooks) {
    return edit(data, picture, hooks, true, 0, false);
}

int qox1::detail::pic_edit_number(char *data, const char *picture, key_hook *const *hooks, char point) {
    return edit(data, picture, hooks, true, point, false);
}

char *pic_input(char *data, const char *picture) {
    edit(data, picture, nullptr, false, 0, false);
    return data;
}

int qox1::detail::pic_input_mouse(char *data, const char *picture) {
    return edit(data, picture, nullptr, false, 0, true);
}
