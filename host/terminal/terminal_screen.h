// SPDX-License-Identifier: MIT
// The terminal host's display: video memory drawn on the terminal with
// ncursesw. Kept apart from the rest of the host so that curses' macros
// (timeout, erase, ...) stay out of code that has functions of those names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qox1::detail {

// Opens the screen on the terminal (descriptors of /dev/tty): raw modes,
// colours, the character set. False with a message if the terminal cannot
// be used.
bool screen_open(int in_fd, int out_fd, const char *&error);

// The adapter the terminal can show: 3 colour, 7 monochrome.
int screen_mode();

// Draws what changed in video memory and the cursor since the last draw
// (all of it when forced), and sends it to the terminal. `keyless`: no key
// caused the change (a tick did), so the terminal is readied for typing at
// the cursor.
void screen_draw(bool force = false, bool keyless = false);

// The terminal's size changed (or may have): fit the view, or show the
// notice that the terminal is too small.
void screen_resize();
bool screen_too_small();

// The terminal back as the shell had it while the process is stopped, and
// the screen again afterwards.
void screen_suspend();
void screen_resume();

// At the end: the terminal as the shell had it, the screen cleared and the
// cursor where the program left it, ready for the closing text. `then`, the
// start of that text, goes out in the same write where the terminal's modes
// allow; returns how much of it went out.
size_t screen_close(const char *then = nullptr, size_t len = 0);

void screen_bell();

// Bytes that put the terminal's display state back (attributes, cursor,
// keypad, bracketed paste and the mouse reports off, the normal screen), for
// writing from a signal handler.
const char *screen_reset_bytes(size_t &len);

// The terminal's mouse reports on while the program has the mouse on: at
// once where the screen is up, else as it goes up. Every way back to the
// shell turns them off again; SIGCONT brings them back with the screen.
void screen_mouse(bool on);

// The cell of the page (0-based) that the terminal's cell (1-based, as a
// mouse report gives it) shows; false where it shows none (past the page,
// the notice of a terminal too small).
bool screen_page_cell(int term_row, int term_col, int &row, int &col);

// The key strings the terminal's description names, for the decoder, and
// the byte of its Backspace key (08h or 7Fh).
void screen_key_strings(void (*add)(const char *seq, uint16_t key));
uint8_t screen_backspace_byte();

}  // namespace qox1::detail
