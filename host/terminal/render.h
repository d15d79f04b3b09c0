// SPDX-License-Identifier: MIT
// The terminal host's renderer: keeps what the terminal shows, cell by cell,
// with its attributes and cursor, and turns the next page into the fewest
// bytes that make the terminal show it, then sends them. Knows terminals only
// through the strings it is given (from terminfo), so it runs without one.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qox1/services.h>
#include "host/terminal/output.h"

namespace qox1::detail {

// The counted forms of moves and of erasing and repeating, expanded for a
// count the first time it is needed.
enum render_param {
    param_cuf,  // the cursor n to the right
    param_cub,  // n to the left
    param_cuu,  // n up
    param_cud,  // n down
    param_vpa,  // to row n of its column
    param_ech,  // n cells blank from the cursor, which stays
    param_rep,  // the character just written n more times
    param_count
};

// How the terminal draws, as strings already expanded for each argument.
// An empty string is a capability the terminal lacks; the renderer then
// does without it.
struct render_caps {
    char cup[pc::screen_rows][pc::screen_cols][12]{};  // the cursor to row, column; "" until first needed
    // Fills in cup[row][col] the first time it is needed: expanding all of
    // them at start-up would cost more than the first screen.
    void (*cup_fill)(int row, int col, char *dst, size_t size) = nullptr;
    // hpa[col] in the same way, when the terminal has hpa at all.
    void (*hpa_fill)(int col, char *dst, size_t size) = nullptr;
    char hpa[pc::screen_cols][8]{};  // the cursor to a column of its row ("" if none)
    char cub1[8]{};                  // the cursor one to the left
    char cuf1[8]{}, cuu1[8]{};       // one to the right, one up
    char cud1[8]{};                  // one down, in the same column (not a newline that returns)
    char cr[4]{};                    // to the row's first column
    char el[8]{};                    // the rest of the row blank, in the background of now
    // param[kind][n], filled by param_fill the first time it is needed, for
    // the kinds that has_param says the terminal has (n up to 80).
    char param[param_count][pc::screen_cols + 1][8]{};
    bool has_param[param_count]{};
    void (*param_fill)(int kind, int n, char *dst, size_t size) = nullptr;
    char sc[8]{}, rc[8]{};  // the cursor, attributes and character set saved, and back
    char setaf[16][24]{};   // foreground colour n ("" past the terminal's count)
    char setab[8][24]{};    // background colour n
    char sgr0[24]{}, bold[12]{}, blink[12]{}, rev[12]{}, smul[12]{};
    char bold_off[12]{}, blink_off[12]{}, rev_off[12]{}, ul_off[12]{};  // each attribute alone off
    char smacs[12]{}, rmacs[12]{};                                      // into and out of the line-drawing set
    char civis[16]{}, cnorm[16]{};                                      // cursor hidden, shown
    char block[12]{}, underline[12]{};                                  // cursor shapes ("" if it cannot)
    bool colour = false;                                                // colours at all
    int colours = 8;                                                    // 8 or 16 foregrounds
    bool last_cell_scrolls = false;                                     // writing the bottom right cell scrolls
    // After the last column the cursor waits there, and the next character
    // goes to the next row's first column (am and xenl).
    bool wraps_late = false;
    int rows = pc::screen_rows;  // the terminal's rows
    int cols = pc::screen_cols;  // and columns: an erase to the end of a row reaches them all
};

// How one PC code shows: its bytes in the locale, and whether it is a
// line-drawing character.
struct render_glyph {
    char bytes[5]{};
    uint8_t len = 0;
    bool acs = false;
};

// The renderer's caps and glyphs, filled by its user before the first frame.
extern constinit render_caps rcaps;
extern constinit render_glyph rglyphs[256];

// What the terminal shows is unknown (the screen was cleared or written by
// someone else): the next frame sends everything. `cleared` says the
// terminal was just cleared to its own colours with the cursor at the top
// left, so that nothing beyond that needs sending.
void render_forget(bool cleared = false);

// The cursor as the PC shows it: hidden, block or underline.
enum render_cursor { cursor_hidden, cursor_block, cursor_underline };

// Builds the bytes that take the terminal from what it shows to `rows` rows
// of the page (80 x 25 cells of character and attribute, from row `top`),
// the cursor at (row, col) of the terminal and of the given look; mode is
// the PC's adapter (3 or 7). Returns the bytes, valid until the next call;
// `len` is 0 when the terminal shows it all already. With `ready`, the
// terminal's attributes are left as the cell under a shown cursor has them,
// so that a character typed next needs none.
const char *render_frame(const uint8_t *page, int mode, int top, int rows, int row, int col, render_cursor look,
                         size_t &len, bool ready = false);

// Sends `ahead` (bytes that go first), then the frame render_frame built, to
// the terminal on `fd`, in one write where it takes them all. Returns whether
// all of it went out. When not, the terminal shows neither the old page nor
// the new one: what it shows is forgotten, so that the next frame draws the
// page whole.
bool render_send(int fd, const char *ahead, size_t ahead_len, const char *frame, size_t len,
                 const output_calls &calls = {});

}  // namespace qox1::detail
