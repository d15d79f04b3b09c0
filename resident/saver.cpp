// The screen blanker: after a period without keyboard interrupts it saves
// the attribute of every cell and sets it to black on black; the next
// keyboard interrupt puts the attributes back. The characters stay.
#include <qox1/resident.h>

// The handlers run inside whatever they interrupted, so they keep to this
// instance and to video memory.
saver_data saver_state;

void saver_reset() { saver_state = saver_data{}; }

namespace {

constexpr int cells = 2000;

}  // namespace

void saver_install(int16_t n) {
    saver_data &s = saver_state;
    // Doubled in 16 bits: 0 wraps to a 65536-tick period, 40000 loses its top bit.
    s.saver_period = s.saver_countdown = uint16_t(uint16_t(n) * 2u);

    regs r;
    r.ah = 0x0F;
    int86(0x10, r);
    s.saver_video_seg = r.al < 7 ? 0xB800 : 0xB000;

    // Hooked already, whether at the head of the 1Ch chain or behind another
    // handler (the clock): hooking again would make the blanker pass
    // interrupts on to itself, so only the period and segment change.
    if (s.saver_installed) return;
    isr timer = getvect(0x1C);
    if (timer == saver_tick) return;
    s.saver_prev_timer = timer;
    setvect(0x1C, saver_tick);
    s.saver_prev_keyboard = getvect(0x09);
    setvect(0x09, saver_key);
    s.saver_installed = 1;
}

void saver_remove() {
    saver_data &s = saver_state;
    if (!s.saver_installed) return;
    // Put back what was found, whoever has hooked in front since; a dark
    // screen stays dark.
    setvect(0x1C, s.saver_prev_timer);
    setvect(0x09, s.saver_prev_keyboard);
    s.saver_installed = 0;
}

void saver_tick(regs &r) {
    saver_data &s = saver_state;
    if (--s.saver_countdown == 0) {
        s.saver_countdown = s.saver_period;
        if (s.saver_blanked == 0) {
            for (int k = 0; k < cells; ++k) {
                uint16_t at = uint16_t(2 * k + 1);
                s.saver_attrs[k] = vid_peek(s.saver_video_seg, at);
                vid_poke(s.saver_video_seg, at, 0);
            }
            s.saver_blanked = 0xFFFF;
        }
    }
    if (s.saver_prev_timer) s.saver_prev_timer(r);
}

void saver_key(regs &r) {
    saver_data &s = saver_state;
    if (s.saver_blanked != 0) {
        for (int k = 0; k < cells; ++k)
            vid_poke(s.saver_video_seg, uint16_t(2 * k + 1), s.saver_attrs[k]);
        s.saver_blanked = 0;
    }
    s.saver_countdown = s.saver_period;
    // The blanker reads nothing from the keyboard: the key goes on to the BIOS.
    if (s.saver_prev_keyboard) s.saver_prev_keyboard(r);
}
