// SPDX-License-Identifier: MIT
// When the waiting program next needs to be woken for a timer tick. A tick
// that changes nothing on the screen need not run at its own instant: it can
// wait, in order, for the next one that does, or for the next key. Which
// tick that is, the tick handlers tell the machine where they all can
// (pc_tick_hint; the on-screen clock and the blanker do). Else it is learnt
// from the ticks that did change the screen: a steady period (the clock's
// second) and a delay after the last key (the blanker); until something is
// known, and for a second after a change that fits nothing known, every
// tick is woken for.
#pragma once

#include <cstdint>

namespace qox1::detail {

class idle_schedule {
public:
    // The longest a tick waits when nothing is known: about a second.
    static constexpr uint64_t max_wait = 18;
    // The longest a sleep lasts when the handlers said that nothing will
    // change: about an hour, so that the ticks owed at the wake stay few.
    static constexpr uint64_t max_sleep = 65536;

    // Tick number `tick` (counted from 1) ran; `visible` when it wrote to
    // the screen.
    void ran(uint64_t tick, bool visible);
    // A key went to the program after tick number `tick`.
    void key(uint64_t tick);
    // What the tick handlers said when `done` ticks had run: the next change
    // comes `ahead` ticks on (0: none to come). Until told otherwise, the
    // wake is for that tick.
    void told(uint64_t done, uint64_t ahead);
    // The handlers did not all say: the wake is for what is learnt.
    void untold();
    // The tick to wake for when `done` ticks have run: the next one
    // expected to change the screen, at most max_wait ahead.
    uint64_t next(uint64_t done) const;

private:
    uint64_t last_ = 0;    // the last visible tick on the period, 0 none
    uint64_t period_ = 0;  // ticks between visible ones, 0 not known
    uint64_t stray_ = 0;   // the last visible tick off the period
    uint64_t key_ = 0;     // the tick the last key came after
    bool key_seen_ = false;
    uint64_t after_key_ = 0;  // a visible tick this long after a key, 0 none
    // Every tick at its own instant up to here: at the start (about five
    // seconds) and after a change that fitted nothing known.
    uint64_t probe_until_ = 5 * max_wait;
    bool told_ = false;
    uint64_t told_at_ = 0;  // the tick the handlers said changes the screen, 0 none
};

}  // namespace qox1::detail
