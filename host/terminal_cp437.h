// The PC's character set (code page 437) as Unicode, and the stand-ins used
// where the terminal's locale cannot show a character.
#pragma once

#include <cstdint>

// Unicode for each code 00h-FFh. Code 0 maps to 0: a NUL cell shows blank.
extern const char32_t cp437_unicode[256];

// The code 80h-FFh that shows Unicode character u, or 0. Only the upper
// half is looked up: the glyphs of 01h-1Fh stand for control characters,
// and typing one of them must not turn into Ctrl+letter.
uint8_t cp437_from_unicode(char32_t u);

// The VT100 line-drawing letter (as in terminfo's acsc) that best draws
// code c: lines, corners, tees, shades, blocks, arrows; 0 where none fits.
char cp437_acs_letter(uint8_t c);

// A printable ASCII character that stands for code c.
char cp437_ascii(uint8_t c);
