// SPDX-License-Identifier: MIT
// The on-screen clock: reads the time once, then counts timer ticks and
// writes hh:mm:ss (12-hour) into eight cells once a second.
#include <qox1/resident.h>

#include <qox1/services.h>

using namespace qox1::pc;

// The handler runs inside whatever it interrupted, so it keeps to this
// instance and to video memory.
clock_data clock_state;

void clock_reset() { clock_state = clock_data{}; }

namespace {

void put_two(char *at, int value) {
    at[0] = char('0' + value / 10);
    at[1] = char('0' + value % 10);
}

// When the digits next change: when the count of this second runs out,
// unless that second goes uncounted, then a second later. Told to the
// machine, so that a host need wake only for it.
void tell_next(const clock_data &c) {
    uint32_t ticks = c.clock_tick_count + (c.clock_skip_count == 1 ? 18u : 0u);
    pc_tick_hint(clock_tick, ticks, c.clock_prev_timer);
}

// One second on, rippling from the right; each digit moves only when the
// one to its right wrapped.
void advance(char *t) {
    static constexpr int pos[] = {7, 6, 4, 3, 1, 0};
    static constexpr char last[] = {'9', '5', '9', '5', '9', '1'};
    for (int i = 0; i < 6; ++i) {
        char &d = t[pos[i]];
        if (d != last[i]) {
            ++d;
            break;
        }
        d = '0';
    }
    if (t[0] == '1' && t[1] == '3') t[0] = '0', t[1] = '1';
}

}  // namespace

void clock_install(int16_t row, int16_t col, int16_t fg, int16_t bg) {
    clock_data &c = clock_state;
    c.clock_offset = uint16_t((row - 1) * row_bytes + (col - 1) * cell_bytes);

    int a = fg;
    if (fg & 16) a |= 0x80;
    a &= 0x8F;
    if (bg != -1) a |= (bg & 7) * 16;
    c.clock_attr = uint8_t(a);

    c.clock_tick_count = 18;
    c.clock_skip_count = 100;

    c.clock_video_seg = video_segment();

    regs r;
    r.ah = dos_get_time;
    int86(vec_dos, r);
    int hours = r.ch;
    if (hours > 12) hours -= 12;
    c.clock_text[0] = hours >= 10 ? '1' : '0';
    c.clock_text[1] = char('0' + hours % 10);
    put_two(&c.clock_text[3], r.cl);
    put_two(&c.clock_text[6], r.dh);

    // Only the colour now; the digits come with the first counted second.
    for (int k = 0; k < 8; ++k)
        vid_poke(c.clock_video_seg, uint16_t(c.clock_offset + 2 * k + 1), c.clock_attr);

    // Hooked already, at the head of 1Ch or behind another handler: hooking
    // again would make the clock pass ticks on to itself.
    if (!c.clock_installed) {
        isr timer = getvect(vec_user_tick);
        if (timer != clock_tick) {
            c.clock_prev_timer = timer;
            setvect(vec_user_tick, clock_tick);
        }
    }
    c.clock_installed = 1;
    tell_next(c);
}

void clock_remove() {
    clock_data &c = clock_state;
    if (!c.clock_installed) return;
    setvect(vec_user_tick, c.clock_prev_timer);
    c.clock_installed = 0;
}

void clock_tick(regs &r) {
    clock_data &c = clock_state;
    if (--c.clock_tick_count == 0) {
        c.clock_tick_count = 18;
        // Every hundredth second goes uncounted, so that 18-tick seconds keep
        // pace with the timer's 18.2 ticks a second.
        if (--c.clock_skip_count == 0) {
            c.clock_skip_count = 100;
        } else {
            advance(c.clock_text);
            for (int k = 0; k < 8; ++k)
                vid_poke(c.clock_video_seg, uint16_t(c.clock_offset + 2 * k), uint8_t(c.clock_text[k]));
        }
    }
    tell_next(c);
    if (c.clock_prev_timer) c.clock_prev_timer(r);
}
