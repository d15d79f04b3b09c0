// SPDX-License-Identifier: MIT
// The light-bar menu.
#include <cstring>

#include <qox1/menu.h>
#include <qox1/mouse.h>
#include <qox1/services.h>
#include "console/input.h"

using namespace qox1::pc;

// The look of a menu until the program chooses its own: each global with
// the value it starts with, written here once for both the definitions and
// menu_reset.
// clang-format off
#define QOX1_MENU_LOOK(X)                \
    X(menu_fg, 15)                       \
    X(menu_bg, 0)                        \
    X(menu_hi_fg, 0)                     \
    X(menu_hi_bg, 15)                    \
    X(menu_desc_row, screen_rows)        \
    X(menu_desc_col, 1)                  \
    X(menu_desc_width, screen_cols)      \
    X(menu_desc_fg, 15)                  \
    X(menu_desc_bg, 0)
// clang-format on

#define QOX1_DEFINE(name, value) int16_t name = value;
QOX1_MENU_LOOK(QOX1_DEFINE)
#undef QOX1_DEFINE

void menu_reset() {
#define QOX1_RESET(name, value) name = value;
    QOX1_MENU_LOOK(QOX1_RESET)
#undef QOX1_RESET
}

namespace {

void item_normal(const menu_item *it) {
    scr_color(menu_fg, menu_bg);
    scr_goto(it->row, it->col);
    scr_puts(it->text);
}

void item_current(const menu_item *it) {
    if (it->description) {
        scr_color(menu_desc_fg, menu_desc_bg);
        scr_clear_area(menu_desc_row, menu_desc_col, menu_desc_row, menu_desc_col + menu_desc_width - 1);
        scr_goto(menu_desc_row, menu_desc_col);
        scr_puts(it->description);
    }
    scr_color(menu_hi_fg, menu_hi_bg);
    scr_goto(it->row, it->col);
    scr_puts(it->text);
    scr_goto(it->row, it->col);
}

// The item whose text covers the cell, or -1.
int item_at(const menu_item *const *items, int row, int col) {
    for (int i = 0; items[i]; ++i)
        if (row == items[i]->row && col >= items[i]->col && col < items[i]->col + int(std::strlen(items[i]->text)))
            return i;
    return -1;
}

// A mouse report on the menu. The wheel moves the bar a step at a time, as
// Up and Down do; a click on an item chooses it (and sets chosen); a click on
// a mouse area is its key. Returns the key the report stands for, 0 if none.
int menu_mouse(const menu_item *const *items, int last, int &current, bool &chosen) {
    int n = last + 1, steps = mouse_event == MOUSE_WHEEL ? mouse_wheel : 0;
    int clicked = -1, key = 0;
    if (mouse_event == MOUSE_RELEASE && mouse_button == MOUSE_LEFT) {
        int at = item_at(items, mouse_row, mouse_col);
        if (at >= 0 && at == item_at(items, qox1::detail::mouse_press_row, qox1::detail::mouse_press_col))
            clicked = at;
        else if (at < 0)
            key = qox1::detail::mouse_click_key();
    }
    if (steps != 0 || clicked >= 0) {
        item_normal(items[current]);
        current = clicked >= 0 ? clicked : ((current + steps) % n + n) % n;
        item_current(items[current]);
        chosen = clicked >= 0;
        return 0;
    }
    return key == KEY_MOUSE ? 0 : key;
}

// A key on the menu: the bar moves, or an item is chosen (-1 for Esc).
// Returns true when the choice is made.
bool menu_key(const menu_item *const *items, key_hook *const *hooks, int last, int key, int &current) {
    item_normal(items[current]);
    bool chosen = false;
    switch (key) {
    case KEY_UP:
    case KEY_LEFT: current = current == 0 ? last : current - 1; break;
    case KEY_DOWN:
    case KEY_RIGHT: current = current == last ? 0 : current + 1; break;
    case KEY_HOME: current = 0; break;
    case KEY_END: current = last; break;
    case KEY_ESC:
        current = -1;
        chosen = true;
        break;
    default:
        if (hooks && hook_dispatch(key, hooks)) break;
        if (key >= KEY_EXT) break;
        int c = key;
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        for (int i = 0; items[i]; ++i) {
            if ((items[i]->hot_key & 0xFF) == c) {
                current = i;
                chosen = true;
                break;
            }
        }
        break;
    }
    if (current >= 0 && current <= last) item_current(items[current]);
    return key == KEY_ENTER || chosen;
}

}  // namespace

int menu_select(const menu_item *const *items, key_hook *const *hooks) {
    int last = -1;
    for (int i = 0; items[i]; ++i) {
        item_normal(items[i]);
        last = i;
    }
    if (last < 0) {
        // Nothing to choose from: the same answer as Esc.
        scr_color(menu_fg, menu_bg);
        return -1;
    }
    int current = 0;
    item_current(items[current]);
    key_flush();
    qox1::detail::mouse_press_forget();
    for (;;) {
        int key;
        while ((key = key_get()) == 0) {
        }
        if (key_pasted) {
            qox1::detail::paste_dropped();
            continue;
        }
        if (key == KEY_MOUSE) {
            bool chosen = false;
            key = menu_mouse(items, last, current, chosen);
            if (chosen) break;
            if (key == 0) continue;
        }
        if (menu_key(items, hooks, last, key, current)) break;
    }
    scr_color(menu_fg, menu_bg);
    return current;
}
