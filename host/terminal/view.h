// SPDX-License-Identifier: MIT
// The part of the 25-row page a terminal of 24 rows shows, and how.
#pragma once

#include <cstdint>

namespace qox1::detail {

// The first PC row (0-based) to show on a terminal of `rows` rows (24 or
// 25): the top of the page, or as far down as the cursor's row needs.
// `top` is the one shown now, kept while the cursor is off the page.
int view_top(int top, int cursor_row, int rows);

// A cell shows nothing but its ground: its character is 00h, 20h or FFh,
// or its attribute hides the character (black on black and the like on the
// colour adapter, the invisible attributes on the monochrome one).
bool cell_blank(uint8_t ch, uint8_t attr, int mode);

// What a cell shows behind its character and where it is blank: the
// background colour on the colour adapter (mode 3); reverse, underline or
// neither on the monochrome adapter (mode 7).
int cell_ground(uint8_t attr, int mode);

// Whether rows 1 and 2 of the page fold into one line that shows all of
// both: in each column the two cells have the same ground, and one of them
// is blank (both may be).
bool rows_fold(const uint8_t *page, int mode);

// Whether the environment's QOX1_FOLD lets the view fold: anything but "0",
// or nothing, does.
bool fold_allowed(const char *setting);
bool fold_allowed();

// How the page lies on the terminal's rows. Unfolded: from PC row `top`
// down, as many rows as the terminal has. Folded (24 rows only): rows 1
// and 2 together on the terminal's first row, rows 3-25 on its rows 2-24;
// `top` is then 0.
struct page_view {
    int top = 0;
    bool folded = false;
    bool operator==(const page_view &) const = default;
};

// The view of the next frame on a terminal of `rows` rows: folded when the
// terminal has 24 rows, folding is allowed and rows 1 and 2 fold; else the
// rows that view_top gives, from `shown`, the view the terminal has now.
page_view view_choose(page_view shown, const uint8_t *page, int mode, int cursor_row, int rows, bool may_fold);

// The terminal row (0-based) that shows PC row `row` (0-based) in the
// view, or -1 where none does.
int view_row(page_view view, int row, int rows);

// The page as the view lays it out, to draw from row `view.top`: `page`
// itself, or for a folded view the fold in a buffer of this file's (the
// folded line, then rows 3-25), valid until the next call. Where both
// cells of a column are blank, row 2's is the one shown.
const uint8_t *view_page(page_view view, const uint8_t *page, int mode);

}  // namespace qox1::detail
