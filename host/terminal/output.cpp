// SPDX-License-Identifier: MIT
// Holding standard output while the screen is up.
#include "host/terminal/output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace qox1::detail {

namespace {

// One hold of standard output, from output_start to output_release, each
// value as a hold starts written here once.
struct output_state {
    output_hold holding = output_hold::none;
    int held_fd = -1;      // the file fd 1 points at while held
    int real_stdout = -1;  // where fd 1 pointed before
    int first_error = 0;
    bool program_saw_error = false;
    bool host_flushing = false;  // the stream's writes are the host's, not the program's
    bool priming = false;        // the stream's one write is to be dropped
    size_t peeked = 0;           // what output_peek took ...
    bool peeked_all = false;     // ... and whether that was everything
    bool peeked_memory = false;  // ... all of it from memory, nothing in the file
    bool to_the_tty = false;     // standard output is the screen's terminal
    size_t buffer_len = 0;       // the bytes in `buffer` below
    // In the file ways, the stream's bytes wait in the buffer and reach the
    // file only when it fills, or when something wrote to descriptor 1
    // directly meanwhile (they then go in before that): the program's lines
    // cost no write each, and a closing text that fits goes out from
    // memory. fd 1 and held_fd share one file offset, moved only by writes
    // through either.
    off_t filed = 0;  // the file's length as the host last left it
};
output_state state;

// What went through the stream: all of it in the last way (for when no
// descriptor can be had); in the others, what has not reached the file yet.
// Apart from the state, so that starting afresh does not touch its pages.
char buffer[1 << 20];

FILE *watched = nullptr;  // the stdout stream the program writes through

void note_error(int e, bool by_program) {
    if (state.first_error != 0) return;
    state.first_error = e;
    state.program_saw_error = by_program;
}

bool write_all(int fd, const char *p, size_t n, bool by_program) {
    iovec part{const_cast<char *>(p), n};
    if (output_write(fd, &part, 1) == n) return true;
    note_error(errno, by_program);
    return false;
}

bool at_all(bool out, off_t at, char *p, size_t n, bool by_program) {
    while (n > 0) {
        ssize_t w = out ? pwrite(state.held_fd, p, n, at) : pread(state.held_fd, p, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            note_error(w < 0 ? errno : EIO, by_program);
            return false;
        }
        p += w, n -= size_t(w), at += w;
    }
    return true;
}

// The file's length now, past `state.filed` when something wrote to fd 1.
off_t file_end() { return lseek(state.held_fd, 0, SEEK_CUR); }

// The waiting stream bytes into the file in their place: before what was
// written to fd 1 directly since the host last left the file (moved up to
// make room, from its end).
bool settle(bool by_program) {
    off_t end = file_end();
    if (end < 0) {
        note_error(errno, by_program);
        return false;
    }
    if (state.buffer_len == 0) {
        state.filed = end;
        return true;
    }
    char chunk[4096];
    for (off_t left = end - state.filed; left > 0;) {
        size_t n = left < off_t(sizeof chunk) ? size_t(left) : sizeof chunk;
        off_t at = state.filed + left - off_t(n);
        if (!at_all(false, at, chunk, n, by_program) ||
            !at_all(true, at + off_t(state.buffer_len), chunk, n, by_program))
            return false;
        left -= off_t(n);
    }
    if (!at_all(true, state.filed, buffer, state.buffer_len, by_program)) return false;
    state.filed = end + off_t(state.buffer_len);
    state.buffer_len = 0;
    return lseek(state.held_fd, state.filed, SEEK_SET) == state.filed;
}

ssize_t stream_write(void *, const char *p, size_t n) {
    if (state.priming) return ssize_t(n);
    bool by_program = !state.host_flushing;
    if (state.holding == output_hold::buffer) {
        if (n > sizeof buffer - state.buffer_len) {
            note_error(ENOBUFS, by_program);
            errno = ENOBUFS;
            return -1;
        }
        std::memcpy(buffer + state.buffer_len, p, n);
        state.buffer_len += n;
        return ssize_t(n);
    }
    if (state.holding == output_hold::none) return write_all(1, p, n, by_program) ? ssize_t(n) : -1;
    bool ok = (file_end() == state.filed && n <= sizeof buffer - state.buffer_len) || settle(by_program);
    if (ok && n > sizeof buffer) {
        ok = write_all(state.held_fd, p, n, by_program);
        if (ok) state.filed += off_t(n);
    } else if (ok) {
        std::memcpy(buffer + state.buffer_len, p, n);
        state.buffer_len += n;
    }
    if (!ok) errno = state.first_error ? state.first_error : EIO;
    return ok ? ssize_t(n) : -1;
}

// The stdout stream becomes one whose writes the host sees; it buffers as
// the C library's own would.
bool watch_stdout(bool line_buffered) {
    bool fresh = !watched;
    if (fresh) {
        cookie_io_functions_t io{};
        io.write = stream_write;
        watched = fopencookie(nullptr, "w", io);
        if (!watched) return false;
        // What the old stream still held goes out before the new one takes
        // over; a failure there is the host's.
        if (std::fflush(stdout) != 0) note_error(errno, false);
        stdout = watched;
    }
    setvbuf(watched, nullptr, line_buffered ? _IOLBF : _IOFBF, BUFSIZ);
    if (fresh) {
        // A stream's first output, before its buffer is in use, goes out a
        // line per write; one byte through it, dropped, puts the buffer in
        // use, so that a block of lines written at once goes out at once.
        // Neither can fail: stream_write takes the byte and drops it.
        state.priming = true;
        (void)std::fputc(0, watched);
        (void)std::fflush(watched);
        state.priming = false;
    }
    return true;
}

int open_held(output_hold way, const char *dir) {
    switch (way) {
    case output_hold::memory_file: return memfd_create("qox1-stdout", MFD_CLOEXEC);
    case output_hold::unnamed_file: return open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    case output_hold::named_file: {
        char path[4096];
        if (std::snprintf(path, sizeof path, "%s/qox1-stdout-XXXXXX", dir) >= int(sizeof path)) return -1;
        int fd = mkostemp(path, O_CLOEXEC);
        // A file that stays in the folder would keep what the program
        // writes there for anyone to find: one that cannot be removed is
        // not used.
        if (fd >= 0 && unlink(path) != 0) {
            (void)close(fd);  // nothing was written to it
            return -1;
        }
        return fd;
    }
    default: return -1;
    }
}

// A file of its own for fd 1, the old one kept to write out to.
bool hold_in_file(output_hold first, const char *dir) {
    state.real_stdout = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (state.real_stdout < 0) return false;
    const char *dirs[] = {dir && *dir ? dir : "/tmp", "/tmp"};
    for (output_hold way : {output_hold::memory_file, output_hold::unnamed_file, output_hold::named_file}) {
        if (way < first) continue;
        for (const char *d : dirs) {
            int fd = open_held(way, d);
            if (fd >= 0 && dup2(fd, 1) == 1) {
                state.held_fd = fd;
                state.holding = way;
                return true;
            }
            if (fd >= 0) (void)close(fd);  // nothing was written to it
            if (way == output_hold::memory_file) break;
        }
    }
    (void)close(state.real_stdout);  // a copy of fd 1, which stays open
    state.real_stdout = -1;
    return false;
}

// Two descriptors on the same terminal: both the process's controlling
// terminal (/dev/tty is a device of its own), or the same device.
bool same_terminal(int a, int b) {
    if (tcgetpgrp(a) != -1 && tcgetpgrp(b) != -1) return true;
    struct stat x, y;
    return fstat(a, &x) == 0 && fstat(b, &y) == 0 && S_ISCHR(x.st_mode) && S_ISCHR(y.st_mode) && x.st_rdev == y.st_rdev;
}

// The hold is over: of its state only what went wrong in it stays, for
// output_error.
void end_hold() {
    output_state after{};
    after.first_error = state.first_error;
    after.program_saw_error = state.program_saw_error;
    state = after;
}

}  // namespace

size_t output_write(int fd, iovec *parts, int count, const output_calls &calls) {
    size_t done = 0;
    while (count > 0) {
        if (parts->iov_len == 0) {
            ++parts, --count;
            continue;
        }
        ssize_t w = calls.writev(fd, parts, count);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            // Whatever poll then says (an error, a hang-up), the next write
            // says it too.
            if (calls.poll(&p, 1, -1) < 0 && errno != EINTR) return done;
            continue;
        }
        if (w <= 0) {
            if (w == 0) errno = EIO;  // taking nothing, it would take nothing for ever
            return done;
        }
        done += size_t(w);
        size_t left = size_t(w);
        while (count > 0 && left >= parts->iov_len)
            left -= parts->iov_len, ++parts, --count;
        if (count > 0) parts->iov_base = static_cast<char *>(parts->iov_base) + left, parts->iov_len -= left;
    }
    return done;
}

output_hold output_start(bool hold, const char *dir, int tty, output_hold first) {
    state = output_state{};
    state.to_the_tty = hold && tty >= 0 && same_terminal(1, tty);
    if (!hold) {
        watch_stdout(isatty(1));
        return state.holding;
    }
    if (first != output_hold::buffer && hold_in_file(first, dir)) {
        watch_stdout(true);
        return state.holding;
    }
    if (watch_stdout(true)) state.holding = output_hold::buffer;
    return state.holding;
}

void output_flush() {
    state.host_flushing = true;
    // A failed write in it was noted by stream_write, with its cause.
    (void)std::fflush(stdout);
    state.host_flushing = false;
}

size_t output_peek(char *buf, size_t size) {
    if (state.holding == output_hold::none || !state.to_the_tty) return 0;
    // All of it is still in memory when nothing has reached the file.
    if (state.holding == output_hold::buffer || (state.filed == 0 && file_end() == 0)) {
        size_t n = state.buffer_len < size ? state.buffer_len : size;
        std::memcpy(buf, buffer, n);
        state.peeked_memory = true;
        return n;
    }
    if (!settle(false)) return 0;
    ssize_t n;
    while ((n = pread(state.held_fd, buf, size, 0)) < 0 && errno == EINTR) {
    }
    state.peeked = n > 0 ? size_t(n) : 0;
    state.peeked_all = n >= 0 && state.peeked < size;
    return state.peeked;
}

void output_release(size_t written) {
    output_hold was = state.holding;
    state.holding = output_hold::none;
    if (was == output_hold::none) return;
    // The peek found out already (nothing can have written since).
    bool in_memory = was == output_hold::buffer || state.peeked_memory || (state.filed == 0 && file_end() == 0);
    if (in_memory && written < state.buffer_len)
        write_all(was == output_hold::buffer ? 1 : state.real_stdout, buffer + written, state.buffer_len - written,
                  false);
    if (was == output_hold::buffer) {
        end_hold();
        return;
    }
    char chunk[4096];
    off_t at = off_t(written);
    // Nothing to read when all of it was in memory, or when the peek took
    // everything and all of it went out.
    bool done = in_memory || (state.peeked_all && written == state.peeked);
    if (!done) settle(false);
    while (!done) {
        ssize_t n = pread(state.held_fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) note_error(errno, false);
        if (n <= 0 || !write_all(state.real_stdout, chunk, size_t(n), false)) break;
        at += n;
        // A file reads short only at its end.
        if (size_t(n) < sizeof chunk) break;
    }
    // Without fd 1 back, what the program writes from here on is lost.
    if (dup2(state.real_stdout, 1) != 1) note_error(errno, false);
    // Neither loses anything: a copy of the descriptor now at 1, and the
    // file that held the output, read out above.
    (void)close(state.real_stdout);
    (void)close(state.held_fd);
    end_hold();
}

int output_error() { return state.first_error; }
bool output_error_seen_by_program() { return state.program_saw_error; }

}  // namespace qox1::detail
