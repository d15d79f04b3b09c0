// SPDX-License-Identifier: MIT
// The timer: ticks raised by the host, and interrupt 08h, which counts them
// in the BIOS data area and chains to 1Ch.
#include "pc/machine.h"

namespace qox1::pc {

using namespace machine;

namespace {

unsigned ticks_pending = 0;

}  // namespace

namespace machine {

void timer_power_on() { ticks_pending = 0; }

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

void pc_timer_tick() { ++ticks_pending; }
unsigned pc_ticks_pending() { return ticks_pending; }
uint32_t pc_tick_count() { return bda.ticks; }

}  // namespace qox1::pc
