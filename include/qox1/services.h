// SPDX-License-Identifier: MIT
// The machine's services by name: the interrupt vectors, the function
// numbers of BIOS video, the BIOS keyboard, DOS and the mouse driver, and the
// text screen's geometry.
// Both the machine and its callers use these, so that a number means one
// thing everywhere.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)  // exported from a shared library

namespace qox1::pc {

// ---- interrupt vectors ------------------------------------------------------

constexpr int vec_timer = 0x08;        // timer tick (hardware); chains to vec_user_tick
constexpr int vec_keyboard = 0x09;     // key press or release (hardware)
constexpr int vec_video = 0x10;        // BIOS video
constexpr int vec_key_service = 0x16;  // BIOS keyboard services
constexpr int vec_user_tick = 0x1C;    // the place for tick handlers
constexpr int vec_dos = 0x21;          // DOS
constexpr int vec_break = 0x23;        // break handler: ends the program
constexpr int vec_mouse = 0x33;        // the mouse driver
constexpr int vec_mouse_irq = 0x74;    // the mouse moved or a button changed (hardware, IRQ 12)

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

// ---- BIOS keyboard functions (AH for vec_key_service) -----------------------

constexpr uint8_t key_service_store = 0x05;  // CH scan code, CL char -> AL 0 stored, 1 the buffer is full

// ---- DOS functions (AH for vec_dos) -----------------------------------------

constexpr uint8_t dos_console_output = 0x06;  // DL char (only the bell, 07h, sounds)
constexpr uint8_t dos_read_key = 0x07;        // -> AL char, no echo; an extended key as 0, then its scan code
constexpr uint8_t dos_key_status = 0x0B;      // -> AL FFh when a key waits, else 0
constexpr uint8_t dos_set_vector = 0x25;      // AL vector, vec handler
constexpr uint8_t dos_get_date = 0x2A;        // -> CX year, DH month, DL day, AL weekday
constexpr uint8_t dos_get_time = 0x2C;        // -> CH hour, CL minute, DH second, DL hundredths
constexpr uint8_t dos_get_vector = 0x35;      // AL vector -> vec handler

// ---- mouse driver functions (AX for vec_mouse) -----------------------------
// Positions are in the driver's pixels: mouse_cell_pixels to a cell each way,
// (0, 0) the top left cell, x the column and y the row.

constexpr uint16_t mouse_driver_reset = 0x0000;        // -> AX FFFFh and BX buttons, or AX 0: no mouse
constexpr uint16_t mouse_driver_show = 0x0001;         // the pointer's show count up (shown at 0)
constexpr uint16_t mouse_driver_hide = 0x0002;         // the show count down
constexpr uint16_t mouse_driver_position = 0x0003;     // -> BL buttons held, BH wheel steps since, CX x, DX y
constexpr uint16_t mouse_driver_move_to = 0x0004;      // CX x, DX y
constexpr uint16_t mouse_driver_presses = 0x0005;      // BX button -> AX held, BX presses since, CX DX the last one
constexpr uint16_t mouse_driver_releases = 0x0006;     // as mouse_driver_presses, for releases
constexpr uint16_t mouse_driver_set_handler = 0x000C;  // CX event mask, vec handler (null: none)
constexpr uint16_t mouse_driver_wheel_api = 0x0011;    // -> AX 574Dh, CX bit 0: a wheel is reported
constexpr uint16_t mouse_driver_disable = 0x001F;      // -> AX 001Fh; no events until enabled or reset
constexpr uint16_t mouse_driver_enable = 0x0020;       // -> AX 0020h
constexpr uint16_t mouse_driver_soft_reset = 0x0021;   // as mouse_driver_reset; AX 0021h with no mouse

// The event mask (CX for mouse_driver_set_handler, AX to the handler). The
// handler is called with BL the buttons held (bit 0 left, 1 right, 2
// middle), BH the wheel steps (signed: + towards the user) and CX, DX the
// position.
constexpr uint16_t mouse_moved = 0x01;
constexpr uint16_t mouse_left_pressed = 0x02;
constexpr uint16_t mouse_left_released = 0x04;
constexpr uint16_t mouse_right_pressed = 0x08;
constexpr uint16_t mouse_right_released = 0x10;
constexpr uint16_t mouse_middle_pressed = 0x20;
constexpr uint16_t mouse_middle_released = 0x40;
constexpr uint16_t mouse_wheel_moved = 0x80;

constexpr int mouse_cell_pixels = 8;  // text modes: 640 x 200 pixels for 80 x 25 cells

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
