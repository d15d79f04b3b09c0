// SPDX-License-Identifier: MIT
// Saving and restoring the whole screen or a rectangle of it, straight
// from and to video memory. dir 0 saves, any other value restores.
#pragma once

#include <cstdint>

#include <qox1/services.h>

#pragma GCC visibility push(default)  // exported from a shared library

void scr_store(uint8_t *buf, int dir);  // buf: qox1::pc::screen_bytes (4000)
// buf: qox1::pc::window_bytes(r2 - r1 + 1, c2 - c1 + 1) bytes; a rectangle off the screen
// is not copied.
void win_store(int r1, int c1, int r2, int c2, int dir, uint8_t *buf);

#pragma GCC visibility pop
