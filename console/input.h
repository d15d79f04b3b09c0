// SPDX-License-Identifier: MIT
// What the library's loops share about input beyond the key codes: where
// the left button went down, the areas a click turns into a key, and the
// paste in progress.
#pragma once

#include <cstdint>

namespace qox1::detail {

// ---- console/mouse.cpp
// key_get took a KEY_MOUSE: the oldest event the handler noted goes into
// the mouse_ globals.
void mouse_take();
// Where the left button last went down (1-based), 0 when no press is
// pending: a loop compares it with the release to tell a click.
extern int16_t mouse_press_row, mouse_press_col;
// The press so far is none of this loop's: a release must follow a press
// made while the loop runs.
void mouse_press_forget();
// After a left release: the key of the mouse area that holds both the
// press and the release, or 0.
uint16_t mouse_click_key();

// ---- console/keys.cpp
// A pasted key that goes nowhere: the bell, once for the whole paste.
void paste_dropped();
// The rest of this paste goes nowhere (dropped, with the one bell).
void paste_stop();

}  // namespace qox1::detail
