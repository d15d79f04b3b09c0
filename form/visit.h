// SPDX-License-Identifier: MIT
// One visit of a field, shared by the form loop and the line jump: entered
// from its descriptor, its before hook, then edits until its after hook
// accepts.
#pragma once

#include <qox1/form.h>

namespace qox1::detail {

// Sets cur_field to k and the six copies from the descriptor.
void visit_load(int k, const field_def &f);
// Draws the field's value at its place in its colours.
void visit_draw(const field_def &f);

// Where the form loop's visit and the jump's differ.
struct visit_rules {
    // Key handlers during the edit. The jump runs its edit with none, so it
    // cannot be re-entered and the key that ends the edit goes nowhere.
    key_hook *const *hooks;
    // The loop puts the descriptor back into the copies after every edit; the
    // jump only before the after hook, so without one what the before hook
    // left in them stays.
    bool reload_after_every_edit;
    // The loop's list: a click in another of its fields ends the edit with
    // KEY_MOUSE (edit_clicked says which), and a pasted line break moves on
    // where a field follows. The jump's edit has none.
    field_def *const *form = nullptr;
};

// What visit_field returns when the before hook cleared field_ok: no edit
// ran. Key codes are never negative.
constexpr int visit_skipped = -1;

// Visits field k: the key that ended its last edit, 0 when a key handler
// took a key, or visit_skipped. field_ok is 1 afterwards unless skipped.
// The first edit starts on column start_col, where a click fell (0: the
// field's first position); after a click that the after hook refused, the
// next starts where the cursor was.
int visit_field(int k, const field_def &f, const visit_rules &rules, int start_col = 0);

}  // namespace qox1::detail
