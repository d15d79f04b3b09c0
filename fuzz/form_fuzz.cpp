// SPDX-License-Identifier: MIT
// The form loop on the script host: a random list of picture and format
// fields, each over its own buffer fenced by guard bytes, with before and
// after hooks that skip, reject and scribble on the current-field copies,
// then random keys (F2 the line jump), the form entered again each time it
// ends. The hooks always see the field being visited, no field's buffer
// reaches past its own bytes, and the form ends only by a key that ends it.
//
// Input: the field count, then per field its kind, picture or format, hook
// behaviour and bytes, then keys.
#include <cstring>

#include <qox1/qox1.h>
#include <qox1/script.h>
#include "form/value.h"
#include "support.h"

using namespace qox1::detail;

namespace {

constexpr int max_fields = 6;

struct fuzz_field {
    guarded block;
    char picture[24];
    size_t width;
    bool skip;         // the before hook skips the field
    bool scribbles;    // the hooks change the current-field copies
    unsigned rejects;  // the after hook refuses this many edits in a row
    unsigned refused;
    field_def def;
} fields[max_fields];
field_def *list[max_fields + 1];
int count = 0;
bool waits = false;  // some field is edited, and waits for keys

void the_current_field_is_loaded() {
    fuzz_check(cur_form == list, "cur_form changed");
    fuzz_check(cur_field >= 0 && cur_field < count, "cur_field outside the form");
    fuzz_check(field_changed == 0 || field_changed == 1, "field_changed neither 0 nor 1");
    const field_def &f = *list[cur_field];
    fuzz_check(field_data == f.data && field_pic == f.picture && field_row == f.row && field_col == f.col &&
                   field_fg == f.fg && field_bg == f.bg,
               "a hook sees copies that are not its field's");
}

// What a careless hook does: the copies are the application's to change,
// and the editor works from the descriptor.
void scribble() {
    if (!fields[cur_field].scribbles) return;
    field_data = nullptr;
    field_pic = "%";
    field_row = -1, field_col = 200;
}

void before() {
    the_current_field_is_loaded();
    fuzz_field &f = fields[cur_field];
    f.refused = 0;
    if (f.skip) field_ok = 0;
    scribble();
}

void after() {
    the_current_field_is_loaded();
    fuzz_field &f = fields[cur_field];
    fuzz_check(f.block.intact(), "bytes outside a field changed");
    if (f.picture[0] != '%') fuzz_check(f.block.data()[f.width - 1] == 0, "a picture field not ended by 0");
    if (f.refused < f.rejects) {
        ++f.refused;
        field_ok = 0;
    } else {
        f.refused = 0;
    }
    scribble();
}

// A key handler sees what the hooks left in the copies.
void handler() {
    if (!fields[cur_field].scribbles) the_current_field_is_loaded();
}
key_hook f1{KEY_F1, handler};
key_hook f2{KEY_F2, form_jump};
key_hook *const hooks[] = {&f1, &f2, nullptr};

void make_field(fuzz_input &in, int k) {
    static const char *const formats[] = {"%2hd",    "%6d",   "%6u", "%9ld",   "%9lu",   "%9.3f",
                                          "%13.3lf", "%5.1f", "%4d", "%3.0lf", "%9.3Lf", "%x"};
    static const char letters[] = "!!**AAXXYYhh9999()-/ .";
    fuzz_field &f = fields[k];
    std::memset(f.picture, 0, sizeof f.picture);
    uint8_t kind = in.byte();
    if (kind & 1) {
        std::strcpy(f.picture, formats[in.below(sizeof formats / sizeof formats[0])]);
        value_type t = format_type(f.picture);
        f.width = t == value_type::i16 || t == value_type::u16        ? 2
                  : t == value_type::f64 || t == value_type::f64_long ? 8
                                                                      : 4;
    } else {
        size_t n = 1 + in.below(20);
        for (size_t j = 0; j < n; ++j)
            f.picture[j] = letters[in.below(sizeof letters - 1)];
        f.width = n + 1;
    }
    f.skip = (kind & 0x06) == 0x06;
    f.scribbles = kind & 0x40;
    f.rejects = (kind >> 3) & 3;
    f.refused = 0;
    f.block.arm(f.width);
    for (size_t j = 0; j < f.width; ++j)
        f.block.data()[j] = in.byte();
    bool hooked = kind & 0x20;
    f.def = {f.block.data(),
             f.picture,
             int16_t(3 + 3 * k),
             int16_t(20 + in.below(10)),
             0,
             15,
             hooked ? before : nullptr,
             hooked ? after : nullptr};
    list[k] = &f.def;
}

void body() {
    for (;;) {
        cur_form = list;
        int r = form_edit(list, hooks);
        fuzz_check((r != 0 && fuzz_ends_edit(r)) || (!waits && r == 0), "the form ended by a key that ends nothing");
        for (int k = 0; k < count; ++k)
            fuzz_check(fields[k].block.intact(), "bytes outside a field changed");
        if (!waits) return;  // it would end again at once, forever
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input in{data, size};
    uint8_t settings = in.byte();
    fuzz_power_on(settings & 4 ? 7 : 3);
    insert_mode = settings & 2 ? 1 : 0;
    count = int(in.below(max_fields + 1));
    for (int k = 0; k < count; ++k)
        make_field(in, k);
    list[count] = nullptr;
    waits = false;
    for (int k = 0; k < count; ++k) {
        const fuzz_field &f = fields[k];
        bool refused = f.picture[0] == '%' && format_type(f.picture) == value_type::none;
        if (!(f.skip && f.def.before) && !refused) waits = true;
    }

    script_start(body);
    for (int typed = 0; !in.empty() && typed < 4000; ++typed)
        script_key(fuzz_key(in));
    script_run();
    for (int k = 0; k < count; ++k) {
        fuzz_check(fields[k].block.intact(), "bytes outside a field changed");
        fields[k].block.release();
    }
    return 0;
}
