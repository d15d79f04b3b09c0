// SPDX-License-Identifier: MIT
// What the terminal host's files share: the terminal's descriptors and the
// shell's modes, the signals' flags, and putting the terminal back.
#pragma once

#include <signal.h>
#include <termios.h>

namespace qox1::detail {

namespace terminal_host {

// ---- host.cpp
extern int tty_in, tty_out;  // /dev/tty
extern termios shell_modes;  // as the shell had the terminal
extern bool have_shell_modes;
extern bool running;  // the screen is up and not yet put back
// The first BIOS video or DOS function the program called that the machine
// lacks, told on standard error once the terminal is back; -1 for none.
extern int unknown_vector, unknown_function;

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
