// SPDX-License-Identifier: MIT
// Small helpers shared by the form-entry tests.
#pragma once

#include <initializer_list>
#include <string>

#include "fixture.h"

// The bytes of a buffer with each 0 shown as '~', so that expectations can
// be written as plain strings.
inline std::string visible(const char *buf, size_t n) {
    std::string out(buf, n);
    for (char &c : out)
        if (c == 0) c = '~';
    return out;
}

// Types each key in turn and lets the program run on.
inline void press(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys)
        script_key(k);
    script_run();
}

inline int cursor_col() {
    int row, col;
    script_cursor(row, col);
    return col;
}

inline int cursor_row() {
    int row, col;
    script_cursor(row, col);
    return row;
}
