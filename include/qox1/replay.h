// SPDX-License-Identifier: MIT
// Replaying a session recorded by the terminal host (QOX1_RECORD=FILE) on the
// script host: the same adapter, the same wall-clock readings, and every
// timer tick, key event and break request at the same point of the
// program's run. The file format is in docs/recordings.md.
#pragma once

#include <string>

#pragma GCC visibility push(default)  // exported from a shared library

// How a replay is run.
struct replay_options {
    // The program the recording must be of (its "program" line); nullptr
    // takes any.
    const char *program = nullptr;
    // Called with the screen on the machine at each wait where the person
    // typed (keys is the number of keys pressed before it) and once at the
    // end; the screen is read back with script_screen() and its kin.
    void (*on_screen)(int keys, void *ctx) = nullptr;
    void *ctx = nullptr;
};

// How a replay ended.
struct replay_result {
    int status = 2;       // 0 identical, 1 a difference, 2 the recording cannot be used
    std::string message;  // "identical", the first difference, or why it cannot be used
};

// Powers on a fresh script-host machine and runs `program` (a main) against
// the recording at `path`, stopping at the first difference. Files the
// program opens are its own business: run it in a directory of its own.
replay_result script_replay(const char *path, int (*program)(), const replay_options &options = {});

#pragma GCC visibility pop
