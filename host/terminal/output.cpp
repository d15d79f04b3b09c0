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

namespace {

output_hold holding = output_hold::none;
int held_fd = -1;      // the file fd 1 points at while held
int real_stdout = -1;  // where fd 1 pointed before
int first_error = 0;
bool program_saw_error = false;
bool host_flushing = false;  // the stream's writes are the host's, not the program's
bool priming = false;        // the stream's one write is to be dropped
size_t peeked = 0;           // what output_peek took ...
bool peeked_all = false;     // ... and whether that was everything

// The last way, for when no descriptor can be had.
char buffer[1 << 20];
size_t buffer_len = 0;

FILE *watched = nullptr;  // the stdout stream the program writes through

void note_error(int e, bool by_program) {
    if (first_error != 0) return;
    first_error = e;
    program_saw_error = by_program;
}

bool write_all(int fd, const char *p, size_t n, bool by_program) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            note_error(w < 0 ? errno : EIO, by_program);
            return false;
        }
        p += w, n -= size_t(w);
    }
    return true;
}

ssize_t stream_write(void *, const char *p, size_t n) {
    if (priming) return ssize_t(n);
    if (holding == output_hold::buffer) {
        if (n > sizeof buffer - buffer_len) {
            note_error(ENOBUFS, !host_flushing);
            errno = ENOBUFS;
            return -1;
        }
        std::memcpy(buffer + buffer_len, p, n);
        buffer_len += n;
        return ssize_t(n);
    }
    return write_all(1, p, n, !host_flushing) ? ssize_t(n) : -1;
}

// The stdout stream becomes one whose writes the host sees; it buffers as
// the C library's own would.
bool watch_stdout(bool line_buffered) {
    if (!watched) {
        cookie_io_functions_t io{};
        io.write = stream_write;
        watched = fopencookie(nullptr, "w", io);
        if (!watched) return false;
        std::fflush(stdout);
        stdout = watched;
        setvbuf(watched, nullptr, line_buffered ? _IOLBF : _IOFBF, BUFSIZ);
        // A stream's first output, before its buffer is in use, goes out a
        // line per write; one byte through it, dropped, puts the buffer in
        // use, so that a block of lines written at once goes out at once.
        priming = true;
        std::fputc(0, watched);
        std::fflush(watched);
        priming = false;
        return true;
    }
    setvbuf(watched, nullptr, line_buffered ? _IOLBF : _IOFBF, BUFSIZ);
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
        if (fd >= 0) unlink(path);
        return fd;
    }
    default: return -1;
    }
}

// A file of its own for fd 1, the old one kept to write out to.
bool hold_in_file(output_hold first, const char *dir) {
    real_stdout = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (real_stdout < 0) return false;
    const char *dirs[] = {dir && *dir ? dir : "/tmp", "/tmp"};
    for (output_hold way : {output_hold::memory_file, output_hold::unnamed_file, output_hold::named_file}) {
        if (way < first) continue;
        for (const char *d : dirs) {
            int fd = open_held(way, d);
            if (fd >= 0 && dup2(fd, 1) == 1) {
                held_fd = fd;
                holding = way;
                return true;
            }
            if (fd >= 0) close(fd);
            if (way == output_hold::memory_file) break;
        }
    }
    close(real_stdout);
    real_stdout = -1;
    return false;
}

// Two descriptors on the same terminal: both the process's controlling
// terminal (/dev/tty is a device of its own), or the same device.
bool same_terminal(int a, int b) {
    if (tcgetpgrp(a) != -1 && tcgetpgrp(b) != -1) return true;
    struct stat x, y;
    return fstat(a, &x) == 0 && fstat(b, &y) == 0 && S_ISCHR(x.st_mode) && S_ISCHR(y.st_mode) &&
           x.st_rdev == y.st_rdev;
}

}  // namespace

output_hold output_start(bool hold, const char *dir, output_hold first) {
    first_error = 0;
    program_saw_error = false;
    buffer_len = 0;
    holding = output_hold::none;
    if (!hold) {
        watch_stdout(isatty(1));
        return holding;
    }
    if (first != output_hold::buffer && hold_in_file(first, dir)) {
        watch_stdout(true);
        return holding;
    }
    if (watch_stdout(true)) holding = output_hold::buffer;
    return holding;
}

void output_flush() {
    host_flushing = true;
    std::fflush(stdout);
    host_flushing = false;
}

size_t output_peek(int tty, char *buf, size_t size) {
    int to = holding == output_hold::buffer ? 1 : real_stdout;
    if (holding == output_hold::none || !same_terminal(to, tty)) return 0;
    if (holding == output_hold::buffer) {
        size_t n = buffer_len < size ? buffer_len : size;
        std::memcpy(buf, buffer, n);
        return n;
    }
    ssize_t n;
    while ((n = pread(held_fd, buf, size, 0)) < 0 && errno == EINTR) {
    }
    peeked = n > 0 ? size_t(n) : 0;
    peeked_all = n >= 0 && peeked < size;
    return peeked;
}

void output_release(size_t written) {
    output_hold was = holding;
    holding = output_hold::none;
    if (was == output_hold::buffer) {
        if (written < buffer_len) write_all(1, buffer + written, buffer_len - written, false);
        buffer_len = 0;
        return;
    }
    if (was == output_hold::none) return;
    char chunk[4096];
    off_t at = off_t(written);
    // Nothing to read when the peek took everything and all of it went out.
    bool done = peeked_all && written == peeked;
    peeked = 0, peeked_all = false;
    while (!done) {
        ssize_t n = pread(held_fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) note_error(errno, false);
        if (n <= 0 || !write_all(real_stdout, chunk, size_t(n), false)) break;
        at += n;
        // A file reads short only at its end.
        if (size_t(n) < sizeof chunk) break;
    }
    dup2(real_stdout, 1);
    close(real_stdout);
    close(held_fd);
    real_stdout = held_fd = -1;
}

int output_error() { return first_error; }
bool output_error_seen_by_program() { return program_saw_error; }
