// SPDX-License-Identifier: MIT
// The blanker's side of the mouse, for the library's mouse handler.
#pragma once

namespace qox1::detail {

// The mouse moved or a button changed: while the blanker is installed this
// restarts its countdown, as a key does. True when the screen was dark and
// has just been put back: the event only woke it, and goes no further.
bool saver_mouse();

}  // namespace qox1::detail
