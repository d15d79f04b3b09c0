// SPDX-License-Identifier: MIT
// The numbers behind format fields: which type a format names, and how a
// value of that type is printed, tested for zero and read back. The widths
// are part of the record layouts, so they are fixed whatever the host's own
// integer sizes.
#pragma once

namespace qox1::detail {

enum class value_type {
    none,      // not a format this library can use
    i16,       // "%6d", "%2hd"
    u16,       // "%6u"
    i32,       // "%9ld"
    u32,       // "%9lu"
    f32,       // "%9.3f"
    f64,       // "%13.3lf"
    f64_long,  // "%13.3Lf": stored as a double, handed to printf as a long double
};

value_type format_type(const char *format);

// Prints the value at data with format into buf (size bytes, size > 0), cut
// to fit; returns the length of the uncut text. The value is handed to
// printf as the type the format's length modifier makes it read, and a
// real number's point is shown as field_point. A format whose conversion is
// not the 'd', 'u' or 'f' at its end, or that has more than one, prints
// nothing: printf would read what it was not given.
int value_print(char *buf, int size, const char *format, value_type type, const void *data);

bool value_is_zero(value_type type, const void *data);

// field_point when it differs from the C library's '.', else 0: the
// character numbers are shown and typed with in place of the point.
char other_point();

// Reads text as the type's scanf conversion would and stores the result at
// data; a number beyond the type's range stores the nearest value it has.
void value_read(const char *text, value_type type, void *data);

}  // namespace qox1::detail
