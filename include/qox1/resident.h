// SPDX-License-Identifier: MIT
// The screen blanker and the on-screen clock, run from the timer-tick (1Ch)
// and keyboard (09h) interrupts beside the program.
#pragma once

#include <cstdint>

#include <qox1/pc.h>
#include <qox1/services.h>

#pragma GCC visibility push(default)  // exported from a shared library

// ---- screen blanker -------------------------------------------------------------
// Its handlers share nothing with the program but video memory; the state
// is declared here only so that it can be inspected and reset.
struct saver_data {
    qox1::pc::isr saver_prev_timer = nullptr;          // 1Ch as found at installation
    qox1::pc::isr saver_prev_keyboard = nullptr;       // 09h as found at installation
    uint16_t saver_video_seg = 0;                      // B800h colour, B000h monochrome
    uint16_t saver_countdown = 0;                      // ticks left until the screen goes dark
    uint16_t saver_period = 0;                         // reload value of the countdown
    uint16_t saver_blanked = 0;                        // 0 shown, FFFFh blanked
    uint8_t saver_attrs[qox1::pc::screen_cells] = {};  // the screen's attributes while blanked
    uint8_t saver_installed = 0;                       // 1 while hooked
};
extern saver_data saver_state;  // the blanker's one instance
// Forgets any installation, vectors untouched: for a machine just powered on.
void saver_reset();

void saver_install(int16_t n);       // blanks after 2 x n ticks without a key
void saver_remove();                 // unhooks 1Ch and 09h; a dark screen stays dark
void saver_tick(qox1::pc::regs &r);  // its 1Ch handler
void saver_key(qox1::pc::regs &r);   // its 09h handler

// ---- on-screen clock ------------------------------------------------------------
struct clock_data {
    qox1::pc::isr clock_prev_timer = nullptr;                       // 1Ch as found at installation
    uint16_t clock_video_seg = 0;                                   // B800h colour, B000h monochrome
    uint16_t clock_offset = 0;                                      // first of the eight cells, in bytes
    uint16_t clock_tick_count = 18;                                 // ticks left in this second
    uint16_t clock_skip_count = 100;                                // seconds left until one goes uncounted
    uint8_t clock_attr = 7;                                         // painted on the cells at installation
    char clock_text[8] = {'0', '0', ':', '0', '0', ':', '0', '0'};  // hh:mm:ss
    uint8_t clock_installed = 0;                                    // 1 while installed
};
extern clock_data clock_state;  // the clock's one instance
// Forgets any installation, vectors untouched: for a machine just powered on.
void clock_reset();

// hh:mm:ss (12-hour) in the eight cells from (row, col), counted from the
// time read now; fg 0-15 (+16 blink), bg 0-7 or -1 for black.
void clock_install(int16_t row, int16_t col, int16_t fg, int16_t bg);
void clock_remove();                 // unhooks 1Ch; the last time stays shown
void clock_tick(qox1::pc::regs &r);  // its 1Ch handler

#pragma GCC visibility pop
