// SPDX-License-Identifier: MIT
// QOX1_SHRINK=OUT with QOX1_REPLAY=FILE: a shorter recording that fails
// the same way as FILE (docs/recordings.md).
#pragma once

#include <string>

namespace qox1::detail {

// Searches, within QOX1_SHRINK_SECONDS (60 by default), for a recording
// with fewer inputs (points' inputs left out, runs of ticks shortened)
// that fails as FILE does: ending as FILE ends where the program fails so
// still, crashing as its replay does, or with the same kind of first
// difference (the screen at a wait, the final screen, the exit status);
// each is tried in child processes of the program. Writes the shortest to
// OUT and ends the process (0 written, 1 FILE replays identically and ends
// with status 0, 2 it could not be done: among others, FILE's own run with
// its inputs at the program's waits does not fail the same way).
[[noreturn]] void shrink_run(const std::string &recording, const char *out);

}  // namespace qox1::detail
