// SPDX-License-Identifier: MIT
// The library's state as a whole back to its start: each module's reset.
#include <qox1/qox1.h>

void qox1_reset() {
    scr_reset();
    key_reset();
    mouse_state_reset();
    menu_reset();
    form_reset();
    saver_reset();
    clock_reset();
    date_reset();
}
