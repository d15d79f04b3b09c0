// SPDX-License-Identifier: MIT
// The part of the 25-row page a terminal of 24 rows shows.
#pragma once

namespace qox1::detail {

// The first PC row (0-based) to show on a terminal of `rows` rows (24 or
// 25): the top of the page, or as far down as the cursor's row needs.
// `top` is the one shown now, kept while the cursor is off the page.
int view_top(int top, int cursor_row, int rows);

}  // namespace qox1::detail
