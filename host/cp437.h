// SPDX-License-Identifier: MIT
// The PC's character set (code page 437) as Unicode, and the stand-ins used
// where the terminal's locale cannot show a character. Both hosts and the
// screen files share this one table, so a screen reads the same everywhere.
#pragma once

#include <cstdint>
#include <string>

namespace qox1::detail {

// Unicode for each code 00h-FFh. Code 0 maps to 0: a NUL cell shows blank.
extern const char32_t cp437_unicode[256];

// The code 80h-FFh that shows Unicode character u, or 0. Only the upper
// half is looked up: the glyphs of 01h-1Fh stand for control characters,
// and typing one of them must not turn into Ctrl+letter.
uint8_t cp437_from_unicode(char32_t u);

// Appends code c as UTF-8, code 0 as a blank, as screen files and pictures
// show it.
void cp437_put_utf8(std::string &out, uint8_t c);

// The code 01h-FFh whose glyph is u, over the whole table (ASCII as itself,
// the control-code glyphs included), or -1. No code shows as U+0000.
int cp437_code(char32_t u);

// The VT100 line-drawing letter (as in terminfo's acsc) that best draws
// code c: lines, corners, tees, shades, blocks, arrows; 0 where none fits.
char cp437_acs_letter(uint8_t c);

// A printable ASCII character that stands for code c.
char cp437_ascii(uint8_t c);

}  // namespace qox1::detail
