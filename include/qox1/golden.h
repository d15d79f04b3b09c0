// SPDX-License-Identifier: MIT
// Golden screens: a whole 80 x 25 screen kept as a text file in a
// repository, and a test that compares the script host's screen with it.
// The file format is described in docs/golden-screens.md; the reader and
// the writer are exact inverses, so a screen survives a round trip byte for
// byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include <qox1/services.h>

#pragma GCC visibility push(default)  // exported from a shared library

// Everything a person sees of a text screen: the adapter's mode (3 colour,
// 7 monochrome), the 4000 bytes of the page (character, attribute, row by
// row), the BIOS cursor (0-based, as the BIOS keeps it, 0-255 each) and the
// cursor's start and end scan lines.
struct screen_image {
    int mode = 3;
    uint8_t cells[qox1::pc::screen_bytes] = {};
    int cursor_row = 0, cursor_col = 0;
    int shape_start = 6, shape_end = 7;
};

// Two screens are the same when mode, cells, cursor and shape all are.
inline bool operator==(const screen_image &a, const screen_image &b) {
    return a.mode == b.mode && std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 && a.cursor_row == b.cursor_row &&
           a.cursor_col == b.cursor_col && a.shape_start == b.shape_start && a.shape_end == b.shape_end;
}
inline bool operator!=(const screen_image &a, const screen_image &b) { return !(a == b); }

// The script host's machine as it shows now.
screen_image script_capture();

// The file text of a screen, and back. screen_parse fills `out` and returns
// true, or returns false with `error` as "NAME:LINE: what is wrong".
std::string screen_format(const screen_image &s);
bool screen_parse(const std::string &text, screen_image &out, std::string &error, const char *name = "screen");

// Reading and writing a screen file; errors name the file (and the line).
bool screen_load(const char *path, screen_image &out, std::string &error);
bool screen_save(const char *path, const screen_image &s, std::string &error);

// A readable account of how `actual` differs from `expected`: the rows whose
// text differs, expected above actual; attribute differences by cell with
// both values; the cursor, its shape and the mode. Empty when they are equal.
std::string screen_diff(const screen_image &expected, const screen_image &actual);

// Compares the script host's screen with the screen file at `path`. True
// when they are the same. Otherwise false, with the difference (or what is
// wrong with the file: missing, truncated, malformed, with its line) in
// *report, or on standard error when report is null.
//
// With QOX1_UPDATE_GOLDEN=1 in the environment the file is written instead
// (when it is missing or differs; one line on standard error says so) and
// the result is true unless the file cannot be written.
bool script_golden(const char *path, std::string *report = nullptr);

#pragma GCC visibility pop
