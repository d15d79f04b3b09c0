// SPDX-License-Identifier: MIT
// The mouse, read through the mouse driver (interrupt 33h). Once the program
// has turned it on with mouse_reset(), each press, release and wheel turn
// comes to key_get() as the key KEY_MOUSE, in order with the keys typed, and
// the globals below say what it was. Menus and forms act on clicks by
// themselves; a program's own loop reads the globals.
#pragma once

#include <cstdint>

#include <qox1/keys.h>

#pragma GCC visibility push(default)  // exported from a shared library

// What a KEY_MOUSE was.
constexpr int16_t MOUSE_PRESS = 1;    // a button went down
constexpr int16_t MOUSE_RELEASE = 2;  // a button came up
constexpr int16_t MOUSE_WHEEL = 3;    // the wheel turned

// The buttons, as mouse_button and mouse_buttons give them.
constexpr int16_t MOUSE_LEFT = 1;
constexpr int16_t MOUSE_RIGHT = 2;
constexpr int16_t MOUSE_MIDDLE = 4;

// Turns the mouse on: resets the driver and puts the library's event handler
// in. The number of buttons, or 0 when there is no mouse (nothing is then
// turned on).
int mouse_reset();
// Turns it off again: the handler out and the driver disabled. A program
// that turned the mouse on turns it off before it ends, as it takes its
// other hooks off.
void mouse_off();

// The last KEY_MOUSE that key_get() returned. All 0 before the first.
extern int16_t mouse_event;           // MOUSE_PRESS, MOUSE_RELEASE or MOUSE_WHEEL
extern int16_t mouse_button;          // the button pressed or released; 0 for the wheel
extern int16_t mouse_buttons;         // the buttons held after it
extern int16_t mouse_row, mouse_col;  // where the pointer was, 1-based
extern int16_t mouse_wheel;           // wheel steps: + towards the user (down), - away (up)

// A place on the screen where a click (the left button pressed and released
// there) acts as a key typed: the demonstration's "F1 Help" on row 25. Menus
// and form fields look the areas up when a click falls on none of their
// items or fields.
struct mouse_area {
    int16_t row, col;  // the first cell, 1-based
    int16_t width;     // cells from there along the row
    uint16_t key;      // the key the click gives
};
// The areas clicks are looked up in, first match wins: a null-ended list
// owned by the program, or null for none.
extern const mouse_area *const *mouse_areas;

// The mouse's state back to its initial values: off, no event, no areas.
// Touches neither the driver nor a vector: for a machine just powered on.
void mouse_state_reset();

#pragma GCC visibility pop
