// The screen blanker and the on-screen clock, run from the timer-tick (1Ch)
// and keyboard (09h) interrupts beside the program.
#pragma once

#include <cstdint>

#include "pc/pc.h"

void saver_install(int16_t n);  // blanks after 2 x n ticks without a key
void saver_remove();
void saver_tick(regs &r);
void saver_key(regs &r);

void clock_install(int16_t row, int16_t col, int16_t fg, int16_t bg);
void clock_remove();
void clock_tick(regs &r);
