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

int tty_in = -1, tty_out = -1;
termios shell_modes{};
bool have_shell_modes = false;
bool running = false;
int unknown_vector = -1, unknown_function = -1;

}  // namespace terminal_host

using namespace terminal_host;

namespace {

bool tty_gone = false;

key_decoder decoder;
int64_t escape_delay_ns = 25'000'000;
int64_t escape_deadline = -1;

// Keys and mouse events decoded but not yet taken by the machine's queues,
// in the order they came.
struct input {
    bool mouse;
    uint16_t key;      // a key's code (a paste's marks are keys too)
    int16_t row, col;  // a mouse event's cell of the page, 0-based
    uint8_t buttons;   // the buttons held after it
    int8_t wheel;      // its wheel steps
};
input key_queue[4096];
size_t keys_oldest = 0, keys_waiting = 0;  // index of the oldest, and how many
constexpr size_t key_queue_size = sizeof key_queue / sizeof key_queue[0];

// The mouse: the machine has one unless QOX1_MOUSE=0, and the terminal
// reports it only while the program has it on. The buttons held, as the
// reports told them.
bool mouse_fitted = true;
bool mouse_reporting = false;
uint8_t mouse_held = 0;
// A paste's start went into the queue: its end always goes in too.
bool paste_open = false;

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

int64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// ---- keys ---------------------------------------------------------------------

bool queue(const input &in) {
    if (keys_waiting == key_queue_size) return false;
    key_queue[(keys_oldest + keys_waiting) % key_queue_size] = in;
    ++keys_waiting;
    return true;
}

// A mouse report as the machine's mouse event: the page's cell under it,
// the buttons held after it (bit 0 left, 1 right, 2 middle) and the wheel.
// A report off the page is dropped, but its buttons count.
void queue_mouse(const decoded &e) {
    static constexpr uint8_t bit[] = {1, 4, 2, 0};  // the terminal's left, middle, right, none
    int8_t wheel = 0;
    switch (e.action) {
    case decoded::press: mouse_held |= bit[e.button]; break;
    case decoded::release: mouse_held = e.button == 3 ? 0 : uint8_t(mouse_held & ~bit[e.button]); break;
    case decoded::move: break;
    case decoded::wheel_up: wheel = -1; break;
    case decoded::wheel_down: wheel = 1; break;
    }
    int row, col;
    if (!screen_page_cell(e.row, e.col, row, col)) return;
    queue({true, 0, int16_t(row), int16_t(col), mouse_held, wheel});
}

// Keys typed at the too-small notice are not kept for later; Ctrl-C or q
// there is the way out, as an interrupt from outside would be.
void queue_decoded() {
    for (decoded e; decoder.take(e);) {
        uint16_t k = e.kind == decoded::paste_start ? KEY_PASTE_START
                     : e.kind == decoded::paste_end ? KEY_PASTE_END
                                                    : e.code;
        if (e.kind == decoded::paste_end) {
            // The end of a paste whose start went in goes in whatever else is
            // dropped (room is kept for it), so that the program never takes
            // typing for pasting.
            if (paste_open) queue({false, k, 0, 0, 0, 0});
            paste_open = false;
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
        if (keys_waiting + (paste_open ? 1 : 0) >= key_queue_size) continue;
        if (queue({false, k, 0, 0, 0, 0}) && e.kind == decoded::paste_start) paste_open = true;
    }
}

// The terminal reports the mouse while the program has it on.
void follow_mouse() {
    bool on = mouse_fitted && pc_mouse_active();
    if (on == mouse_reporting) return;
    mouse_reporting = on;
    decoder.set_mouse(on);
    screen_mouse(on);
}

// Keys and mouse events go on into the machine's queues as they have room,
// in their order.
void pump_keys() {
    if (owed > 0) return;
    if (keys_waiting > 0) schedule.key(ticks_run), keys_since_draw = true;
    while (keys_waiting > 0) {
        const input &in = key_queue[keys_oldest];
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
        keys_oldest = (keys_oldest + 1) % key_queue_size;
        --keys_waiting;
    }
}

bool room_for_input() { return keys_waiting + 1024 <= key_queue_size; }

void read_keys() {
    uint8_t buf[512];
    ssize_t n = read(tty_in, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        // The terminal went away: as if it had hung up.
        tty_gone = true;
        if (!sig_end) sig_end = SIGHUP;
        any_signal = 1;
        return;
    }
    if (n < 0) return;
    for (ssize_t i = 0; i < n; ++i) {
        decoder.feed(buf[i]);
        queue_decoded();
    }
    escape_deadline = decoder.waiting() ? now_ns() + escape_delay_ns : -1;
}

void check_escape_delay(int64_t now) {
    if (escape_deadline >= 0 && now >= escape_deadline) {
        decoder.timeout();
        queue_decoded();
        escape_deadline = -1;
    }
}

// ---- the machine's hooks ------------------------------------------------------

// Raises every owed tick at once, for a program that is busy.
void raise_owed() {
    uint64_t n = owed;
    for (; owed > 0; --owed, ++ticks_run)
        pc_timer_tick();
    record_ticks(unsigned(n));
    if (n) tick_raised = true;
}

// At every delivery point: the ticks that fell due while the program was
// busy, and (at each tick) keys typed meanwhile.
void host_poll() {
    record_point();
    handle_signals();
    follow_mouse();
    if (tick_raised && owed == 0) {
        // The tick ran since: show what it changed.
        tick_raised = false;
        screen_draw();
    }
    // Between two ticks of a burst the program is on its way back to its
    // wait; one that stays away that long has gone busy and takes the rest
    // at once.
    if (owed > 0 && ++polls_since_wait < 1000) return;
    // The clock is read at one delivery point in 16: a busy program passes
    // thousands of them a millisecond, where a tick lasts 55.
    if (owed == 0 && ++polls_since_clock < 16) return;
    polls_since_clock = 0;
    int64_t now = now_ns();
    if (now < ticks.next_ns() && owed == 0) return;
    owed += ticks.due(now);
    raise_owed();
    if (!tty_gone && room_for_input()) {
        pollfd p{tty_in, POLLIN, 0};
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
        if (watching) {
            watching = false;
            schedule.ran(ticks_run, pc_screen_writes() != writes_before);
        }
        int64_t now = now_ns();
        if (now >= ticks.next_ns()) owed += ticks.due(now);
        if (owed > 0) {
            writes_before = pc_screen_writes();
            watching = true;
            --owed, ++ticks_run;
            polls_since_wait = 0;
            pc_timer_tick();
            record_ticks(1);
            return;
        }
        check_escape_delay(now);
        if (keys_waiting > 0) record_seen();
        pump_keys();
        tick_raised = false;
        // A frame after keys shows what they did; one after ticks alone
        // readies the terminal for typing.
        screen_draw(false, !keys_since_draw);
        if (pc_key_events_pending() == 0 && pc_bios_keys() == 0) keys_since_draw = false;
        if (pc_ticks_pending() || pc_key_events_pending() || pc_mouse_events_pending() || break_new) {
            break_new = false;
            return;
        }

        record_flush();
        // The tick handlers' own word on their next change, where they
        // all gave it.
        if (uint32_t said; pc_next_change(said))
            schedule.told(ticks_run, said);
        else
            schedule.untold();
        uint64_t ahead = tickless ? schedule.next(ticks_run) - ticks_run : 1;
        int64_t until = ticks.ns_after(ahead);
        if (escape_deadline >= 0 && escape_deadline < until) until = escape_deadline;
        int64_t wait = until - now_ns();
        if (wait < 0) wait = 0;
        timespec ts{time_t(wait / 1'000'000'000), long(wait % 1'000'000'000)};
        bool want_keys = !tty_gone && room_for_input();
        pollfd fds[2] = {{want_keys ? tty_in : -1, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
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
    if (unknown_vector < 0) unknown_vector = vector, unknown_function = function;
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

void add_key_string(const char *seq, uint16_t key) { decoder.add_sequence(seq, key); }

void setup_decoder() {
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    decoder.set_utf8(utf8);
    if (!utf8) {
        char32_t map[128];
        for (int b = 0x80; b < 0x100; ++b) {
            wint_t w = btowc(b);
            map[b - 0x80] = w == WEOF ? 0 : char32_t(w);
        }
        decoder.set_byte_map(map);
    }
    decoder.set_backspace(backspace_byte(have_shell_modes ? shell_modes.c_cc[VERASE] : 0, screen_backspace_byte()));
    screen_key_strings(add_key_string);
    if (const char *d = std::getenv("ESCDELAY"); d && *d) {
        char *end;
        long ms = std::strtol(d, &end, 10);
        if (*end == 0 && ms >= 0 && ms <= 10000) escape_delay_ns = ms * 1'000'000;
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
    tty_in = open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (tty_in < 0) fail("no terminal to run on (/dev/tty)", std::strerror(errno));
    tty_out = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty_out < 0) fail("no terminal to run on (/dev/tty)", std::strerror(errno));
    have_shell_modes = tcgetattr(tty_out, &shell_modes) == 0;
    if (!signals_start()) fail("cannot start", std::strerror(errno));
    // Output to the terminal would land in the middle of the screen and go
    // with it: it is held until the screen is down.
    bool hold = isatty(1);
    if (output_start(hold, std::getenv("TMPDIR")) == output_hold::none && hold)
        fail("cannot hold standard output while the screen is up", std::strerror(errno));

    const char *error = nullptr;
    if (!screen_open(tty_in, tty_out, error)) fail(error, nullptr);
    pc_datetime start_time;
    host_now(start_time);
    record_start(program_invocation_short_name, screen_mode(), start_time);
    running = true;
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
    if (const char *m = std::getenv("QOX1_MOUSE"); m && std::strcmp(m, "0") == 0) mouse_fitted = false;
    pc_mouse_attach(mouse_fitted ? 3 : 0);
    record_mouse_buttons(mouse_fitted ? 3 : 0);
    // Tick hooks with effects beyond the screen may need every tick at its
    // own instant.
    if (const char *t = std::getenv("QOX1_TICKLESS"); t && std::strcmp(t, "0") == 0) tickless = false;
    ticks.start(now_ns());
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
