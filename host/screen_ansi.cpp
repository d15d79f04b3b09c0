// SPDX-License-Identifier: MIT
// A screen as ANSI text: the terminal host's own colours and attributes.
#include <qox1/screenshot.h>

#include <qox1/services.h>

#include "host/cell_style.h"
#include "host/cp437.h"

using namespace qox1::detail;

using namespace qox1::pc;

namespace {

// Builds terminal text from a screen image, row by row, writing a cell's colour code only where it
// differs from the one before it. Each code begins with a reset (0), so it stands apart from
// earlier ones; foreground 12, for instance, gives 94.
std::string sgr(const cell_style &s) {
    std::string out = "\x1b[0";
    if (s.bold) out += ";1";
    if (s.underline) out += ";4";
    if (s.blink) out += ";5";
    if (s.reverse) out += ";7";
    if (s.invisible) out += ";8";
    if (s.fg >= 0) out += ";", out += std::to_string(s.fg < 8 ? 30 + s.fg : 90 + s.fg - 8);
    if (s.bg >= 0) out += ";", out += std::to_string(40 + s.bg);
    return out + "m";
}

}  // namespace

std::string screen_ansi(const screen_image &s) {
    std::string out;
    for (int r = 0; r < screen_rows; ++r) {
        // Starts empty on each row because the row before ended in a reset.
        std::string last;
        for (int c = 0; c < screen_cols; ++c) {
            const uint8_t *cell = s.cells + (r * screen_cols + c) * 2;
            std::string code = sgr(style_of(cell[1], s.mode, 16));
            if (code != last) out += code, last = code;
            cp437_put_utf8(out, cell[0]);
        }
        out += "\x1b[0m\n";
    }
    return out;
}
