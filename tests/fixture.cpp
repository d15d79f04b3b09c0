#include "fixture.h"

void machine_test::power_on(const script_setup &setup) {
    script_power_on(setup);
    // The library's module state, as a freshly started program has it.
    prev_video_vector = nullptr;
    cur_attr = 0;
    colour_flag = 0;
    menu_fg = 15, menu_bg = 0, menu_hi_fg = 0, menu_hi_bg = 15;
    menu_desc_row = 25, menu_desc_col = 1, menu_desc_width = 80;
    menu_desc_fg = 15, menu_desc_bg = 0;
    saver_state = {};
    clock_state = {};
}
