// SPDX-License-Identifier: MIT
// The demonstration program's own routines.
#pragma once

#include <qox1/qox1.h>

using namespace qox1::pc;

// The frame every screen shares, and the message row.
void frame_draw(const char *title);
// Where "F1 Help" and "F2 Jump" stand on row 25: a click there is the key.
extern const mouse_area *const function_key_areas[];
void msg_line(const char *text);
int closing_screen();

// A pop-up covers 5 rows of 41 cells, a character and an attribute each.
constexpr int popup_bytes = window_bytes(5, 41);
// Shows text at column left + indent of the middle row of a framed box,
// red on white, at (top, left); waits for a key, puts back the screen kept
// in under and returns the key.
int popup(int top, int left, int indent, const char *text, uint8_t (&under)[popup_bytes]);

// The two demonstration screens.
void character_demo();
void numeric_demo();
