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
#include <string>

#include <qox1/services.h>

namespace qox1::detail {

// Version 2 added the screen a person saw at each wait (cells and cursor
// lines after a seen line); version 3 the working directory's files before
// the events, and the crash line that ends a flight recording; version 4 the
// machine's mouse (a buttons line before the events) and mouse events;
// version 5 the code point of a crash, after its signal on the crash line.
// A replay reads them all.
constexpr int recording_version = 5;
constexpr const char recording_magic[] = "qox1-recording";

// A digest of what the display shows: the active page, the cursor's
// position and shape (CRC-32 of those bytes).
uint32_t screen_digest(const uint8_t *page, int row, int col, int shape_start, int shape_end);
// The same, of the machine's screen now.
uint32_t machine_screen_digest();

// At most this many bytes of cells and cursor lines go into one recording
// (some 2,000 whole new screens); past it, seen lines carry the digest alone.
constexpr size_t recording_screen_budget = 16u << 20;

// The screen as the recording last showed it, so that each wait records
// only what changed since.
struct recorded_screen {
    uint8_t page[pc::screen_bytes] = {};
    uint8_t cursor[4] = {};  // row, column (0-based), shape start, shape end
    bool known = false;      // nothing recorded yet: every cell goes in
    size_t budget = recording_screen_budget;
};

// The lines that bring `shown` to the machine's screen now, one "cells ROW
// COLUMN HEX" line per run of changed cells (four hex digits a cell, the
// character and then the attribute) and "cursor ROW COLUMN START END" when
// the cursor moved or changed shape; `shown` is brought up to date. "" when
// nothing changed, or once the budget is spent.
std::string screen_changes(recorded_screen &shown);

// The lines of a whole screen in the same form: a cells line for each row,
// then the cursor line.
std::string screen_lines(const uint8_t *page, int row, int col, int shape_start, int shape_end);

}  // namespace qox1::detail
