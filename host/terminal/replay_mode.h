// SPDX-License-Identifier: MIT
// QOX1_REPLAY=FILE: the program replays a recording of itself on the
// script host's machine instead of running in the terminal
// (docs/recordings.md).
#pragma once

namespace qox1::detail {

// Before anything of the terminal: when QOX1_REPLAY names a recording,
// powers the machine on with the replay's hooks and returns true; main then
// runs on it, and the process ends with the verdict (0 identical, 1 a
// difference, 2 a recording it cannot use).
bool replay_mode_start();

}  // namespace qox1::detail
