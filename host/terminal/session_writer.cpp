// SPDX-License-Identifier: MIT
// The terminal host's session recorder.
#include "host/terminal/session_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <qox1/golden.h>

#include "host/recording.h"

namespace qox1::detail {

using namespace qox1::pc;

uint64_t record_points = 0;

namespace {

int fd = -1;
char path[4096];
int failed = 0;  // errno of the write that stopped the recording

// Lines wait here until the program waits; a full buffer is written at once.
char pending[1 << 16];
size_t used = 0;

void write_out() {
    for (size_t done = 0; done < used;) {
        ssize_t n = write(fd, pending + done, used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed = n < 0 ? errno : EIO;
            close(fd);
            fd = -1;
            break;
        }
        done += size_t(n);
    }
    used = 0;
}

void line(const char *format, ...) {
    if (fd < 0) return;
    if (used + 256 > sizeof pending) write_out();
    if (fd < 0) return;
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(pending + used, sizeof pending - used, format, ap);
    va_end(ap);
    if (n > 0) used += size_t(n);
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

// At exit, after the terminal is back: the way the program ended and the
// screen it left, in the form of a screen file.
void record_end(int status, void *) {
    if (fd >= 0) {
        event("exit", "%d", status);
        write_out();
        std::string screen = "screen\n" + screen_format(script_capture());
        for (size_t at = 0; fd >= 0 && at < screen.size(); at += sizeof pending / 2) {
            std::memcpy(pending, screen.data() + at, used = std::min(screen.size() - at, sizeof pending / 2));
            write_out();
        }
        if (fd >= 0 && fsync(fd) != 0 && errno != EINVAL) failed = errno;
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (failed)
        std::fprintf(stderr, "%s: recording to %s stopped: %s\n", program_invocation_short_name, path,
                     std::strerror(failed));
}

}  // namespace

void record_start(const char *program, int mode, const pc_datetime &start) {
    const char *name = std::getenv("QOX1_RECORD");
    if (!name || !*name) return;
    std::snprintf(path, sizeof path, "%s", name);
    fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        failed = errno;
    } else {
        char when[64];
        datetime_text(when, sizeof when, start);
        line("%s %d\nprogram %s\nadapter %d\nstart %s\n", recording_magic, recording_version, program, mode, when);
    }
    on_exit(record_end, nullptr);
}

void record_ticks(unsigned n) {
    if (n) event("tick", "%u", n);
}

void record_key(uint8_t scan, uint8_t ch, bool release) {
    event("key", "%s %02x %02x", release ? "up" : "down", scan, ch);
}

void record_break(int status) { event("break", "%d", status); }

void record_now(const pc_datetime &t) {
    char when[64];
    datetime_text(when, sizeof when, t);
    event("now", "%s", when);
}

void record_seen() {
    if (fd >= 0) event("seen", "%08x", unsigned(machine_screen_digest()));
}

void record_flush() {
    if (fd >= 0 && used > 0) write_out();
}

}  // namespace qox1::detail
