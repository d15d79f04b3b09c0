// SPDX-License-Identifier: MIT
// Recording the session to the file QOX1_RECORD names, for an exact replay
// on the script host (docs/recordings.md). Nothing happens when it is not
// set. Lines are kept in memory and written while the program waits, so
// recording never slows typing or the screen; a failed write stops the
// recording, and says so on standard error when the program has ended. The
// file may be a pipe: nothing about it can hold the program up for long or
// end it.
#pragma once

#include <cstdint>

#include <qox1/pc.h>

namespace qox1::detail {

// Opens the recording and writes its head; arranges for a failure to be
// reported at exit, after what is registered later (the terminal put back).
void record_start(const char *program, int mode, const pc::pc_datetime &start);
// Arranges for the end to be written at exit before what was registered so
// far: the terminal is put back after it.
void record_end_at_exit();
// The program ended with this status: the exit line and the final screen,
// once. Signals to end the program wait until they are written.
void record_end(int status);

// Counts one call of the machine to the host. Every call of the host's poll
// and idle hooks begins with it.
extern uint64_t record_points;
inline void record_point() { ++record_points; }

// What the host gave the program, at the present point.
void record_ticks(unsigned n);
void record_key(uint8_t scan, uint8_t ch, bool release);
// One mouse event, as pc_mouse_event took it.
void record_mouse(int row, int col, uint8_t buttons, int wheel);
// The machine's mouse, its buttons (0 for none): once, after record_start
// and before the first event.
void record_mouse_buttons(int buttons);
void record_break(int status);
void record_now(const pc::pc_datetime &t);
// The program waits and keys are about to go in: what the person saw.
void record_seen();
// The program waits: the lines so far go to the file.
void record_flush();
// From a crash's signal handler, once the terminal is back: a flight
// recording's crash line and its file (system calls alone).
void record_crash(int sig);

}  // namespace qox1::detail
