// SPDX-License-Identifier: MIT
// Console primitives: colour through a hook on the video service, cursor,
// character and string output, clearing, keyboard input and key hooks.
#pragma once

#include <cstdint>

#include <qox1/keys.h>
#include <qox1/pc.h>

#pragma GCC visibility push(default)  // exported from a shared library

// A key handler: when `key` is read where a hook list is consulted, the
// handler runs instead of the key's usual action.
struct key_hook {
    uint16_t key;       // the key that triggers it
    void (*handler)();  // what runs instead
};

// ---- the colour hook's state ------------------------------------------------
extern qox1::pc::isr prev_video_vector;  // the video vector found when the hook went in
extern uint8_t cur_attr;                 // the attribute the hook writes into requests
extern uint8_t colour_flag;              // 0 monochrome adapter, FFh colour adapter
// The video interrupt's handler while hooked: cur_attr into every request
// that carries an attribute, then on to prev_video_vector.
void video_hook(qox1::pc::regs &r);
// Back to the power-on values (no hook, attribute 0); touches no vector.
void scr_reset();

// ---- screen -------------------------------------------------------------------
// Rows 1-25 and columns 1-80 throughout, never range-checked.

// fg 0-15, +16 blinking, -1 unhooks; bg 0-7, -1 keeps. The first call
// hooks the video interrupt.
void scr_color(int fg, int bg);
void scr_goto(int row, int col);                      // moves the cursor
int scr_where();                                      // the cursor as row << 8 | col
void scr_putc(int ch);                                // a character at the cursor, or BEL BS TAB LF CR
void scr_puts(const char *s);                         // scr_putc for each byte
void scr_clear();                                     // the whole screen blank; cursor to (1, 1)
void scr_clear_area(int r1, int c1, int r2, int c2);  // a rectangle blank; cursor stays
void cursor_line();                                   // underline cursor
void cursor_block();                                  // block cursor (insert mode)
void cursor_hide();                                   // no cursor

// ---- keyboard -----------------------------------------------------------------
int key_get();         // the waiting key, or 0 at once
void key_flush();      // discards every waiting key
int key_wait();        // flushes, then waits for a key typed (never 0, a paste or the mouse)
int key_echo_upper();  // flushes, waits, writes the key upper-cased and printable
// 1 when the key key_get returned last came from a paste (between
// KEY_PASTE_START and KEY_PASTE_END), else 0. Only form fields take pasted
// keys; every other loop drops them, with one bell for the whole paste.
extern int16_t key_pasted;
// The keyboard's state back to its start: no paste.
void key_reset();
// Runs the handler of the first hook (null-ended list, may be null) for
// key; 1 if one ran.
int hook_dispatch(int key, key_hook *const *hooks);

// ---- buffers ------------------------------------------------------------------
void buf_clear(void *buf, int n);          // n bytes of 0
void buf_fill(void *buf, int n, char ch);  // n bytes of ch

#pragma GCC visibility pop
