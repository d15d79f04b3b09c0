// SPDX-License-Identifier: MIT
// The 24-row view of the 25-row page: the top or the bottom of it, or the
// whole page with rows 1 and 2 folded into one line.
#include "host/terminal/view.h"

#include <cstdlib>
#include <cstring>

#include <qox1/services.h>
#include "host/cell_style.h"

namespace qox1::detail {

using namespace qox1::pc;

int view_top(int top, int cursor_row, int rows) {
    if (rows >= screen_rows) return 0;
    // The top of the page whenever the cursor is there: only the cursor's
    // own visit to the bottom row moves the view, and only for that long.
    if (cursor_row >= 0 && cursor_row < screen_rows) top = cursor_row < rows ? 0 : cursor_row - rows + 1;
    return top < 0 ? 0 : top > screen_rows - rows ? screen_rows - rows : top;
}

bool cell_blank(uint8_t ch, uint8_t attr, int mode) {
    if (ch == 0x00 || ch == 0x20 || ch == 0xFF) return true;
    if (mode == 7) return style_of(attr, 7, 16).invisible;
    // A dim foreground the colour of the background; a bright one always
    // differs from it.
    return (attr & 0x0F) == ((attr >> 4) & 0x07);
}

int cell_ground(uint8_t attr, int mode) {
    if (mode != 7) return (attr >> 4) & 0x07;
    cell_style s = style_of(attr, 7, 16);
    return s.reverse ? 1 : s.underline ? 2 : 0;
}

namespace {

// How one column folds: 1 row 1's cell shows, 2 row 2's, 0 neither can
// without hiding something of the other.
int fold_cell(const uint8_t *one, const uint8_t *two, int mode) {
    if (cell_ground(one[1], mode) != cell_ground(two[1], mode)) return 0;
    if (cell_blank(one[0], one[1], mode)) return 2;
    if (cell_blank(two[0], two[1], mode)) return 1;
    return 0;
}

constinit uint8_t folded_page[screen_bytes];

}  // namespace

bool rows_fold(const uint8_t *page, int mode) {
    for (int c = 0; c < screen_cols; ++c)
        if (fold_cell(page + c * cell_bytes, page + row_bytes + c * cell_bytes, mode) == 0) return false;
    return true;
}

bool fold_allowed(const char *setting) { return !(setting && std::strcmp(setting, "0") == 0); }

// Looked up at each frame, so that a program may set it for itself with
// setenv, even after its first screen.
bool fold_allowed() { return fold_allowed(std::getenv("QOX1_FOLD")); }

page_view view_choose(page_view shown, const uint8_t *page, int mode, int cursor_row, int rows, bool may_fold) {
    if (rows == screen_rows - 1 && may_fold && rows_fold(page, mode)) return {0, true};
    // Back from a fold the view starts from the top again.
    return {view_top(shown.folded ? 0 : shown.top, cursor_row, rows), false};
}

int view_row(page_view view, int row, int rows) {
    if (row < 0 || row >= screen_rows) return -1;
    if (view.folded) return row == 0 ? 0 : row - 1;
    row -= view.top;
    return row >= 0 && row < rows ? row : -1;
}

const uint8_t *view_page(page_view view, const uint8_t *page, int mode) {
    if (!view.folded) return page;
    for (int c = 0; c < screen_cols; ++c) {
        const uint8_t *one = page + c * cell_bytes, *two = one + row_bytes;
        std::memcpy(folded_page + c * cell_bytes, fold_cell(one, two, mode) == 1 ? one : two, cell_bytes);
    }
    std::memcpy(folded_page + row_bytes, page + 2 * row_bytes, size_t(screen_rows - 2) * row_bytes);
    std::memset(folded_page + (screen_rows - 1) * row_bytes, 0, row_bytes);
    return folded_page;
}

}  // namespace qox1::detail
