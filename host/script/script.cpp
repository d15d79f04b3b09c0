// SPDX-License-Identifier: MIT
// The script host. The program runs as a coroutine on a static stack of its
// own (ucontext); waiting for a key with nothing typed swaps back to the test.
#include <qox1/script.h>

#include <qox1/qox1.h>

#include <ucontext.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "host/asan.h"
#include "host/key_events.h"
#include "host/script/observer.h"

#if QOX1_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>

#define SCRIPT_ASAN 1
#endif

using namespace qox1::pc;
using namespace qox1::detail;

namespace {

// The program's whole stack, 8 MiB (8 << 20 = 8388608 bytes). There is one, so starting a program
// reuses the memory of whichever ran before it.
alignas(64) std::array<unsigned char, 8 << 20> program_stack;
ucontext_t test_ctx, program_ctx;
// running is set just before the switch into the program; suspended and done are set just before
// the switch back. Only a suspended program can be resumed.
enum class state { none, running, suspended, done } prog = state::none;
void (*prog_fn)(void *) = nullptr;
void *prog_arg = nullptr;

#ifdef SCRIPT_ASAN
// Bounds of the test's stack, as reported by the sanitizer on each arrival in the program; to_test
// needs them to announce the way back.
const void *test_stack_bottom = nullptr;
size_t test_stack_size = 0;
#endif

// Keys typed and mouse events made by the test, given to the program one at
// a time.
struct typed_input {
    enum kind_t : uint8_t { key, click, wheel } kind;
    uint16_t code;  // a key's code, or the wheel's steps
    int16_t row, col;
};
std::array<typed_input, 4096> typed;
// A ring: the next free slot is (head + count) % 4096, so with head 4090 and count 10 it is slot
// 4.
size_t typed_head = 0, typed_count = 0;

void type_in(const typed_input &in) {
    if (typed_count == typed.size()) return;
    typed[(typed_head + typed_count) % typed.size()] = in;
    ++typed_count;
}

script_observer observer;

pc_datetime clock_now;
int bells = 0;
// Stays -1 until the machine calls host_terminate, which tells a program that terminated from one
// whose function simply returned.
int terminated = -1;
bool break_owed = false;  // a break was raised since the last return from a wait

// Returns only when the program gives control back through to_test, by which time prog is
// suspended or done.
void to_program() {
#ifdef SCRIPT_ASAN
    void *fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, program_stack.data(), program_stack.size());
#endif
    prog = state::running;
    swapcontext(&test_ctx, &program_ctx);
#ifdef SCRIPT_ASAN
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
}

void to_test(state next) {
    prog = next;
#ifdef SCRIPT_ASAN
    void *fake = nullptr;
    // A null save slot tells the sanitizer that this stack is being left for good, so it can
    // release the fake frames kept for it.
    __sanitizer_start_switch_fiber(next == state::done ? nullptr : &fake, test_stack_bottom, test_stack_size);
#endif
    swapcontext(&program_ctx, &test_ctx);
#ifdef SCRIPT_ASAN
    __sanitizer_finish_switch_fiber(fake, &test_stack_bottom, &test_stack_size);
#endif
}

void trampoline() {
#ifdef SCRIPT_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &test_stack_bottom, &test_stack_size);
#endif
    prog_fn(prog_arg);
    // Must not return: uc_link is null, so falling off the end of this function would end the
    // thread. With state done, script_run never switches back here.
    to_test(state::done);
}

void give(const typed_input &in) {
    switch (in.kind) {
    case typed_input::key: {
        uint8_t scan, ch;
        key_code_event(in.code, scan, ch);
        pc_key_event(scan, ch, false);
        pc_key_event(scan, ch, true);
        break;
    }
    case typed_input::click:
        // The test counts rows and columns from 1, the machine from 0. A click is a press followed
        // by a release at the same cell.
        pc_mouse_event(in.row - 1, in.col - 1, 1, 0);
        pc_mouse_event(in.row - 1, in.col - 1, 0, 0);
        break;
    case typed_input::wheel: pc_mouse_event(in.row - 1, in.col - 1, 0, int16_t(in.code)); break;
    }
}

// Pasted keys wait here while the machine's event queue is full and move in
// as it drains (at every delivery point), so that a long paste loses nothing.
std::array<uint16_t, 4096> pasted;
size_t pasted_head = 0, pasted_count = 0;
bool release_owed = false;  // the head's press went in, its release did not

void paste_top_up() {
    if (observer.point) observer.point(false);
    while (pasted_count > 0) {
        uint8_t scan, ch;
        key_code_event(pasted[pasted_head], scan, ch);
        // Press and release each need a free place. If only the press fits, release_owed makes the
        // next call skip it and go on with the release, so no key is pressed twice.
        if (pc_key_room() == 0) return;
        if (!release_owed) pc_key_event(scan, ch, false);
        release_owed = true;
        if (pc_key_room() == 0) return;
        pc_key_event(scan, ch, true);
        release_owed = false;
        pasted_head = (pasted_head + 1) % pasted.size();
        --pasted_count;
    }
}

void host_idle() {
    if (observer.point) observer.point(true);
    // Whatever is already waiting goes first: returning lets the machine handle it, and typed
    // input is touched only once nothing else is pending.
    if (break_owed || pasted_count > 0 || pc_key_events_pending() > 0 || pc_mouse_events_pending() > 0 ||
        pc_ticks_pending() > 0) {
        break_owed = false;
        return;
    }
    // One item for each wait, so the program handles a key before the next one enters the
    // machine's queue.
    if (typed_count > 0) {
        give(typed[typed_head]);
        typed_head = (typed_head + 1) % typed.size();
        --typed_count;
        return;
    }
    if (prog == state::running) {
        // Comes back here when the test resumes the program; returning then lets the machine look
        // again for what the test has supplied.
        to_test(state::suspended);
        return;
    }
    std::fprintf(stderr, "script host: the program waits for a key outside script_start\n");
    std::abort();
}

void host_bell() { ++bells; }
void host_now(pc_datetime &t) {
    t = clock_now;
    if (observer.now) observer.now(t);
}

void host_terminate(int status) {
    terminated = status;
    // Inside the program this switch is final, and the frames below are abandoned without
    // unwinding. Outside it, only the status is recorded.
    if (prog == state::running) to_test(state::done);
}

// A program that calls for a service this machine lacks is not what its
// test meant to run: the test ends here, saying which call it was.
[[noreturn]] void host_unknown_service(int vector, int function) {
    std::fprintf(stderr, "script host: the program called interrupt %02Xh function %02Xh, which this machine lacks\n",
                 unsigned(vector), unsigned(function));
    std::abort();
}

}  // namespace

void script_power_on(const script_setup &setup) {
    // A program still suspended is forgotten, not finished: the destructors of its frames do not
    // run.
    prog = state::none;
    typed_head = typed_count = 0;
    pasted_head = pasted_count = 0;
    release_owed = false;
    clock_now = setup.now;
    bells = 0;
    terminated = -1;
    break_owed = false;
    // Clears any observer, so script_observe has to be called after this and before script_start.
    observer = {};
    pc_host h;
    h.idle = host_idle;
    h.bell = host_bell;
    h.now = host_now;
    h.terminate = host_terminate;
    h.poll = paste_top_up;
    h.unknown_service = host_unknown_service;
    pc_power_on(setup.mode, h);
    pc_mouse_attach(setup.mouse_buttons);
    qox1_reset();
}

void script_start_raw(void (*fn)(void *), void *ctx) {
    prog_fn = fn;
    prog_arg = ctx;
#ifdef SCRIPT_ASAN
    // An abandoned program leaves its frames' red zones behind.
    ASAN_UNPOISON_MEMORY_REGION(program_stack.data(), program_stack.size());
#endif
    // makecontext works only on a context that getcontext has filled in; the stack and link must
    // be set between the two.
    getcontext(&program_ctx);
    program_ctx.uc_stack.ss_sp = program_stack.data();
    program_ctx.uc_stack.ss_size = program_stack.size();
    program_ctx.uc_link = nullptr;
    makecontext(&program_ctx, trampoline, 0);
    // The program runs at once, up to its first wait with nothing typed or to its end.
    to_program();
}

void script_start(void (*fn)()) {
    script_start_raw([](void *p) { reinterpret_cast<void (*)()>(p)(); }, reinterpret_cast<void *>(fn));
}

void script_run() {
    if (prog == state::suspended) to_program();
}

bool script_done() { return prog == state::done; }
int script_terminated() { return terminated; }

void script_key(uint16_t code) { type_in({typed_input::key, code, 0, 0}); }

void script_click(int row, int col) { type_in({typed_input::click, 0, int16_t(row), int16_t(col)}); }

void script_wheel(int row, int col, int steps) {
    // Negative steps survive the unsigned field: -1 is stored as 65535, and give() casts it back
    // to -1.
    type_in({typed_input::wheel, uint16_t(int16_t(steps)), int16_t(row), int16_t(col)});
}

void script_type(const char *text) {
    for (; *text; ++text)
        script_key(uint8_t(*text));
}

namespace {

void paste_in(uint16_t code) {
    pasted[(pasted_head + pasted_count) % pasted.size()] = code;
    ++pasted_count;
}

}  // namespace

void script_paste(const char *text) {
    for (; *text && pasted_count < pasted.size(); ++text)
        paste_in(uint8_t(*text));
    paste_top_up();
}

void script_bracketed_paste(const char *text) {
    // Its end always goes in, however much of the text finds room.
    if (pasted_count + 2 > pasted.size()) return;
    paste_in(KEY_PASTE_START);
    // Keeps one slot free for the end mark: an empty buffer takes the start, up to 4094 characters
    // and the end.
    for (; *text && pasted_count + 1 < pasted.size(); ++text)
        paste_in(uint8_t(*text));
    paste_in(KEY_PASTE_END);
    paste_top_up();
}

void script_raw_key(uint8_t scan, uint8_t ch, bool release) { pc_key_event(scan, ch, release); }

void script_ticks(unsigned n) {
    // All n ticks are raised before the program runs again, so it finds them pending together.
    for (unsigned i = 0; i < n; ++i)
        pc_timer_tick();
    if (prog == state::suspended)
        to_program();
    else
        pc_deliver();
}

void script_send(const char *text) {
    script_type(text);
    script_run();
}

void script_press(uint16_t code) {
    script_key(code);
    script_run();
}

// Rows count from 1. Characters and attributes alternate in screen memory, so column c's character
// is at byte c * 2; the codes are returned as they stand, not as UTF-8.
std::string script_row(int row) {
    const uint8_t *s = pc_screen() + (row - 1) * row_bytes;
    std::string out(screen_cols, ' ');
    for (int c = 0; c < screen_cols; ++c)
        out[size_t(c)] = char(s[c * 2]);
    return out;
}

uint8_t script_char(int row, int col) { return pc_screen()[(row - 1) * row_bytes + (col - 1) * cell_bytes]; }
uint8_t script_attr(int row, int col) { return pc_screen()[(row - 1) * row_bytes + (col - 1) * cell_bytes + 1]; }

std::string script_screen() {
    std::string out;
    for (int r = 1; r <= screen_rows; ++r) {
        out += script_row(r);
        if (r < screen_rows) out += '\n';
    }
    return out;
}

void script_cursor(int &row, int &col) {
    pc_cursor(row, col);
    ++row;
    ++col;
}

int script_bells() { return bells; }
// The clock stands still at this time until it is set again; script_ticks does not move it.
void script_set_time(const pc_datetime &now) { clock_now = now; }

namespace qox1::detail {

void script_observe(const script_observer &o) { observer = o; }

void script_yield() {
    if (prog == state::running) to_test(state::suspended);
}

void script_break(int status) {
    pc_break(status);
    // Makes the next host_idle return even with no event pending; otherwise a waiting program
    // would be suspended again before the break could run.
    break_owed = true;
}

}  // namespace qox1::detail
