// The demonstration program's own routines.
#pragma once

#include <qox1/qox1.h>

// The frame every screen shares, and the message row.
void frame_draw(const char *title);
void msg_line(const char *text);
int closing_screen();

// The two demonstration screens.
void character_demo();
void numeric_demo();
