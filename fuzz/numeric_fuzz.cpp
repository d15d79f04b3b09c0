// SPDX-License-Identifier: MIT
// Numeric-format fields on the script host: a random format (flags, width,
// precision, length modifier, conversion) over a number fenced by guard
// bytes, any bits in the number, then random keys, the field entered again
// each time it ends. Only the number's own bytes may change, and only when
// the user edited it; the field then shows the number as printf shows a
// value of the type the format names.
//
// Input: a settings byte, the format's parts, the number's bytes, then keys.
#include <cstdio>
#include <cstring>
#include <string>

#include <qox1/qox1.h>
#include <qox1/script.h>
#include "form/value.h"
#include "support.h"

using namespace qox1::detail;

namespace {

constexpr int row = 5, col = 4;

guarded block;
char format[40];
size_t width = 0;  // of the number's bytes

void ignore() {}
key_hook f1{KEY_F1, ignore};
key_hook *const f1_only[] = {&f1, nullptr};

void make_format(fuzz_input &in) {
    static const char *const lengths[] = {"", "", "", "h", "l", "l", "L", "hh", "ll", "j", "z", "t", "q"};
    static const char conversions[] = "dddduuuufffxis";
    std::string f = "%";
    for (unsigned k = in.below(3); k > 0; --k)
        f += "-+ #0"[in.below(5)];
    unsigned w = in.byte();
    if (w < 200) f += std::to_string(w % 90);  // 0 and above 81 are refused
    if (in.byte() & 1) f += "." + std::to_string(in.below(12));
    f += lengths[in.below(sizeof lengths / sizeof lengths[0])];
    f += conversions[in.below(sizeof conversions - 1)];
    std::snprintf(format, sizeof format, "%s", f.c_str());
}

size_t width_of(value_type t) {
    switch (t) {
    case value_type::i16:
    case value_type::u16: return 2;
    case value_type::i32:
    case value_type::u32:
    case value_type::f32: return 4;
    default: return 8;
    }
}

template <class T>
std::string print(T v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

template <class T>
T load(const unsigned char *d) {
    T v;
    std::memcpy(&v, d, sizeof v);
    return v;
}

// The text printf makes of the stored number, handed over as the type its
// length modifier makes printf read.
std::string shown_as_printf(const unsigned char *d, value_type t) {
    size_t len = std::strlen(format);
    char m = len >= 3 ? format[len - 2] : 0;
    bool ll = m == 'l' && len >= 4 && format[len - 3] == 'l';
    bool wide = m == 'L' || m == 'j' || m == 'q' || ll;  // long long, or intmax_t
    bool size = m == 'z' || m == 't';
    bool long_double = m == 'L' || m == 'q' || ll;  // as the C library reads floats
    switch (t) {
    case value_type::i16: {
        int16_t v = load<int16_t>(d);
        return wide ? print((long long)v) : size ? print(long(v)) : print(int(v));
    }
    case value_type::u16: {
        uint16_t v = load<uint16_t>(d);
        return wide ? print((unsigned long long)v) : size ? print((unsigned long)v) : print(unsigned(v));
    }
    case value_type::i32: return print(long(load<int32_t>(d)));
    case value_type::u32: return print((unsigned long)load<uint32_t>(d));
    case value_type::f32: {
        float v = load<float>(d);
        return long_double ? print((long double)v) : print(double(v));
    }
    case value_type::f64:
    case value_type::f64_long: {
        double v = load<double>(d);
        return long_double ? print((long double)v) : print(v);
    }
    case value_type::none: break;
    }
    return "";
}

void body() {
    value_type type = format_type(format);
    unsigned char before[8];
    for (;;) {
        std::memcpy(before, block.data(), width);
        field_row = row, field_col = col;
        field_changed = 0;
        scr_color(15, 1);
        scr_goto(row, col);
        int key = field_edit(block.data(), format, f1_only);
        fuzz_check(block.intact(), "bytes outside the number changed");
        bool same = std::memcmp(before, block.data(), width) == 0;
        if (key == 0) {
            fuzz_check(same, "a key handler's key stored the number");
            continue;
        }
        if (!field_changed) fuzz_check(same, "a number not edited changed");
        // A format the field cannot use is refused at once, keys unread.
        if (script_row(row).compare(col - 1, 7, "*ERROR*") == 0) {
            fuzz_check(key == KEY_ENTER && same, "a refused format did more than refuse");
            return;
        }
        fuzz_check(type != value_type::none, "a format that names no type was used");
        std::string want = shown_as_printf(block.data(), type);
        if (want.size() <= size_t(80 - col))
            fuzz_check(script_row(row).substr(col - 1, want.size()) == want, "the field shows other than printf");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input in{data, size};
    uint8_t settings = in.byte();
    fuzz_power_on(settings & 4 ? 7 : 3);
    insert_mode = settings & 2 ? 1 : 0;
    make_format(in);
    width = width_of(format_type(format));
    block.arm(width);
    for (size_t j = 0; j < width; ++j)
        block.data()[j] = in.byte();

    script_start(body);
    for (int typed = 0; !in.empty() && typed < 4000; ++typed)
        script_key(fuzz_key(in));
    script_run();
    fuzz_check(block.intact(), "bytes outside the number changed");
    block.release();
    return 0;
}
