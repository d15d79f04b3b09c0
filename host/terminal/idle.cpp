// SPDX-License-Identifier: MIT
// Learning when ticks change the screen.
#include "host/terminal/idle.h"

namespace qox1::detail {

void idle_schedule::ran(uint64_t tick, bool visible) {
    if (!visible) return;
    if (last_ == 0) {
        last_ = tick;
        probe_until_ = tick + max_wait;
        return;
    }
    uint64_t gap = tick - last_;
    if (period_ == 0) {
        if (gap > 0 && gap <= max_wait)
            period_ = gap;
        else
            probe_until_ = tick + max_wait;
        last_ = tick;
        return;
    }
    if (gap % period_ == 0) {
        // On the period, perhaps after a step that showed nothing (the
        // clock's uncounted second).
        last_ = tick;
        return;
    }
    // Off the period: a countdown from the last key, or the period itself
    // has changed (two strays close together give the new one).
    if (key_seen_ && tick > key_) after_key_ = tick - key_;
    if (stray_ != 0 && tick > stray_ && tick - stray_ <= max_wait) {
        period_ = tick - stray_;
        last_ = tick;
        stray_ = 0;
        return;
    }
    stray_ = tick;
    probe_until_ = tick + max_wait;
}

void idle_schedule::key(uint64_t tick) {
    key_ = tick;
    key_seen_ = true;
}

void idle_schedule::told(uint64_t done, uint64_t ahead) {
    told_ = true;
    told_at_ = ahead == 0 ? 0 : done + ahead;
}

void idle_schedule::untold() { told_ = false; }

uint64_t idle_schedule::next(uint64_t done) const {
    if (told_) {
        if (told_at_ != 0 && told_at_ <= done) return done + 1;  // said of a tick gone by
        return told_at_ == 0 || told_at_ - done > max_sleep ? done + max_sleep : told_at_;
    }
    // Looking for a period, or for what a stray change belongs to: every
    // tick at its own instant for a while.
    if (done < probe_until_ && (period_ == 0 || stray_ != 0)) return done + 1;
    uint64_t at = done + max_wait;
    if (period_ != 0 && last_ != 0) {
        uint64_t steps = done >= last_ ? (done - last_) / period_ + 1 : 1;
        uint64_t on = last_ + steps * period_;
        if (on < at) at = on;
    }
    if (after_key_ != 0 && key_seen_) {
        uint64_t k = key_ + after_key_;
        if (k > done && k < at) at = k;
    }
    return at;
}

}  // namespace qox1::detail
