// SPDX-License-Identifier: MIT
// A program on the terminal host replaying its own recording: main runs as
// it always does, but the machine's hooks are the replay engine's instead
// of the terminal's. Nothing of the terminal is opened. The process ends
// with the verdict, at the first difference or when the program ends.
#include "host/terminal/replay_mode.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <qox1/golden.h>
#include <qox1/pc.h>
#include <qox1/screenshot.h>

#include "host/replay_engine.h"
#include "host/screen_file.h"
#include "host/terminal/flight.h"
#include "host/terminal/session_writer.h"
#include "host/terminal/shrink.h"

namespace qox1::detail {

using namespace qox1::pc;

namespace {

// Made on first use: this runs from the terminal host's start-up, before
// this file's own static objects would be made.
struct mode_state {
    std::string path;     // the recording, as an absolute path
    std::string scratch;  // the fresh folder made for the run, removed at the end
    std::string screens_dir, svg_dir;
    int name_digits = 4;
    std::string write_fault;  // the first screen that could not be written, and why
};

mode_state &ms() {
    static mode_state s;
    return s;
}
bool break_owed = false;  // a break went in since the last return from a wait
// QOX1_SHRINK_VERDICT: where a child of the shrinker says how its replay
// ended, in one line (KIND LINE DETAIL), for the shrinker to compare.
int verdict_fd = -1;

void tell_shrinker(const char *text, size_t n) {
    if (verdict_fd < 0) return;
    ssize_t w = write(verdict_fd, text, n);
    (void)w;
}

[[noreturn]] void leave(int status) {
    std::fflush(stderr);
    _exit(status);
}

[[noreturn]] void unusable(const std::string &why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    leave(2);
}

std::string absolute(const char *p) {
    if (p[0] == '/') return p;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return p;
    return std::string(cwd) + "/" + p;
}

// The first screen that could not be written is said at the end.
void write_file(const std::string &name, const std::string &text) {
    std::string why = write_regular_file(name, text);
    if (!why.empty() && ms().write_fault.empty()) ms().write_fault = name + ": " + why;
}

void write_screen(int keys, const screen_image &s, const char *kind) {
    char name[32];
    std::snprintf(name, sizeof name, "%0*d%s", ms().name_digits, keys, kind);
    if (!ms().screens_dir.empty()) write_file(ms().screens_dir + "/" + name + ".screen", screen_format(s));
    if (!ms().svg_dir.empty()) write_file(ms().svg_dir + "/" + name + ".svg", screen_svg(s));
}

void on_screen(int keys, void *) { write_screen(keys, script_capture(), ""); }

int remove_entry(const char *p, const struct stat *, int, struct FTW *) { return std::remove(p); }

void remove_scratch() {
    if (!ms().scratch.empty() && chdir("/") == 0) nftw(ms().scratch.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    ms().scratch.clear();
}

// The verdict, once: at the first difference, at a wait with nothing more
// to come, or at the program's end.
[[noreturn]] void finish(bool ended, int status) {
    replay_verdict v = replay_finish(ms().path.c_str(), ended, status);
    if (v.has_screens) write_screen(v.keys, v.expected, ".expected");
    remove_scratch();
    std::fprintf(stderr, "%s\n", v.message.c_str());
    std::string told = v.status == 0 ? "identical 0\n" : v.kind + " " + std::to_string(v.line) + " " + v.detail + "\n";
    tell_shrinker(told.data(), told.size());
    if (!ms().write_fault.empty()) {
        std::fprintf(stderr, "%s: screens could not be written: %s\n", program_invocation_short_name,
                     ms().write_fault.c_str());
        leave(2);
    }
    leave(v.status);
}

void halt() { finish(false, 0); }

void raise_break(int status) {
    pc_break(status);
    break_owed = true;
}

void host_idle() {
    replay_point(true);
    if (break_owed || pc_key_events_pending() > 0 || pc_mouse_events_pending() > 0 || pc_ticks_pending() > 0) {
        break_owed = false;
        return;
    }
    finish(false, 0);  // the program waits, and the recording gives nothing more
}

void host_poll() { replay_point(false); }
void host_bell() {}
void host_now(pc_datetime &t) {
    t = replay_loaded().start;
    replay_now(t);
}
[[noreturn]] void host_terminate(int status) { finish(true, status); }
void host_unknown_service(int, int) {}

void at_exit(int status, void *) { finish(true, status); }

// ---- recorded anew --------------------------------------------------------------

// QOX1_REPLAY_RECORD=OUT: the recording's inputs go in at the program's
// waits, in their order, whatever their points, and the run is recorded to
// OUT as the terminal host records one: a recording brought up to date
// with the program, or one with inputs left out made whole again.
std::vector<replay_input> group;

void anew_poll() { record_point(); }

void anew_idle() {
    record_point();
    if (break_owed || pc_key_events_pending() > 0 || pc_mouse_events_pending() > 0 || pc_ticks_pending() > 0) {
        break_owed = false;
        return;
    }
    if (!replay_next_inputs(group)) {
        std::fprintf(stderr, "%s: the program waits for a key after the recording's last input\n", ms().path.c_str());
        leave(1);
    }
    for (const replay_input &in : group)
        if ((in.kind == replay_input::key && !in.release) || in.kind == replay_input::mouse) {
            record_seen();
            break;
        }
    for (const replay_input &in : group) {
        switch (in.kind) {
        case replay_input::tick:
            for (unsigned i = 0; i < in.value; ++i)
                pc_timer_tick();
            record_ticks(in.value);
            break;
        case replay_input::key:
            pc_key_event(in.scan, in.ch, in.release);
            record_key(in.scan, in.ch, in.release);
            break;
        case replay_input::mouse:
            pc_mouse_event(in.row, in.col, in.buttons, in.wheel);
            record_mouse(in.row, in.col, in.buttons, in.wheel);
            break;
        case replay_input::brk:
            pc_break(int(in.value));
            record_break(int(in.value));
            break_owed = true;
            break;
        }
    }
    record_flush();
}

void anew_now(pc_datetime &t) {
    replay_next_now(t);
    record_now(t);
}

[[noreturn]] void anew_end(int status) {
    record_end(status);
    leave(0);
}
void anew_at_exit(int status, void *) { anew_end(status); }

// ---- a crash in the replay ----------------------------------------------------

// Said from the signal handler with write(2) alone: the text is made up
// before the program starts.
char crash_prefix[4200];  // "FILE: "
size_t crash_prefix_len = 0;
volatile sig_atomic_t via_terminate = 0;

struct text_buffer {
    char buf[4608];
    size_t n = 0;
    void add(const char *s, size_t len) {
        for (size_t i = 0; i < len && n < sizeof buf; ++i)
            buf[n++] = s[i];
    }
    void add(const char *s) { add(s, std::strlen(s)); }
    void add(uint64_t v) { put_number(buf, n, sizeof buf, v); }
};

bool anew = false;

// "SIGNAL at point N", and " in OBJECT+0xOFFSET" where the code point is known.
void add_crash(text_buffer &t, const char *name, uint64_t point, const char *at, size_t at_len) {
    t.add(name), t.add(" at point "), t.add(point);
    if (at_len > 0) t.add(" in "), t.add(at, at_len);
}

// The same crash: the same signal at the same point, and from the same code
// point where the recording names one (before version 5 it does not).
void on_crash(int sig) {
    if (anew) {
        record_crash(sig);
        _exit(0);
    }
    const replay_head &h = replay_loaded();
    const char *name = via_terminate ? "terminate" : fatal_signal_name(sig);
    if (!name) name = "a signal";
    uint64_t point = replay_points();
    char at[512];
    size_t at_len = crash_code_point(at, sizeof at);
    bool same =
        h.crash_signal != 0 && std::strcmp(name, h.crash_name.c_str()) == 0 && point == h.crash_point &&
        !replay_stopped() &&
        (h.crash_at.empty() || (h.crash_at.size() == at_len && std::memcmp(at, h.crash_at.data(), at_len) == 0));
    text_buffer t;
    if (same) {
        t.add("reproduced: "), add_crash(t, name, point, at, h.crash_at.empty() ? 0 : at_len), t.add("\n");
    } else {
        t.add(crash_prefix, crash_prefix_len);
        t.add("the replay crashed ("), add_crash(t, name, point, at, at_len), t.add(")");
        if (h.crash_signal)
            t.add("; the recorded program crashed ("),
                add_crash(t, h.crash_name.c_str(), h.crash_point, h.crash_at.data(), h.crash_at.size()), t.add(")\n");
        else
            t.add("; the recorded program did not\n");
    }
    ssize_t w = write(2, t.buf, t.n);
    (void)w;
    text_buffer told;
    told.add(same ? "reproduced 0 " : "crash 0 "), told.add(name);
    if (at_len > 0) told.add(" "), told.add(at, at_len);
    told.add("\n");
    tell_shrinker(told.buf, told.n);
    _exit(same ? 0 : 1);
}

void on_terminate() {
    via_terminate = 1;
    record_terminating();
    std::abort();
}

void catch_crashes() {
    struct sigaction sa {};
    sa.sa_handler = on_crash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_NODEFER | SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(sig, &sa, nullptr);
    std::set_terminate(on_terminate);
}

// The program's files go to a folder of its own: QOX1_REPLAY_DIR, or a fresh
// one made in $TMPDIR or else /tmp.
void enter_folder() {
    if (const char *dir = std::getenv("QOX1_REPLAY_DIR"); dir && *dir) {
        if (chdir(dir) != 0) unusable(std::string("QOX1_REPLAY_DIR ") + dir + ": " + std::strerror(errno));
        return;
    }
    const char *tmp = std::getenv("TMPDIR");
    for (std::string base : {std::string(tmp && *tmp ? tmp : "/tmp"), std::string("/tmp")}) {
        ms().scratch = base + "/qox1-replay-XXXXXX";
        if (mkdtemp(ms().scratch.data()) && chdir(ms().scratch.c_str()) == 0) return;
    }
    ms().scratch.clear();
    unusable(std::string(program_invocation_short_name) + ": no scratch directory: " + std::strerror(errno));
}

// A folder named for screens must be there to write in, before the replay
// runs.
void screen_folder(const char *variable, std::string &out) {
    const char *dir = std::getenv(variable);
    if (!dir || !*dir) return;
    out = absolute(dir);
    struct stat st;
    const char *fault = stat(out.c_str(), &st) != 0        ? std::strerror(errno)
                        : !S_ISDIR(st.st_mode)             ? "not a directory"
                        : access(out.c_str(), W_OK | X_OK) ? std::strerror(errno)
                                                           : nullptr;
    if (fault) unusable(std::string(variable) + " " + dir + ": " + fault);
}

// The machine, with the replay's hooks (or, recording anew into `anew_to`,
// those that record), and the mouse the recorded machine had.
void power_on(const replay_head &h, const char *anew_to) {
    pc_host hooks;
    hooks.idle = host_idle;
    hooks.bell = host_bell;
    hooks.now = host_now;
    hooks.terminate = host_terminate;
    hooks.poll = host_poll;
    hooks.unknown_service = host_unknown_service;
    if (anew) {
        setenv("QOX1_RECORD", anew_to, 1);
        unsetenv("QOX1_FLIGHT");
        record_start(program_invocation_short_name, h.mode, h.start);
        on_exit(anew_at_exit, nullptr);
        hooks.idle = anew_idle;
        hooks.poll = anew_poll;
        hooks.now = anew_now;
        hooks.terminate = anew_end;
    } else {
        on_exit(at_exit, nullptr);
    }
    pc_power_on(h.mode, hooks);
    // The mouse the recorded machine had; where the recording does not say,
    // the one the terminal host fits.
    const char *m = std::getenv("QOX1_MOUSE");
    int buttons = h.mouse_buttons >= 0 ? h.mouse_buttons : m && std::strcmp(m, "0") == 0 ? 0 : 3;
    pc_mouse_attach(buttons);
    if (anew) record_mouse_buttons(buttons);
}

}  // namespace

bool replay_mode_start() {
    const char *file = std::getenv("QOX1_REPLAY");
    if (!file || !*file) return false;
    ms().path = absolute(file);
    screen_folder("QOX1_REPLAY_SCREENS", ms().screens_dir);
    screen_folder("QOX1_REPLAY_SVG", ms().svg_dir);
    std::string why;
    if (!replay_load(ms().path.c_str(), why)) unusable(why);
    if (const char *out = std::getenv("QOX1_SHRINK"); out && *out) shrink_run(ms().path, out);
    if (const char *v = std::getenv("QOX1_SHRINK_VERDICT"); v && *v)
        verdict_fd = open(v, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    const char *anew_to = std::getenv("QOX1_REPLAY_RECORD");
    anew = anew_to && *anew_to;
    // Named from where the program was started, not from the replay's folder.
    std::string anew_path = anew ? absolute(anew_to) : "";
    const replay_head &h = replay_loaded();
    if (h.program != program_invocation_short_name)
        unusable(ms().path + ":2: a recording of '" + h.program + "', not of '" + program_invocation_short_name + "'");
    for (int n = h.keys; n > 9999; n /= 10)
        ++ms().name_digits;
    crash_prefix_len = size_t(std::snprintf(crash_prefix, sizeof crash_prefix, "%s: ", ms().path.c_str()));
    if (crash_prefix_len >= sizeof crash_prefix) crash_prefix_len = sizeof crash_prefix - 1;

    enter_folder();
    if (!replay_lay_out_files(why)) {
        remove_scratch();
        unusable(ms().path + ": " + why);
    }
    // What the program writes on standard output is not the replay's.
    std::fflush(stdout);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, 1), close(null);

    catch_crashes();
    power_on(h, anew_path.c_str());
    replay_begin({halt, raise_break, on_screen, nullptr});
    return true;
}

}  // namespace qox1::detail
