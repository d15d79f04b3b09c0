// SPDX-License-Identifier: MIT
// The terminal host: the program's start-up around main, the timer off the
// monotonic clock, keys, pastes and the mouse off the terminal, and the
// machine's hooks.
//
// An object of this file is constructed before main runs (the host is
// linked in whole): it opens /dev/tty, puts the screen up and powers the
// machine on. When main returns, or the program ends any other way, the
// terminal is put back as the shell had it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <langinfo.h>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

#include <qox1/keys.h>
#include <qox1/pc.h>
#include "host/key_events.h"
#include "host/terminal/host.h"
#include "host/terminal/idle.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/output.h"
#include "host/terminal/replay_mode.h"
#include "host/terminal/session_writer.h"
#include "host/terminal/terminal_screen.h"
#include "host/terminal/tick_clock.h"

namespace qox1::detail {

using namespace qox1::pc;

namespace terminal_host {

// Before the start-up object below, in this file's order of
// initialisation (the key decoder's tables need a constructor).
host_state host;

}  // namespace terminal_host

using namespace terminal_host;

namespace {

// How ticks and keys meet the program, in one fixed order (a recorded
// session replays it):
// - Ticks are counted off the clock. Every tick that has fallen due is
//   raised before any key read since, in order; keys go to the machine only
//   while no tick is owed.
// - While the program waits for a key (host_idle), owed ticks go one per
//   return from the wait, so that the program sees each one as it would at
//   the tick's own instant. With none owed, the keys go in, the screen is
//   drawn and the host sleeps.
// - While the program is busy (host_poll, at its delivery points), the
//   ticks due are raised together, then the keys typed meanwhile.
// - Tickless, the sleep lasts until the tick expected to change the screen
//   (idle_schedule), not the next tick: the ones in between are owed when
//   the host wakes, for that tick, a key or a signal, and run as above.

constexpr size_t key_queue_size = host_state::key_queue_size;

int64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// ---- keys ---------------------------------------------------------------------

bool queue(const host_input &in) {
    if (host.keys_waiting == key_queue_size) return false;
    host.key_queue[(host.keys_oldest + host.keys_waiting) % key_queue_size] = in;
    ++host.keys_waiting;
    return true;
}

// A mouse report as the machine's mouse event: the page's cell under it,
// the buttons held after it (bit 0 left, 1 right, 2 middle) and the wheel.
// A report off the page is dropped, but its buttons count.
void queue_mouse(const decoded &e) {
    static constexpr uint8_t bit[] = {1, 4, 2, 0};  // the terminal's left, middle, right, none
    int8_t wheel = 0;
    switch (e.action) {
    case decoded::press: host.mouse_held |= bit[e.button]; break;
    case decoded::release: host.mouse_held = e.button == 3 ? 0 : uint8_t(host.mouse_held & ~bit[e.button]); break;
    case decoded::move: break;
    case decoded::wheel_up: wheel = -1; break;
    case decoded::wheel_down: wheel = 1; break;
    }
    int row, col;
    if (!screen_page_cell(e.row, e.col, row, col)) return;
    queue({true, 0, int16_t(row), int16_t(col), host.mouse_held, wheel});
}

// Keys typed at the too-small notice are not kept for later; Ctrl-C or q
// there is the way out, as an interrupt from outside would be.
void queue_decoded() {
    for (decoded e; host.decoder.take(e);) {
        uint16_t k = e.kind == decoded::paste_start ? KEY_PASTE_START
                     : e.kind == decoded::paste_end ? KEY_PASTE_END
                                                    : e.code;
        if (e.kind == decoded::paste_end) {
            // The end of a paste whose start went in goes in whatever else is
            // dropped (room is kept for it), so that the program never takes
            // typing for pasting.
            if (host.paste_open) queue({false, k, 0, 0, 0, 0});
            host.paste_open = false;
            continue;
        }
        if (screen_too_small()) {
            if (e.kind == decoded::key && (k == 3 || k == 'q' || k == 'Q') && !sig_end) {
                sig_end = SIGINT;
                any_signal = 1;
            }
            continue;
        }
        if (e.kind == decoded::mouse) {
            queue_mouse(e);
            continue;
        }
        // Room is kept for a paste's end.
        if (host.keys_waiting + (host.paste_open ? 1 : 0) >= key_queue_size) continue;
        if (queue({false, k, 0, 0, 0, 0}) && e.kind == decoded::paste_start) host.paste_open = true;
    }
}

// The terminal reports the mouse while the program has it on.
void follow_mouse() {
    bool on = host.mouse_fitted && pc_mouse_active();
    if (on == host.mouse_reporting) return;
    host.mouse_reporting = on;
    host.decoder.set_mouse(on);
    screen_mouse(on);
}

// Keys and mouse events go on into the machine's queues as they have room,
// in their order.
void pump_keys() {
    if (host.owed > 0) return;
    if (host.keys_waiting > 0) host.schedule.key(host.ticks_run), host.keys_since_draw = true;
    while (host.keys_waiting > 0) {
        const host_input &in = host.key_queue[host.keys_oldest];
        if (in.mouse) {
            if (pc_mouse_room() == 0) break;
            pc_mouse_event(in.row, in.col, in.buttons, in.wheel);
            record_mouse(in.row, in.col, in.buttons, in.wheel);
        } else {
            // A key is two events (press, release), and goes in whole.
            if (pc_key_room() < 2) break;
            uint8_t scan, ch;
            key_code_event(in.key, scan, ch);
            pc_key_event(scan, ch, false);
            pc_key_event(scan, ch, true);
            record_key(scan, ch, false);
            record_key(scan, ch, true);
        }
        host.keys_oldest = (host.keys_oldest + 1) % key_queue_size;
        --host.keys_waiting;
    }
}

bool room_for_input() { return host.keys_waiting + 1024 <= key_queue_size; }

void read_keys() {
    uint8_t buf[512];
    ssize_t n = read(host.tty_in, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        // The terminal went away: as if it had hung up.
        host.tty_gone = true;
        if (!sig_end) sig_end = SIGHUP;
        any_signal = 1;
        return;
    }
    if (n < 0) return;
    for (ssize_t i = 0; i < n; ++i) {
        host.decoder.feed(buf[i]);
        queue_decoded();
    }
    host.escape_deadline = host.decoder.waiting() ? now_ns() + host.escape_delay_ns : -1;
}

void check_escape_delay(int64_t now) {
    if (host.escape_deadline >= 0 && now >= host.escape_deadline) {
        host.decoder.timeout();
        queue_decoded();
        host.escape_deadline = -1;
    }
}

// ---- the machine's hooks ------------------------------------------------------

// Raises every owed tick at once, for a program that is busy.
void raise_owed() {
    uint64_t n = host.owed;
    for (; host.owed > 0; --host.owed, ++host.ticks_run)
        pc_timer_tick();
    record_ticks(unsigned(n));
    if (n) host.tick_raised = true;
}

// At every delivery point: the ticks that fell due while the program was
// busy, and (at each tick) keys typed meanwhile.
void host_poll() {
    record_point();
    handle_signals();
    follow_mouse();
    if (host.tick_raised && host.owed == 0) {
        // The tick ran since: show what it changed.
        host.tick_raised = false;
        screen_draw();
    }
    // Between two ticks of a burst the program is on its way back to its
    // wait; one that stays away that long has gone busy and takes the rest
    // at once.
    if (host.owed > 0 && ++host.polls_since_wait < 1000) return;
    // The clock is read at one delivery point in 16: a busy program passes
    // thousands of them a millisecond, where a tick lasts 55.
    if (host.owed == 0 && ++host.polls_since_clock < 16) return;
    host.polls_since_clock = 0;
    int64_t now = now_ns();
    if (now < host.ticks.next_ns() && host.owed == 0) return;
    host.owed += host.ticks.due(now);
    raise_owed();
    if (!host.tty_gone && room_for_input()) {
        pollfd p{host.tty_in, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) read_keys();
    }
    check_escape_delay(now);
    pump_keys();
}

// The program waits for a key: the owed ticks one at a time, then the keys,
// the screen, and sleep until a key, the tick to wake for, a signal or the
// end of an escape delay.
void host_idle() {
    record_point();
    for (;;) {
        handle_signals();
        follow_mouse();
        if (host.watching) {
            host.watching = false;
            host.schedule.ran(host.ticks_run, pc_screen_writes() != host.writes_before);
        }
        int64_t now = now_ns();
        if (now >= host.ticks.next_ns()) host.owed += host.ticks.due(now);
        if (host.owed > 0) {
            host.writes_before = pc_screen_writes();
            host.watching = true;
            --host.owed, ++host.ticks_run;
            host.polls_since_wait = 0;
            pc_timer_tick();
            record_ticks(1);
            return;
        }
        check_escape_delay(now);
        if (host.keys_waiting > 0) record_seen();
        pump_keys();
        host.tick_raised = false;
        // A frame after keys shows what they did; one after ticks alone
        // readies the terminal for typing.
        screen_draw(false, !host.keys_since_draw);
        if (pc_key_events_pending() == 0 && pc_bios_keys() == 0) host.keys_since_draw = false;
        if (pc_ticks_pending() || pc_key_events_pending() || pc_mouse_events_pending() || break_new) {
            break_new = false;
            return;
        }

        record_flush();
        // The tick handlers' own word on their next change, where they
        // all gave it.
        if (uint32_t said; pc_next_change(said))
            host.schedule.told(host.ticks_run, said);
        else
            host.schedule.untold();
        uint64_t ahead = host.tickless ? host.schedule.next(host.ticks_run) - host.ticks_run : 1;
        int64_t until = host.ticks.ns_after(ahead);
        if (host.escape_deadline >= 0 && host.escape_deadline < until) until = host.escape_deadline;
        int64_t wait = until - now_ns();
        if (wait < 0) wait = 0;
        timespec ts{time_t(wait / 1'000'000'000), long(wait % 1'000'000'000)};
        bool want_keys = !host.tty_gone && room_for_input();
        pollfd fds[2] = {{want_keys ? host.tty_in : -1, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        int r = ppoll(fds, 2, &ts, nullptr);
        if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) read_keys();
    }
}

void host_bell() { screen_bell(); }

void host_now(pc_datetime &t) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.weekday = local.tm_wday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.hundredths = int(ts.tv_nsec / 10'000'000);
    record_now(t);
}

// Told once, at the end: on the screen now it would spoil the page.
void host_unknown_service(int vector, int function) {
    if (host.unknown_vector < 0) host.unknown_vector = vector, host.unknown_function = function;
}

[[noreturn]] void host_terminate(int status) {
    // The recording's end first: a hang-up may cut short what follows.
    record_end(status);
    if (!restore() && status == 0) status = 255;
    std::exit(status);
}

// ---- start-up -----------------------------------------------------------------

[[noreturn]] void fail(const char *what, const char *why) {
    output_release();
    std::fprintf(stderr, "%s: %s%s%s\n", program_invocation_short_name, what, why ? ": " : "", why ? why : "");
    std::exit(1);
}

void add_key_string(const char *seq, uint16_t key) { host.decoder.add_sequence(seq, key); }

void setup_decoder() {
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    host.decoder.set_utf8(utf8);
    if (!utf8) {
        char32_t map[128];
        for (int b = 0x80; b < 0x100; ++b) {
            wint_t w = btowc(b);
            map[b - 0x80] = w == WEOF ? 0 : char32_t(w);
        }
        host.decoder.set_byte_map(map);
    }
    host.decoder.set_backspace(
        backspace_byte(host.have_shell_modes ? host.shell_modes.c_cc[VERASE] : 0, screen_backspace_byte()));
    screen_key_strings(add_key_string);
    if (const char *d = std::getenv("ESCDELAY"); d && *d) {
        char *end;
        long ms = std::strtol(d, &end, 10);
        if (*end == 0 && ms >= 0 && ms <= 10000) host.escape_delay_ns = ms * 1'000'000;
    }
}

// A descriptor of 0-2 left closed is held by /dev/null, opened the other
// way round so that using it still fails as on a closed one (EBADF), and so
// that nothing opened later (the terminal, a record file) lands there.
void hold_closed_standard_fds() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY) != fd) fail("cannot start", std::strerror(errno));
    }
}

void start() {
    hold_closed_standard_fds();
    // Replaying a recording of itself, the program runs on the replay's
    // machine, and the terminal is never opened.
    if (replay_mode_start()) return;
    // Characters follow the user's locale; numbers keep their point.
    std::setlocale(LC_CTYPE, "");
    host.tty_in = open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (host.tty_in < 0) fail("no terminal to run on (/dev/tty)", std::strerror(errno));
    host.tty_out = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (host.tty_out < 0) fail("no terminal to run on (/dev/tty)", std::strerror(errno));
    host.have_shell_modes = tcgetattr(host.tty_out, &host.shell_modes) == 0;
    if (!signals_start()) fail("cannot start", std::strerror(errno));
    // Output to the terminal would land in the middle of the screen and go
    // with it: it is held until the screen is down.
    bool hold = isatty(1);
    if (output_start(hold, std::getenv("TMPDIR"), host.tty_out) == output_hold::none && hold)
        fail("cannot hold standard output while the screen is up", std::strerror(errno));

    const char *error = nullptr;
    if (!screen_open(host.tty_in, host.tty_out, error)) fail(error, nullptr);
    pc_datetime start_time;
    host_now(start_time);
    record_start(program_invocation_short_name, screen_mode(), start_time);
    host.running = true;
    std::atexit(restore_at_exit);
    record_end_at_exit();
    setup_decoder();

    pc_host h;
    h.idle = host_idle;
    h.bell = host_bell;
    h.now = host_now;
    h.terminate = host_terminate;
    h.poll = host_poll;
    h.unknown_service = host_unknown_service;
    pc_power_on(screen_mode(), h);
    // A mouse with three buttons and a wheel, as a terminal reports one;
    // QOX1_MOUSE=0 leaves it out, so that the program finds none.
    if (const char *m = std::getenv("QOX1_MOUSE"); m && std::strcmp(m, "0") == 0) host.mouse_fitted = false;
    pc_mouse_attach(host.mouse_fitted ? 3 : 0);
    record_mouse_buttons(host.mouse_fitted ? 3 : 0);
    // Tick hooks with effects beyond the screen may need every tick at its
    // own instant.
    if (const char *t = std::getenv("QOX1_TICKLESS"); t && std::strcmp(t, "0") == 0) host.tickless = false;
    host.ticks.start(now_ns());
    // The screen goes up when the program first waits or a tick has run, so
    // the blank power-on page never flashes up before the program's own;
    // a terminal too small says so at once.
    if (screen_too_small()) screen_resize();
}

struct startup {
    startup() { start(); }
} startup_instance;

}  // namespace

}  // namespace qox1::detail
