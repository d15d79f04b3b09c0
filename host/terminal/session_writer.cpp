// SPDX-License-Identifier: MIT
// The terminal host's session recorder. A recording is a side channel:
// whatever becomes of its file (a full disk, a pipe whose reader leaves or
// stops reading, a FIFO nobody opened), the program goes on. The file is
// opened without waiting, written without blocking while the program runs,
// and at the end waited for a few seconds at most; SIGPIPE is held off
// while writing, so a reader that left is a write error like any other.
#include "host/terminal/session_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <qox1/golden.h>

#include "host/session_format.h"
#include "host/terminal/flight.h"
#include "host/terminal/working_files.h"

namespace qox1::detail {

using namespace qox1::pc;

uint64_t record_points = 0;

namespace {

int fd = -1;
char path[4096];
char stopped[128];  // why the recording stopped; empty while it runs
bool ended = false;

// Lines wait here until the program waits.
char pending[1 << 16];
size_t used = 0;

recorded_screen shown;  // the screen as the recording last showed it

// How long the end of the recording waits for a reader that takes nothing.
constexpr int end_wait_ms = 5000;

void stop(const char *why) {
    std::snprintf(stopped, sizeof stopped, "%s", why);
    close(fd);  // given up: what close says no longer matters
    fd = -1;
    used = 0;
}

int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// A write the reader of a pipe could not take: wait for it while the
// deadline allows (never, at a wait of the program's).
bool wait_for_room(int64_t deadline) {
    int left = int(deadline - now_ms());
    if (left <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, left) >= 0 || errno == EINTR;
}

// Writes what is pending, keeping what a pipe could not take yet.
void write_out(int wait_ms) {
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Fails only for a request that is no request: not looked at here, nor
    // where the mask is put back.
    sigprocmask(SIG_BLOCK, &pipe, &before);
    int64_t deadline = now_ms() + wait_ms;
    size_t done = 0;
    while (fd >= 0 && done < used) {
        ssize_t n = write(fd, pending + done, used - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EAGAIN) {
            if (wait_ms == 0) break;
            if (!wait_for_room(deadline)) stop("nothing read it for 5 seconds");
        } else if (n < 0 && errno != EINTR) {
            stop(std::strerror(errno));
        } else if (n == 0) {
            stop("the file takes nothing more");
        }
    }
    // A reader that left: the SIGPIPE of that write is the recording's, and
    // goes (one the program held off itself is left to it).
    sigset_t waiting;
    timespec zero{0, 0};
    if (!sigismember(&before, SIGPIPE) && sigpending(&waiting) == 0 && sigismember(&waiting, SIGPIPE))
        sigtimedwait(&pipe, nullptr, &zero);
    if (fd >= 0) {
        used -= done;
        std::memmove(pending, pending + done, used);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void put(const char *text, size_t n) {
    if (fd < 0) return;
    if (used + n > sizeof pending) write_out(0);
    if (fd >= 0 && used + n > sizeof pending) stop("its reader fell 64 KiB behind");
    if (fd < 0) return;
    std::memcpy(pending + used, text, n);
    used += n;
}

void line(const char *format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (n > 0) put(text, std::min(size_t(n), sizeof text - 1));
}

// Point and tick, the first two fields of every event.
void event(const char *kind, const char *rest_format, ...) {
    if (fd < 0) return;
    char rest[160];
    va_list ap;
    va_start(ap, rest_format);
    std::vsnprintf(rest, sizeof rest, rest_format, ap);
    va_end(ap);
    line("%s %llu %lu %s\n", kind, (unsigned long long)record_points, (unsigned long)pc_tick_count(), rest);
}

void datetime_text(char *out, size_t n, const pc_datetime &t) {
    std::snprintf(out, n, "%04d-%02d-%02d %02d:%02d:%02d.%02d %d", t.year, t.month, t.day, t.hour, t.minute, t.second,
                  t.hundredths, t.weekday);
}

void end_at_exit(int status, void *) { record_end(status); }

// After the terminal is back.
void report_at_exit(int, void *) {
    flight_finish();
    if (*stopped)
        std::fprintf(stderr, "%s: recording to %s stopped: %s\n", program_invocation_short_name, path, stopped);
}

}  // namespace

void record_start(const char *program, int mode, const pc_datetime &start) {
    const char *name = std::getenv("QOX1_RECORD");
    if (!name || !*name) {
        // No recording asked for: the flight recorder's, in memory, if that is.
        if ((fd = flight_open(program)) < 0) return;
        on_exit(report_at_exit, nullptr);
    } else {
        std::snprintf(path, sizeof path, "%s", name);
        on_exit(report_at_exit, nullptr);
        // Without waiting: a FIFO that nobody reads is ENXIO here.
        fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        int error = errno;
        struct stat st;
        bool fifo = error == ENXIO && stat(name, &st) == 0 && S_ISFIFO(st.st_mode);
        std::snprintf(stopped, sizeof stopped, "%s",
                      fifo ? "no process has the FIFO open for reading" : std::strerror(error));
        return;
    }
    char when[64], name_line[256];
    datetime_text(when, sizeof when, start);
    // The name on one line, whatever argv[0] held.
    std::snprintf(name_line, sizeof name_line, "%s", program);
    for (char *c = name_line; *c; ++c)
        if (uint8_t(*c) < ' ') *c = '?';
    line("%s %d\nprogram %s\nadapter %d\nstart %s\n", recording_magic, recording_version, name_line, mode, when);
    // The files the program will find, before it runs: what does not fit
    // in memory is written here, a pipe's reader waited for as at the end,
    // and a hang-up or a second signal to end meanwhile waits until it is
    // out.
    struct stat self {};
    fstat(fd, &self);
    std::string files = working_files_lines(self.st_dev, self.st_ino);
    sigset_t ends, before;
    sigemptyset(&ends);
    for (int sig : {SIGHUP, SIGINT, SIGTERM})
        sigaddset(&ends, sig);
    sigprocmask(SIG_BLOCK, &ends, &before);
    for (size_t at = 0; fd >= 0 && at < files.size();) {
        size_t n = std::min(files.size() - at, sizeof pending - used);
        std::memcpy(pending + used, files.data() + at, n);
        used += n, at += n;
        if (used == sizeof pending) write_out(end_wait_ms);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void record_end_at_exit() { on_exit(end_at_exit, nullptr); }

void record_ticks(unsigned n) {
    if (n) event("tick", "%u", n);
}

void record_key(uint8_t scan, uint8_t ch, bool release) {
    event("key", "%s %02x %02x", release ? "up" : "down", scan, ch);
}

void record_mouse(int row, int col, uint8_t buttons, int wheel) {
    event("mouse", "%d %d %02x %d", row, col, buttons, wheel);
}

void record_mouse_buttons(int buttons) { line("buttons %d\n", buttons); }

void record_break(int status) { event("break", "%d", status); }

void record_now(const pc_datetime &t) {
    char when[64];
    datetime_text(when, sizeof when, t);
    event("now", "%s", when);
}

void record_seen() {
    if (fd < 0) return;
    event("seen", "%08x", unsigned(machine_screen_digest()));
    std::string changes = screen_changes(shown);
    put(changes.data(), changes.size());
}

void record_flush() {
    if (fd >= 0 && used > 0) write_out(0);
    fd = flight_check(fd);
}

void record_crash(int sig) {
    if (ended || fd < 0) return;
    if (flight_on())
        flight_crash(fd, pending, used, sig);
    else if (crash_write(fd, pending, used, sig))
        ended = true;
}

void record_end(int status) {
    if (ended || fd < 0) return;
    ended = true;
    event("exit", "%d", status);
    std::string screen = "screen\n" + screen_format(script_capture());
    // In one write where it fits, and a hang-up or a second signal to end
    // waits until it is out: the recording is whole or it is cut at an
    // event, never between its exit line and its screen.
    sigset_t ends, before;
    sigemptyset(&ends);
    for (int sig : {SIGHUP, SIGINT, SIGTERM})
        sigaddset(&ends, sig);
    sigprocmask(SIG_BLOCK, &ends, &before);
    for (size_t at = 0; fd >= 0 && at < screen.size();) {
        size_t n = std::min(screen.size() - at, sizeof pending - used);
        std::memcpy(pending + used, screen.data() + at, n);
        used += n, at += n;
        write_out(end_wait_ms);
    }
    if (fd >= 0 && flight_on()) {
        // Kept until the terminal is back.
        flight_end(fd, status);
        fd = -1;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    if (fd >= 0 && fsync(fd) != 0 && errno != EINVAL) stop(std::strerror(errno));
    if (fd >= 0 && close(fd) != 0) std::snprintf(stopped, sizeof stopped, "%s", std::strerror(errno));
    fd = -1;
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace qox1::detail
