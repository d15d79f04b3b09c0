// SPDX-License-Identifier: MIT
// Replaying a session recorded by the terminal host (QOX1_RECORD=FILE) on the
// script host: the same adapter, the same wall-clock readings, and every
// timer tick, key event and break request at the same point of the
// program's run. The file format is in docs/recordings.md.
#pragma once

#include <string>

#include <qox1/golden.h>

#pragma GCC visibility push(default)  // exported from a shared library

// How a replay is run.
struct replay_options {
    // The program the recording must be of (its "program" line); nullptr
    // takes any.
    const char *program = nullptr;
    // Called with the screen on the machine at each wait where the person
    // typed (keys is the number of keys pressed before it) and once at the
    // end, where the replay ended or stopped at a difference; the screen is
    // read back with script_screen() and its kin.
    void (*on_screen)(int keys, void *ctx) = nullptr;
    // Called once before the program starts, with the number of keys the
    // recording presses (to number the screens so that their names sort).
    void (*on_start)(int keys, void *ctx) = nullptr;
    void *ctx = nullptr;
    // Lay the files the recording carries (the working directory's, as the
    // recording began) out in the current directory before the program
    // starts; a file already there is left as it is.
    bool files = false;
};

// How a replay ended.
struct replay_result {
    int status = 2;       // 0 identical, 1 a difference, 2 the recording cannot be used
    std::string message;  // "identical", the first difference, or why it cannot be used
    int keys = 0;         // keys pressed in the replay before it ended or stopped
    // When the difference is a screen (at a wait where keys went in, or the
    // final one) and the recording holds a picture of it: the screen the
    // recording shows there, and the replay's.
    bool has_screens = false;
    screen_image expected, replayed;
};

// Powers on a fresh script-host machine and runs `program` (a main) against
// the recording at `path`, stopping at the first difference. Files the
// program opens are its own business: run it in a directory of its own.
replay_result script_replay(const char *path, int (*program)(), const replay_options &options = {});

#pragma GCC visibility pop
