// SPDX-License-Identifier: MIT
// The script host: a machine driven by a test, deterministically. The test
// chooses the adapter, date and time, runs a piece of the program, types
// keys, advances timer ticks and reads the screen back. No threads and no
// sleeps: the program runs on a stack of its own and hands control back to
// the test whenever it waits for a key that the test has not typed yet.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include <qox1/keys.h>
#include <qox1/pc.h>

#pragma GCC visibility push(default)  // exported from a shared library

// The machine a test starts from.
struct script_setup {
    int mode = 3;                                           // 3 colour adapter, 7 monochrome adapter
    qox1::pc::pc_datetime now{1990, 3, 7, 3, 14, 5, 9, 0};  // Wednesday 7 March 1990, 14:05:09
    int mouse_buttons = 2;                                  // a two-button mouse with a wheel; 0 for none
};

// Powers on a fresh machine and resets the library (qox1_reset). Any
// program still suspended is abandoned.
void script_power_on(const script_setup &setup = {});

// Starts `fn` on the program stack and runs it until it waits for a key
// that has not been typed, or returns. `ctx` must outlive the program.
void script_start_raw(void (*fn)(void *), void *ctx);
// The same for anything callable with no arguments, as fn(); what it returns
// is discarded. A named callable runs where it is and must outlive the
// program; a temporary (a lambda written in the call) is moved into the
// host's keeping until the next start of the same kind of callable.
template <class F>
void script_start(F &&fn) {
    using N = std::remove_reference_t<F>;  // the callable as named, const included
    // A function is kept as its address; a temporary is kept by the host.
    constexpr bool by_value = std::is_function_v<N> || !std::is_lvalue_reference_v<F>;
    using T = std::conditional_t<by_value, std::decay_t<F>, N>;  // what the program calls
    constexpr bool callable = std::is_invocable_v<T &>;
    constexpr bool movable = !by_value || std::is_constructible_v<T, F>;
    static_assert(callable, "script_start: the program must be callable with no arguments, as fn()");
    static_assert(movable, "script_start: a temporary program is moved into the host's keeping, so it must be movable");
    if constexpr (callable && movable) {
        auto call = [](void *p) { static_cast<void>((*static_cast<T *>(p))()); };
        if constexpr (by_value) {
            // The program may outlive the call by many script_run()s. A
            // program of this kind started before is abandoned now: its
            // callable goes.
            alignas(T) static unsigned char room[sizeof(T)];
            static T *kept = nullptr;
            if (kept) kept->~T();
            kept = nullptr;
            kept = ::new (static_cast<void *>(room)) T(std::forward<F>(fn));
            script_start_raw(call, kept);
        } else {
            script_start_raw(call, const_cast<void *>(static_cast<const volatile void *>(std::addressof(fn))));
        }
    }
}
void script_start(void (*fn)());  // the same for a plain function

// Resumes the program until it waits again with nothing typed, or returns.
void script_run();
// True once the started program has returned (or was terminated).
bool script_done();
// The status given to the machine's break handler, or -1.
int script_terminated();

// Typing. Keys go to the program one at a time, each when the program waits
// for input, as a person types after seeing the screen. Each key is a press
// and a release. script_key takes a key code (<qox1/keys.h>): a character,
// or KEY_EXT | scan code.
void script_type(const char *text);
void script_key(uint16_t code);
// Pasting: all events go straight into the machine's keyboard queue, to be
// raised as fast as the BIOS buffer takes them, as a fast keyboard types
// ahead.
void script_paste(const char *text);
// A paste from a terminal with bracketed paste: the text as script_paste
// gives it, between KEY_PASTE_START and KEY_PASTE_END, so that the program
// knows it for pasted (key_pasted).
void script_bracketed_paste(const char *text);
// A key press or release alone, straight into the keyboard queue.
void script_raw_key(uint8_t scan, uint8_t ch, bool release);

// The mouse, as a person uses it: each call is given to the program when it
// waits for input, as a typed key is. Rows and columns 1-based.
void script_click(int row, int col);             // the left button pressed and released there
void script_wheel(int row, int col, int steps);  // the wheel turned there: + towards the user (down)

// Advances the clock by n timer ticks; the program (if suspended) runs on
// afterwards until it waits again.
void script_ticks(unsigned n);

// Typing then running: script_type(text) + script_run().
void script_send(const char *text);
void script_press(uint16_t code);

// ---- reading the machine back ---------------------------------------------------------
std::string script_row(int row);                         // 1-based; 80 characters, CP437 bytes
uint8_t script_char(int row, int col);                   // 1-based
uint8_t script_attr(int row, int col);                   // 1-based
std::string script_screen();                             // 25 rows joined with '\n'
void script_cursor(int &row, int &col);                  // 1-based
int script_bells();                                      // bells since power-on
void script_set_time(const qox1::pc::pc_datetime &now);  // what DOS reports from now on

#pragma GCC visibility pop
