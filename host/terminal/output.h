// SPDX-License-Identifier: MIT
// The program's standard output while the terminal host's screen is up:
// what it writes to the terminal would land in the middle of the screen and
// be wiped with it, so it is held and written out once the screen is down.
// Write errors on standard output are noted either way, so that the host
// can say why the output did not go out.
#pragma once

#include <poll.h>
#include <sys/uio.h>

#include <cstddef>

namespace qox1::detail {

// The system calls a write to the terminal or standard output is made of;
// a test stands in calls of its own that fail.
struct output_calls {
    ssize_t (*writev)(int fd, const iovec *parts, int count) = ::writev;
    int (*poll)(pollfd *fds, nfds_t count, int timeout) = ::poll;
};

// Writes `parts` to `fd` whole and in order: a write interrupted by a signal
// (EINTR) is made again, and one that the descriptor cannot take yet
// (EAGAIN: a non-blocking terminal held up by flow control) waits in poll
// until it can. Returns how many bytes went out, all of them unless the
// descriptor failed otherwise (errno then says how). `parts` is used up on
// the way. System calls only, so a signal handler may use it.
size_t output_write(int fd, iovec *parts, int count, const output_calls &calls = {});

// Where what the program writes is held, the first that can be had: a
// file in memory, an unnamed file in the given folder or /tmp, a file
// there removed at once, or (needing no descriptor at all) a buffer in
// memory behind the stdout stream.
enum class output_hold { none, memory_file, unnamed_file, named_file, buffer };

// Starts noting write errors on standard output and, when hold is set,
// holds it, trying the ways from `first` on. Returns the way it holds
// (none when not asked to, or when no way could be had). `tty`: the
// terminal the screen is on (-1 for none), found out now whether standard
// output is that very terminal, for output_peek.
output_hold output_start(bool hold, const char *dir, int tty = -1, output_hold first = output_hold::memory_file);

// Flushes the stdout stream; a failure there is the host's, not one the
// program saw.
void output_flush();

// The start of what was held (up to `size` bytes into `buf`) when it goes
// out to the terminal output_start was given, so that it can share a write
// with the screen's last bytes; 0 otherwise.
size_t output_peek(char *buf, size_t size);

// Writes out what was held, oldest first, from byte `written` on (what went
// out already, after output_peek), and puts standard output back. System
// calls only, so a signal handler may use it; whatever is still in the
// stdout stream's buffer is not part of it (flush that first).
void output_release(size_t written = 0);

// The error of the first write to standard output that failed, by the
// program or in writing out what was held; 0 when everything went out.
int output_error();
// ... and whether that failure was one the program itself saw.
bool output_error_seen_by_program();

}  // namespace qox1::detail
