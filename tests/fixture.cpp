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
    cur_form = nullptr;
    cur_field = 0;
    field_data = nullptr;
    field_pic = nullptr;
    field_row = field_col = 0;
    field_fg = field_bg = 0;
    field_ok = 0;
    field_changed = 0;
    insert_mode = 0;
}
