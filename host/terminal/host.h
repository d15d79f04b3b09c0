// SPDX-License-Identifier: MIT
// What the terminal host's files share: the host's state (the terminal's
// descriptors and the shell's modes among it), the signals' flags, and
// putting the terminal back.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "host/terminal/idle.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/tick_clock.h"

namespace qox1::detail {

namespace terminal_host {

// ---- host.cpp
// A key or a mouse event decoded but not yet taken by the machine's queues.
struct host_input {
    bool mouse;
    uint16_t key;      // a key's code (a paste's marks are keys too)
    int16_t row, col;  // a mouse event's cell of the page, 0-based
    uint8_t buttons;   // the buttons held after it
    int8_t wheel;      // its wheel steps
};

// The host's state, as it is before start-up: the other files of the host
// read the terminal's descriptors and the shell's modes here.
struct host_state {
    int tty_in = -1, tty_out = -1;  // /dev/tty
    termios shell_modes{};          // as the shell had the terminal
    bool have_shell_modes = false;
    bool running = false;  // the screen is up and not yet put back
    // The first BIOS video or DOS function the program called that the
    // machine lacks, told on standard error once the terminal is back; -1
    // for none.
    int unknown_vector = -1, unknown_function = -1;
    bool tty_gone = false;  // reading the terminal failed: it went away

    key_decoder decoder;
    int64_t escape_delay_ns = 25'000'000;
    int64_t escape_deadline = -1;

    // Keys and mouse events in the order they came: index of the oldest,
    // and how many.
    static constexpr size_t key_queue_size = 4096;
    host_input key_queue[key_queue_size];  // zero as all static storage starts
    size_t keys_oldest = 0, keys_waiting = 0;

    // The mouse: the machine has one unless QOX1_MOUSE=0, and the terminal
    // reports it only while the program has it on. The buttons held, as
    // the reports told them.
    bool mouse_fitted = true;
    bool mouse_reporting = false;
    uint8_t mouse_held = 0;
    bool paste_open = false;  // a paste's start went into the queue: its end always goes in too

    // Ticks and keys (host.cpp tells in what order they meet the program).
    tick_clock ticks;
    idle_schedule schedule;
    bool tickless = true;
    uint64_t ticks_run = 0;      // ticks raised so far, numbered from 1
    uint64_t owed = 0;           // fallen due and not raised yet
    bool watching = false;       // a tick went from the wait; did it draw?
    uint32_t writes_before = 0;  // the machine's screen writes before it
    int polls_since_wait = 0;    // delivery points since the last return from a wait
    int polls_since_clock = 0;   // delivery points since the clock was last read there
    bool tick_raised = false;
    bool keys_since_draw = false;
};
// Initialised in host.cpp before the object there that starts the host.
extern host_state host;

// ---- signals.cpp
extern int wake_pipe[2];                  // a signal writes a byte to [1]; the idle loop polls [0]
extern volatile sig_atomic_t sig_end;     // the signal that asks the program to end
extern volatile sig_atomic_t any_signal;  // a flag above is new
extern bool break_new;                    // the break went to the machine, the program has not had it yet
// The wake pipe and the handlers; false (errno set) without a pipe.
bool signals_start();
// What the handlers flagged, done outside them: stop, resume, resize, break.
void handle_signals();

// ---- restore.cpp
// The terminal back, then what the program wrote meanwhile. A failure to
// write standard output is told on standard error; false when it is one
// the program could not have seen (its exit status would not show it).
bool restore();
// restore() at exit.
void restore_at_exit();
// A crash: the display state and modes back by system calls alone.
void emergency_restore();

}  // namespace terminal_host

}  // namespace qox1::detail
