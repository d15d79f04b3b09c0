// SPDX-License-Identifier: MIT
// QOX1_SHRINK=OUT with QOX1_REPLAY=FILE: a shorter recording that fails
// the same way as FILE (docs/recordings.md).
#pragma once

#include <string>

namespace qox1::detail {

// Searches, within QOX1_SHRINK_SECONDS (60 by default), for a recording
// with fewer inputs (points' inputs left out, runs of ticks shortened)
// whose run ends as FILE's does, each tried in a child process of the
// program; writes the shortest to OUT and ends the process (0 written, 1
// FILE does not fail, 2 it could not be done).
[[noreturn]] void shrink_run(const std::string &recording, const char *out);

}  // namespace qox1::detail
