// SPDX-License-Identifier: MIT
// The machine's services by name: the interrupt vectors, the function
// numbers (AH) of BIOS video and of DOS, and the text screen's geometry.
// Both the machine and its callers use these, so that a number means one
// thing everywhere.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)  // exported from a shared library

namespace qox1::pc {

// ---- interrupt vectors ------------------------------------------------------

constexpr int vec_timer = 0x08;      // timer tick (hardware); chains to vec_user_tick
constexpr int vec_keyboard = 0x09;   // key press or release (hardware)
constexpr int vec_video = 0x10;      // BIOS video
constexpr int vec_user_tick = 0x1C;  // the place for tick handlers
constexpr int vec_dos = 0x21;        // DOS
constexpr int vec_break = 0x23;      // break handler: ends the program

// ---- BIOS video functions (AH for vec_video) --------------------------------

constexpr uint8_t video_set_mode = 0x00;          // AL mode
constexpr uint8_t video_set_cursor_shape = 0x01;  // CH start, CL end scan line
constexpr uint8_t video_set_cursor = 0x02;        // BH page, DH row, DL column
constexpr uint8_t video_read_cursor = 0x03;       // BH page -> DH, DL position; CH, CL shape
constexpr uint8_t video_scroll_up = 0x06;         // AL lines, BH blank attribute, CH CL - DH DL window
constexpr uint8_t video_scroll_down = 0x07;       // as video_scroll_up
constexpr uint8_t video_write_char_attr = 0x09;   // AL char, BH page, BL attribute, CX count
constexpr uint8_t video_write_char = 0x0A;        // AL char, BH page, CX count
constexpr uint8_t video_teletype = 0x0E;          // AL char
constexpr uint8_t video_get_mode = 0x0F;          // -> AL mode, AH columns, BH active page

// ---- DOS functions (AH for vec_dos) -----------------------------------------

constexpr uint8_t dos_console_output = 0x06;  // DL char (only the bell, 07h, sounds)
constexpr uint8_t dos_read_key = 0x07;        // -> AL char, no echo; an extended key as 0, then its scan code
constexpr uint8_t dos_key_status = 0x0B;      // -> AL FFh when a key waits, else 0
constexpr uint8_t dos_set_vector = 0x25;      // AL vector, vec handler
constexpr uint8_t dos_get_date = 0x2A;        // -> CX year, DH month, DL day, AL weekday
constexpr uint8_t dos_get_time = 0x2C;        // -> CH hour, CL minute, DH second, DL hundredths
constexpr uint8_t dos_get_vector = 0x35;      // AL vector -> vec handler

// ---- ports ------------------------------------------------------------------

constexpr uint16_t port_colour_status = 0x3DA;  // bit 0: in a retrace

// ---- the text screen --------------------------------------------------------

constexpr int screen_cols = 80;
constexpr int screen_rows = 25;
constexpr int screen_cells = screen_cols * screen_rows;  // 2000
constexpr int cell_bytes = 2;                            // character, then attribute
constexpr int row_bytes = screen_cols * cell_bytes;      // 160
constexpr int screen_bytes = screen_rows * row_bytes;    // 4000: one page, as scr_store copies it
constexpr uint16_t mono_segment = 0xB000;                // mode 7
constexpr uint16_t colour_segment = 0xB800;              // the colour text modes
constexpr int mode_colour = 3, mode_mono = 7;

// The segment of page 0 in a text mode.
constexpr uint16_t video_segment_of(int mode) { return mode >= mode_mono ? mono_segment : colour_segment; }

// The bytes a saved window of rows x cols cells takes, as win_store copies it.
constexpr int window_bytes(int rows, int cols) { return rows * cols * cell_bytes; }

// The segment of page 0 in the current video mode, as BIOS video reports it.
uint16_t video_segment();

}  // namespace qox1::pc

#pragma GCC visibility pop
