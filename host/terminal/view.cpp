// SPDX-License-Identifier: MIT
// The 24-row view of the 25-row page.
#include "host/terminal/view.h"

#include <qox1/services.h>

namespace qox1::detail {

using namespace qox1::pc;

int view_top(int top, int cursor_row, int rows) {
    if (rows >= screen_rows) return 0;
    // The top of the page whenever the cursor is there: only the cursor's
    // own visit to the bottom row moves the view, and only for that long.
    if (cursor_row >= 0 && cursor_row < screen_rows) top = cursor_row < rows ? 0 : cursor_row - rows + 1;
    return top < 0 ? 0 : top > screen_rows - rows ? screen_rows - rows : top;
}

}  // namespace qox1::detail
