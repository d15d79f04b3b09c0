// SPDX-License-Identifier: MIT
// Pictures of a screen: SVG for documents and web pages, ANSI text for a
// terminal. Both take a screen_image, so they draw the script host's live
// screen (script_capture()) as readily as one read from a screen file.
// What they show is described in docs/screenshots.md.
#pragma once

#include <string>

#include <qox1/golden.h>

#pragma GCC visibility push(default)  // exported from a shared library

// An SVG picture of 720 x 400 pixels: 80 x 25 cells of 9 x 16 in the PC's
// 16 colours, line drawing and blocks drawn as shapes, the text in runs of
// <text> elements, blinking cells and the cursor blinking.
std::string screen_svg(const screen_image &s);

// The screen as UTF-8 text with ANSI colour sequences, 25 lines; `cat`
// shows it in colour on a terminal of 16 colours.
std::string screen_ansi(const screen_image &s);

#pragma GCC visibility pop
