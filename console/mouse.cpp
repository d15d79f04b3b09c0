// SPDX-License-Identifier: MIT
// The mouse through its driver (interrupt 33h). The library's event handler
// runs inside the mouse interrupt: it notes each press, release and wheel
// turn and stores the key KEY_MOUSE for it in the BIOS keyboard buffer
// (interrupt 16h), behind the keys typed before it, so that the program
// reads the mouse in order with the keys. key_get takes the note back when
// it reads that key.
#include <qox1/console.h>
#include <qox1/mouse.h>
#include <qox1/services.h>
#include "console/input.h"
#include "resident/saver.h"

using namespace qox1::pc;

// The program's view of the last mouse event, each global with the value it
// starts with, written here once for both the definitions and
// mouse_state_reset.
// clang-format off
#define QOX1_MOUSE_GLOBALS(X)                         \
    X(int16_t, mouse_event, 0)                        \
    X(int16_t, mouse_button, 0)                       \
    X(int16_t, mouse_buttons, 0)                      \
    X(int16_t, mouse_row, 0)                          \
    X(int16_t, mouse_col, 0)                          \
    X(int16_t, mouse_wheel, 0)                        \
    X(const mouse_area *const *, mouse_areas, nullptr)
// clang-format on

#define QOX1_DEFINE(type, name, value) type name = value;
QOX1_MOUSE_GLOBALS(QOX1_DEFINE)
#undef QOX1_DEFINE

int16_t qox1::detail::mouse_press_row = 0, qox1::detail::mouse_press_col = 0;

namespace {

struct mouse_note {
    int16_t event, button, buttons, row, col, wheel;
};

// One note for each KEY_MOUSE in the BIOS buffer, which holds 15 keys.
constexpr int note_room = 16;
struct mouse_notes {
    mouse_note notes[note_room] = {};
    int oldest = 0, count = 0;
    bool on = false;  // the handler is in
};
mouse_notes state;

// What the driver reports, and the note it makes.
struct report {
    uint16_t bit;
    int16_t event, button;
};
constexpr report reports[] = {
    {mouse_left_pressed, MOUSE_PRESS, MOUSE_LEFT},
    {mouse_left_released, MOUSE_RELEASE, MOUSE_LEFT},
    {mouse_right_pressed, MOUSE_PRESS, MOUSE_RIGHT},
    {mouse_right_released, MOUSE_RELEASE, MOUSE_RIGHT},
    {mouse_middle_pressed, MOUSE_PRESS, MOUSE_MIDDLE},
    {mouse_middle_released, MOUSE_RELEASE, MOUSE_MIDDLE},
    {mouse_wheel_moved, MOUSE_WHEEL, 0},
};
constexpr uint16_t reported = mouse_moved | mouse_left_pressed | mouse_left_released | mouse_right_pressed |
                              mouse_right_released | mouse_middle_pressed | mouse_middle_released | mouse_wheel_moved;

void note(const mouse_note &n) {
    if (state.count == note_room) return;
    regs k;
    k.ah = key_service_store;
    k.ch = uint8_t(KEY_MOUSE & 0xFF);
    k.cl = 0;
    int86(vec_key_service, k);
    if (k.al != 0) return;  // the buffer is full: the event is lost, as a key would be
    state.notes[(state.oldest + state.count) % note_room] = n;
    ++state.count;
}

// Moves count only for the blanker; the loops hear of presses, releases
// and the wheel.
void handler(regs &r) {
    if (qox1::detail::saver_mouse()) return;
    uint16_t happened = r.ax();
    mouse_note n{0, 0, int16_t(r.bl), int16_t(r.dx() / mouse_cell_pixels + 1), int16_t(r.cx() / mouse_cell_pixels + 1),
                 0};
    for (const report &p : reports) {
        if (!(happened & p.bit)) continue;
        n.event = p.event;
        n.button = p.button;
        n.wheel = p.event == MOUSE_WHEEL ? int8_t(r.bh) : 0;
        note(n);
    }
}

bool inside(const mouse_area &a, int row, int col) { return row == a.row && col >= a.col && col < a.col + a.width; }

}  // namespace

int mouse_reset() {
    regs r;
    r.ax(mouse_driver_reset);
    int86(vec_mouse, r);
    if (r.ax() != 0xFFFF) return 0;
    regs h;
    h.ax(mouse_driver_set_handler);
    h.cx(reported);
    h.vec = handler;
    int86(vec_mouse, h);
    state.on = true;
    return r.bx();
}

void mouse_off() {
    if (!state.on) return;
    regs h;
    h.ax(mouse_driver_set_handler);
    h.cx(0);
    h.vec = nullptr;
    int86(vec_mouse, h);
    regs d;
    d.ax(mouse_driver_disable);
    int86(vec_mouse, d);
    state.on = false;
}

void mouse_state_reset() {
    state = mouse_notes{};
#define QOX1_RESET(type, name, value) name = value;
    QOX1_MOUSE_GLOBALS(QOX1_RESET)
#undef QOX1_RESET
    qox1::detail::mouse_press_forget();
}

namespace qox1::detail {

void mouse_take() {
    if (state.count == 0) {
        // A KEY_MOUSE that no note of the handler's stands for.
        mouse_event = mouse_button = mouse_wheel = 0;
        return;
    }
    const mouse_note &n = state.notes[state.oldest];
    state.oldest = (state.oldest + 1) % note_room;
    --state.count;
    mouse_event = n.event;
    mouse_button = n.button;
    mouse_buttons = n.buttons;
    mouse_row = n.row;
    mouse_col = n.col;
    mouse_wheel = n.wheel;
    if (n.event == MOUSE_PRESS && n.button == MOUSE_LEFT) mouse_press_row = n.row, mouse_press_col = n.col;
}

void mouse_press_forget() { mouse_press_row = mouse_press_col = 0; }

uint16_t mouse_click_key() {
    if (!mouse_areas || mouse_event != MOUSE_RELEASE || mouse_button != MOUSE_LEFT) return 0;
    for (const mouse_area *const *a = mouse_areas; *a; ++a)
        if (inside(**a, mouse_press_row, mouse_press_col) && inside(**a, mouse_row, mouse_col)) return (*a)->key;
    return 0;
}

}  // namespace qox1::detail
