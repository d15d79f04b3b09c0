// SPDX-License-Identifier: MIT
// What the fuzz targets share: reading an input as choices, PC keys from
// bytes, a buffer fenced by poisoned guard bytes, a fresh script-host
// machine, and failing loudly so that the fuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qox1/keys.h>

#include "host/key_table.h"

// An input consumed front to back; past its end every read gives 0.
struct fuzz_input {
    const uint8_t *data;
    size_t size;
    size_t at = 0;

    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t word() { return uint16_t(byte() | byte() << 8); }
    // A number in [0, n).
    unsigned below(unsigned n) { return n ? byte() % n : 0; }
};

// A key as a person could type it: characters (also control and 80h-FFh
// ones), the editing and moving keys, the function keys, and now and then
// any code at all.
uint16_t fuzz_key(fuzz_input &in);

// Reports what broke and aborts: the fuzzer saves the input that did it.
[[noreturn]] void fuzz_fail(const char *what);
inline void fuzz_check(bool ok, const char *what) {
    if (!ok) fuzz_fail(what);
}

// A buffer in the middle of a block whose other bytes keep a pattern and
// are poisoned: a stray write shows as a changed byte, a stray read (or
// write) as an address-sanitizer report at the spot.
struct guarded {
    static constexpr size_t lead = 64, size = 256;
    static constexpr uint8_t pattern = 0xA5;
    alignas(64) unsigned char bytes[size];
    size_t len = 0;

    unsigned char *data() { return bytes + lead; }
    void arm(size_t n);  // n bytes open, all else pattern and poisoned
    bool intact();
    void release();  // unpoisoned, for the next input
};

// A freshly powered-on machine (mode 3 or 7), the library's state as a
// program starts with it.
void fuzz_power_on(int mode = 3);

// The keys that end an edit of a field: Enter, Esc and the moves out of it
// (0 too, where no key was left to read).
inline bool fuzz_ends_edit(int key) {
    switch (key) {
    case 0:
    case KEY_ENTER:
    case KEY_ESC:
    case KEY_HOME:
    case KEY_END:
    case KEY_PGUP:
    case KEY_PGDN:
    case KEY_UP:
    case KEY_DOWN: return true;
    default: return false;
    }
}

// True for every key the terminal host gives: a character, an extended code
// that the key table gives for some key, or KEY_UNMAPPED for a character the
// code page lacks.
inline bool fuzz_is_pc_key(uint16_t k) {
    return (k >= 1 && k <= 255) || qox1::detail::key_given(k) || k == KEY_UNMAPPED;
}
