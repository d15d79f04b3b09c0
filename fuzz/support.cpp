// SPDX-License-Identifier: MIT
#include "support.h"

#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <qox1/qox1.h>
#include <qox1/script.h>

// Draws keys from fuzz input, fences a buffer with guard bytes, and starts the script machine. A
// guarded buffer is armed before use and checked by intact afterwards, which relies on the len
// that arm stored.
uint16_t fuzz_key(fuzz_input &in) {
    // clang-format off
    static const uint16_t specials[] = {
        KEY_ENTER, KEY_ESC, KEY_HOME, KEY_END, KEY_PGUP, KEY_PGDN, KEY_UP, KEY_DOWN,
        KEY_LEFT, KEY_RIGHT, KEY_CTRL_LEFT, KEY_CTRL_RIGHT, KEY_INS, KEY_DEL, KEY_BS, KEY_CTRL_BS,
        KEY_F1, KEY_F2, KEY_F3, KEY_TAB, KEY_SHIFT_TAB, KEY_CTRL_2, 1, 0x80,
        0xC4, 0xFF, KEY_ALT_ENTER, KEY_CTRL_HOME, KEY_CTRL_END, KEY_CTRL_PGUP, KEY_CTRL_PGDN, 3,
    };
    // clang-format on
    uint8_t b = in.byte();
    if (b < 0x60) return uint16_t(0x20 + b);  // 20h-7Fh
    // The 32 entries take bytes 60h-7Fh, so 61h gives KEY_ESC.
    if (b < 0x60 + sizeof specials / sizeof specials[0]) return specials[b - 0x60];
    if (b < 0xF0) return uint16_t(b);  // characters 80h-EFh
    uint16_t k = in.word();
    // A drawn 0 becomes Enter, since 0 stands for no key left.
    return k ? k : KEY_ENTER;
}

void fuzz_fail(const char *what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

void guarded::arm(size_t n) {
    // Guards still poisoned from an earlier arm would make the memset a reported write.
    release();
    std::memset(bytes, pattern, size);
    // At most 192 bytes open: n = 10 opens bytes 64-73 and fences the 182 after them.
    len = n < size - lead ? n : size - lead;
    ASAN_POISON_MEMORY_REGION(bytes, lead);
    ASAN_POISON_MEMORY_REGION(bytes + lead + len, size - lead - len);
}

bool guarded::intact() {
    // The guards must be readable for the comparison; they are poisoned again before returning.
    release();
    bool ok = true;
    for (size_t i = 0; i < size; ++i)
        if ((i < lead || i >= lead + len) && bytes[i] != pattern) ok = false;
    ASAN_POISON_MEMORY_REGION(bytes, lead);
    ASAN_POISON_MEMORY_REGION(bytes + lead + len, size - lead - len);
    return ok;
}

void guarded::release() { ASAN_UNPOISON_MEMORY_REGION(bytes, size); }

void fuzz_power_on(int mode) {
    script_setup setup;
    setup.mode = mode;
    script_power_on(setup);  // resets the library's state too
}
