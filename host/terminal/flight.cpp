// SPDX-License-Identifier: MIT
// The flight recorder: a recording kept in an anonymous memory file, copied
// to DIR when the program fails. What a crash writes is made up beforehand
// (the file's name, the lines' words) and written with write(2) alone.
#include "host/terminal/flight.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cxxabi.h>
#include <unwind.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <qox1/pc.h>

#include "host/terminal/session_writer.h"

namespace qox1::detail {

namespace {

bool on = false;
bool spilled = false;  // the recording is in its file already
int memory = -1;       // the memory file, until spilled
char file[4096];       // DIR/PROGRAM-PID.rec
char told[4200];       // the line on standard error once the file is written
size_t told_len = 0;
int end_status = 0;
int end_fd = -1;
volatile sig_atomic_t terminating = 0;
std::terminate_handler previous_terminate = nullptr;
char copy_buf[1 << 16];

// The whole of `from` (from its start) onto `to`, with system calls alone.
bool copy_all(int from, int to) {
    if (lseek(from, 0, SEEK_SET) != 0) return false;
    for (;;) {
        ssize_t n = read(from, copy_buf, sizeof copy_buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, copy_buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

void say(const char *text, size_t n) {
    ssize_t w = write(2, text, n);
    (void)w;
}

// The recording to its file: the copy of memory, or the file it went on in.
// The file's descriptor, left open (`fd` itself once spilled), or -1.
int save(int fd) {
    if (spilled) return fsync(fd) == 0 || errno == EINVAL ? fd : -1;
    int out = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (out >= 0 && copy_all(fd, out)) return out;
    if (out >= 0) close(out);
    return -1;
}

// Closes what save() opened: true when all of it is written.
bool close_saved(int fd, int out) { return out >= 0 && (out == fd || close(out) == 0); }

void put_text(char *buf, size_t &n, size_t cap, const char *s) {
    while (*s && n < cap)
        buf[n++] = *s++;
}

const char *crash_name(int sig) { return terminating ? "terminate" : fatal_signal_name(sig); }

// std::terminate ends in abort(): its SIGABRT is recorded as "terminate".
[[noreturn]] void on_terminate() {
    record_terminating();
    if (previous_terminate) previous_terminate();
    std::abort();
}

// ---- the code point of a crash ------------------------------------------------

// The stack's frames, innermost first: the address of each one's
// instruction (a caller's is the one before its return address, within the
// call) and the start of its routine. `exact` marks the frame a signal
// interrupted.
struct frames {
    static constexpr int most = 64;
    uintptr_t pc[most], start[most];
    bool exact[most];
    int n = 0;
};

_Unwind_Reason_Code take_frame(_Unwind_Context *c, void *arg) {
    frames &f = *static_cast<frames *>(arg);
    int before = 0;
    uintptr_t pc = _Unwind_GetIPInfo(c, &before);
    if (pc == 0 || f.n == frames::most) return _URC_END_OF_STACK;
    f.exact[f.n] = before != 0;
    f.pc[f.n] = before ? pc : pc - 1;
    f.start[f.n] = _Unwind_GetRegionStart(c);
    ++f.n;
    return _URC_NO_REASON;
}

uintptr_t address_of(void (*routine)()) { return reinterpret_cast<uintptr_t>(routine); }

// "OBJECT+0xOFFSET" of `pc` into out; 0 when no loaded object holds it. The
// offset is the address less what the loader added to the object's own
// addresses (its link map's l_addr): from where a position-independent
// object was loaded, the address itself in an executable built without
// PIE; either way the address the object's debugging information gives.
size_t describe(uintptr_t pc, char *out, size_t cap) {
    Dl_info info;
    link_map *map = nullptr;
    if (pc == 0 ||
        dladdr1(reinterpret_cast<void *>(pc), &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) == 0 ||
        !info.dli_fbase || !map)
        return 0;
    const char *name = info.dli_fname && *info.dli_fname ? info.dli_fname : program_invocation_short_name;
    if (const char *slash = std::strrchr(name, '/')) name = slash + 1;
    size_t n = 0;
    for (; *name && n + 1 < cap; ++name)
        out[n++] = uint8_t(*name) <= ' ' || *name == '+' ? '?' : *name;
    if (n == 0) return 0;
    put_text(out, n, cap, "+0x");
    char hex[20];
    size_t k = 0;
    for (uintptr_t v = pc - uintptr_t(map->l_addr); k == 0 || v != 0; v >>= 4)
        hex[k++] = "0123456789abcdef"[v & 15];
    while (k > 0 && n < cap)
        out[n++] = hex[--k];
    return n < cap ? n : 0;
}

// From the interrupted instruction outwards, the first frame that is not
// the C library's.
uintptr_t signal_point() {
    frames f;
    _Unwind_Backtrace(take_frame, &f);
    int i = 0;
    while (i < f.n && !f.exact[i])
        ++i;
    Dl_info libc;
    void *libc_base = dladdr(reinterpret_cast<void *>(address_of(&std::abort)), &libc) ? libc.dli_fbase : nullptr;
    for (; i < f.n; ++i) {
        Dl_info at;
        if (!libc_base || dladdr(reinterpret_cast<void *>(f.pc[i]), &at) == 0 || at.dli_fbase != libc_base)
            return f.pc[i];
    }
    return 0;
}

// std::terminate's caller, or the throw's: the frame past the outermost one
// of the routines that lead to the terminate handler.
uintptr_t terminate_point() {
    frames f;
    _Unwind_Backtrace(take_frame, &f);
    const uintptr_t entries[] = {
        address_of(&std::terminate),
        address_of(reinterpret_cast<void (*)()>(&__cxxabiv1::__cxa_throw)),
        address_of(&__cxxabiv1::__cxa_rethrow),
    };
    int last = -1;
    for (int i = 0; i < f.n; ++i)
        for (uintptr_t e : entries)
            if (f.start[i] == e) last = i;
    return last >= 0 && last + 1 < f.n ? f.pc[last + 1] : 0;
}

char terminate_at[512];  // the code point noted by record_terminating
size_t terminate_at_len = 0;

}  // namespace

int flight_open(const char *program) {
    const char *dir = std::getenv("QOX1_FLIGHT");
    if (!dir || !*dir) return -1;
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || access(dir, W_OK | X_OK) != 0) {
        std::fprintf(stderr, "%s: QOX1_FLIGHT %s: not a folder to write in: no flight recording\n", program, dir);
        return -1;
    }
    int n = std::snprintf(file, sizeof file, "%s/%s-%ld.rec", dir, program, long(getpid()));
    if (n < 0 || size_t(n) >= sizeof file) return -1;
    memory = memfd_create("qox1-flight", MFD_CLOEXEC);
    if (memory < 0) return -1;
    n = std::snprintf(told, sizeof told, "%s: flight recording written to %s\n", program, file);
    told_len = n > 0 ? std::min(size_t(n), sizeof told - 1) : 0;
    on = true;
    previous_terminate = std::set_terminate(on_terminate);
    return memory;
}

bool flight_on() { return on; }

int flight_check(int fd) {
    if (!on || spilled || fd != memory) return fd;
    off_t size = lseek(fd, 0, SEEK_END);
    if (size < 0 || size_t(size) <= flight_memory) return fd;
    int out = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (out < 0) return fd;  // memory it stays in
    if (!copy_all(fd, out)) {
        close(out);
        unlink(file);
        return fd;
    }
    close(memory);
    memory = -1;
    spilled = true;
    return out;
}

void flight_end(int fd, int status) {
    end_fd = fd;
    end_status = status;
}

void flight_finish() {
    if (!on || end_fd < 0) return;
    int fd = end_fd;
    end_fd = -1;
    if (end_status == 0) {
        // A clean end: nothing is kept.
        if (spilled) unlink(file);
        close(fd);
        return;
    }
    bool ok = close_saved(fd, save(fd));
    close(fd);
    if (ok)
        say(told, told_len);
    else
        std::fprintf(stderr, "%s: flight recording %s not written: %s\n", program_invocation_short_name, file,
                     std::strerror(errno));
}

namespace {

bool write_all(int fd, const char *text, size_t n) {
    for (size_t done = 0; done < n;) {
        ssize_t w = write(fd, text + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

// Before the stack is unwound for the code point, which may fault again on
// a smashed stack and end the process there: the lines still in memory and
// the crash line up to its signal, with its line end where `fd` can seek
// (the code point goes over it once found). The offset of that line end,
// -1 where `fd` cannot seek (the line is left open), -2 when it could not
// be written.
off_t crash_begin(int fd, const char *pending, size_t used, const char *name) {
    write_all(fd, pending, used);
    char line[80];
    size_t n = 0;
    put_text(line, n, sizeof line, "crash ");
    put_number(line, n, sizeof line, record_points);
    put_text(line, n, sizeof line, " ");
    put_number(line, n, sizeof line, pc::pc_tick_count());
    put_text(line, n, sizeof line, " ");
    put_text(line, n, sizeof line, name);
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 0) line[n++] = '\n';
    if (!write_all(fd, line, n)) return -2;
    return at >= 0 ? at + off_t(n) - 1 : -1;
}

// The code point and the line end, over the line end at `end` or, for a
// line left open (-1), after it.
bool crash_finish(int fd, off_t end) {
    char line[520];
    size_t n = 0;
    if (size_t k = crash_code_point(line + 1, sizeof line - 2); k > 0) line[0] = ' ', n = k + 1;
    line[n++] = '\n';
    if (end < 0) return write_all(fd, line, n);
    return n == 1 || pwrite(fd, line, n, end) == ssize_t(n);
}

}  // namespace

bool crash_write(int fd, const char *pending, size_t used, int sig) {
    const char *name = crash_name(sig);
    if (fd < 0 || !name) return false;
    off_t end = crash_begin(fd, pending, used, name);
    return end != -2 && crash_finish(fd, end);
}

// The recording is saved, and said to be, before the code point is sought;
// the code point then goes into the saved file.
void flight_crash(int fd, const char *pending, size_t used, int sig) {
    if (!on) return;
    on = false;  // once
    const char *name = crash_name(sig);
    off_t end = name ? crash_begin(fd, pending, used, name) : -2;
    int out = end != -2 ? save(fd) : -1;
    if (out < 0) return;
    say(told, told_len);
    crash_finish(out, end);
    close_saved(fd, out);
}

void record_terminating() {
    if (terminating) return;
    terminate_at_len = describe(terminate_point(), terminate_at, sizeof terminate_at);
    terminating = 1;
}

size_t crash_code_point(char *out, size_t cap) {
    if (terminating) {
        if (terminate_at_len > cap) return 0;
        std::memcpy(out, terminate_at, terminate_at_len);
        return terminate_at_len;
    }
    return describe(signal_point(), out, cap);
}

void put_number(char *buf, size_t &n, size_t cap, unsigned long long v) {
    char d[24];
    size_t k = 0;
    do
        d[k++] = char('0' + v % 10);
    while ((v /= 10) != 0);
    while (k > 0 && n < cap)
        buf[n++] = d[--k];
}

const char *fatal_signal_name(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    }
    return nullptr;
}

}  // namespace qox1::detail
