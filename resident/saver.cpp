// SPDX-License-Identifier: MIT
// The screen blanker: after a period without keyboard interrupts (or mouse
// events) it saves the attribute of every cell and sets it to black on
// black; the next keyboard interrupt puts the attributes back, and so does
// the next mouse event, which does nothing else. The characters stay.
#include <qox1/resident.h>

#include <qox1/services.h>
#include "resident/saver.h"

using namespace qox1::pc;

// The handlers run inside whatever they interrupted, so they keep to this
// instance and to video memory.
saver_data saver_state;

void saver_reset() { saver_state = saver_data{}; }

namespace {

// The attributes back as they were before the screen went dark.
void unblank(saver_data &s) {
    for (int k = 0; k < screen_cells; ++k)
        vid_poke(s.saver_video_seg, uint16_t(cell_bytes * k + 1), s.saver_attrs[k]);
    s.saver_blanked = 0;
}

// When the screen next goes dark: when the countdown runs out, unless it is
// dark already. Told to the machine, so that a host need wake only for it.
void tell_next(const saver_data &s) {
    uint32_t ticks = s.saver_blanked != 0 ? 0 : s.saver_countdown == 0 ? 65536u : s.saver_countdown;
    pc_tick_hint(saver_tick, ticks, s.saver_prev_timer);
}

}  // namespace

void saver_install(int16_t n) {
    saver_data &s = saver_state;
    // Doubled in 16 bits: 0 wraps to a 65536-tick period, 40000 loses its top bit.
    s.saver_period = s.saver_countdown = uint16_t(uint16_t(n) * 2u);

    s.saver_video_seg = video_segment();
    if (s.saver_installed) tell_next(s);

    // Hooked already, whether at the head of the 1Ch chain or behind another
    // handler (the clock): hooking again would make the blanker pass
    // interrupts on to itself, so only the period and segment change.
    if (s.saver_installed) return;
    isr timer = getvect(vec_user_tick);
    if (timer == saver_tick) return;
    s.saver_prev_timer = timer;
    setvect(vec_user_tick, saver_tick);
    s.saver_prev_keyboard = getvect(vec_keyboard);
    setvect(vec_keyboard, saver_key);
    s.saver_installed = 1;
    tell_next(s);
}

void saver_remove() {
    saver_data &s = saver_state;
    if (!s.saver_installed) return;
    // Put back what was found, whoever has hooked in front since; a dark
    // screen stays dark.
    setvect(vec_user_tick, s.saver_prev_timer);
    setvect(vec_keyboard, s.saver_prev_keyboard);
    s.saver_installed = 0;
}

void saver_tick(regs &r) {
    saver_data &s = saver_state;
    if (--s.saver_countdown == 0) {
        s.saver_countdown = s.saver_period;
        if (s.saver_blanked == 0) {
            for (int k = 0; k < screen_cells; ++k) {
                uint16_t at = uint16_t(cell_bytes * k + 1);
                s.saver_attrs[k] = vid_peek(s.saver_video_seg, at);
                vid_poke(s.saver_video_seg, at, 0);
            }
            s.saver_blanked = 0xFFFF;
        }
    }
    tell_next(s);
    if (s.saver_prev_timer) s.saver_prev_timer(r);
}

void saver_key(regs &r) {
    saver_data &s = saver_state;
    if (s.saver_blanked != 0) unblank(s);
    s.saver_countdown = s.saver_period;
    tell_next(s);
    // The blanker reads nothing from the keyboard: the key goes on to the BIOS.
    if (s.saver_prev_keyboard) s.saver_prev_keyboard(r);
}

// Run from the library's mouse handler, inside the mouse interrupt: the
// mouse has no vector of the blanker's own, so that a program without the
// mouse keeps the vectors and calls it always had.
bool qox1::detail::saver_mouse() {
    saver_data &s = saver_state;
    if (!s.saver_installed) return false;
    s.saver_countdown = s.saver_period;
    bool dark = s.saver_blanked != 0;
    if (dark) unblank(s);
    tell_next(s);
    return dark;
}
