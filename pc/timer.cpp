// SPDX-License-Identifier: MIT
// The timer: ticks raised by the host, and interrupt 08h, which counts them
// in the BIOS data area and chains to 1Ch.
#include "pc/machine.h"

namespace qox1::pc {

using namespace machine;

namespace {

unsigned ticks_pending = 0;

// What the handlers on 1Ch said of their next change to the screen: the
// tick count it comes at (0: none to come), and the routine each passes
// the tick on to.
struct tick_hint {
    isr self = nullptr, next = nullptr;
    uint32_t at = 0;
};
constexpr size_t hint_slots = 16;
tick_hint hints[hint_slots];
isr chain_end = nullptr;  // the machine's own, empty, 1Ch routine

}  // namespace

namespace machine {

void timer_power_on() {
    ticks_pending = 0;
    for (tick_hint &h : hints)
        h = tick_hint{};
    chain_end = vectors[vec_user_tick];
}

bool timer_take_tick() {
    if (ticks_pending == 0) return false;
    --ticks_pending;
    return true;
}

void bios_timer(regs &) {
    ++bda.ticks;
    regs r;
    vectors[vec_user_tick](r);
}

}  // namespace machine

void pc_tick_hint(isr self, uint32_t ticks, isr next) {
    if (!self) return;
    tick_hint *slot = nullptr;
    for (tick_hint &h : hints)
        if (h.self == self || (!slot && !h.self)) slot = &h;
    if (!slot) return;  // more handlers than slots: the last ones go unheard
    *slot = {self, next, ticks == 0 ? 0 : bda.ticks + ticks};
}

bool pc_next_change(uint32_t &ticks) {
    if (vectors[vec_timer] != bios_timer) return false;
    uint32_t soonest = 0;
    isr h = vectors[vec_user_tick];
    // Along the chain as the handlers said they pass the tick on; one that
    // said nothing, or a chain that does not end, is not known.
    for (size_t step = 0; h && h != chain_end; ++step) {
        const tick_hint *said = nullptr;
        for (const tick_hint &k : hints)
            if (k.self == h) said = &k;
        if (!said || step == hint_slots) return false;
        if (said->at != 0) {
            uint32_t ahead = said->at - bda.ticks;
            if (ahead == 0 || ahead > 0x80000000u) return false;  // that tick has gone by
            if (soonest == 0 || ahead < soonest) soonest = ahead;
        }
        h = said->next;
    }
    ticks = soonest;
    return true;
}

void pc_timer_tick() { ++ticks_pending; }
unsigned pc_ticks_pending() { return ticks_pending; }
uint32_t pc_tick_count() { return bda.ticks; }

}  // namespace qox1::pc
