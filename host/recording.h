// SPDX-License-Identifier: MIT
// What a recorded session holds, shared by the terminal host that writes
// recordings and the script host that replays them. docs/recordings.md
// describes the file.
//
// The machine calls its host at every delivery point and at every wait for
// a key; a recording numbers those calls from 1 ("points"), and says at
// which point and at which timer tick each timer tick, key event, break
// request and wall-clock reading reached the program. Since the program is
// deterministic between those calls, the same inputs at the same points
// give the same run, whatever the real times were.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qox1::detail {

constexpr int recording_version = 1;
constexpr const char recording_magic[] = "qox1-recording";

// A digest of what the display shows: the active page, the cursor's
// position and shape (CRC-32 of those bytes).
uint32_t screen_digest(const uint8_t *page, int row, int col, int shape_start, int shape_end);
// The same, of the machine's screen now.
uint32_t machine_screen_digest();

}  // namespace qox1::detail
