// SPDX-License-Identifier: MIT
// Filling byte buffers, from the top down; NUL bytes are not special.
#include <qox1/console.h>

void buf_clear(void *buf, int n) { buf_fill(buf, n, 0); }

void buf_fill(void *buf, int n, char ch) {
    auto *p = static_cast<char *>(buf);
    while (n > 0)
        p[--n] = ch;
}
