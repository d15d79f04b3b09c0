// SPDX-License-Identifier: MIT
// The numbers behind format fields: the type a format names, and a value of
// that type printed, tested for zero and read back at its fixed width.
#include "form/value.h"

#include <sys/types.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <qox1/form.h>

namespace qox1::detail {

namespace {

// Record fields need not be aligned for their type: copy, never cast.
template <class T>
T load(const void *data) {
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

template <class T>
void save(void *data, T v) {
    std::memcpy(data, &v, sizeof v);
}

// strtoll reads what "%d" and "%u" read (a "%u" takes a sign too) and,
// unlike sscanf, is defined when the digits overflow: it saturates.
long long read_integer(const char *text, long long lo, long long hi) {
    long long v = std::strtoll(text, nullptr, 10);
    return v < lo ? lo : v > hi ? hi : v;
}

// Only overflow gives an infinity here: the editing picture lets no
// letters through.
template <class T>
T finite(T v, T max) {
    return std::isinf(v) ? std::copysign(max, v) : v;
}

// What printf reads for a format: each length modifier makes it read
// another type, whatever the type the value is stored with.
enum class printf_reads {
    nothing,  // no conversion: the value is not read at all
    unsafe,   // a conversion other than the one at the end, or a '*'
    plain,    // int, unsigned, or double
    l,        // long, unsigned long (double for 'f')
    ll,       // long long ("ll", "q", "L"); long double for 'f'
    j,
    z,
    t,
};

// Reads a length modifier, leaving s behind it.
printf_reads length_modifier(const char *&s) {
    switch (*s) {
    case 'h': s += s[1] == 'h' ? 2 : 1; return printf_reads::plain;  // "h" and "hh" read an int and narrow it
    case 'l':
        if (s[1] == 'l') {
            s += 2;
            return printf_reads::ll;
        }
        ++s;
        return printf_reads::l;
    case 'L':
    case 'q': ++s; return printf_reads::ll;
    case 'j': ++s; return printf_reads::j;
    case 'z': ++s; return printf_reads::z;
    case 't': ++s; return printf_reads::t;
    default: return printf_reads::plain;
    }
}

// A format is printed only when its one conversion is the 'd', 'u' or 'f'
// at its end, so that printf reads exactly the one value it is given.
printf_reads printf_reading(const char *format) {
    for (const char *s = format; *s; ++s) {
        if (*s != '%') continue;
        if (s[1] == '%') {
            ++s;
            continue;
        }
        ++s;
        while (*s && std::strchr("-+ #0'", *s))
            ++s;
        while (*s >= '0' && *s <= '9')
            ++s;
        if (*s == '.') ++s;
        while (*s >= '0' && *s <= '9')
            ++s;
        printf_reads reads = length_modifier(s);
        bool last = (*s == 'd' || *s == 'u' || *s == 'f') && s[1] == 0;
        return last ? reads : printf_reads::unsafe;
    }
    return printf_reads::nothing;
}

template <class Signed, class Unsigned>
int print_integer(char *buf, size_t n, const char *format, bool is_signed, long long v) {
    if (is_signed) return std::snprintf(buf, n, format, Signed(v));
    return std::snprintf(buf, n, format, Unsigned(v));
}

// printf's point, the last one in its text (a format's own literals come
// before the conversion), shown as the user writes it.
int with_point(char *buf, int length) {
    char point = other_point();
    if (point == 0) return length;
    if (char *dot = std::strrchr(buf, '.')) *dot = point;
    return length;
}

}  // namespace

char other_point() { return field_point == '.' ? 0 : field_point; }

value_type format_type(const char *format) {
    size_t len = std::strlen(format);
    if (len == 0) return value_type::none;
    char last = format[len - 1];
    char prev = len >= 2 ? format[len - 2] : 0;
    switch (last) {
    case 'd': return prev == 'l' ? value_type::i32 : value_type::i16;
    case 'u': return prev == 'l' ? value_type::u32 : value_type::u16;
    case 'f':
        if (prev == 'L') return value_type::f64_long;
        return prev == 'l' ? value_type::f64 : value_type::f32;
    default: return value_type::none;
    }
}

int value_print(char *buf, int size, const char *format, value_type type, const void *data) {
    size_t n = size_t(size);
    printf_reads reads = printf_reading(format);
    long long integer = 0;
    double real = 0;
    bool is_signed = false, is_real = false;
    switch (type) {
    case value_type::i16: integer = load<int16_t>(data), is_signed = true; break;
    case value_type::u16: integer = load<uint16_t>(data); break;
    case value_type::i32: integer = load<int32_t>(data), is_signed = true; break;
    case value_type::u32: integer = load<uint32_t>(data); break;
    case value_type::f32: real = double(load<float>(data)), is_real = true; break;
    case value_type::f64:
    case value_type::f64_long: real = load<double>(data), is_real = true; break;
    case value_type::none: reads = printf_reads::unsafe; break;
    }
    switch (reads) {
    case printf_reads::unsafe: break;
    case printf_reads::nothing: return std::snprintf(buf, n, format, 0);
    case printf_reads::plain:
        if (is_real) return with_point(buf, std::snprintf(buf, n, format, real));
        return print_integer<int, unsigned>(buf, n, format, is_signed, integer);
    case printf_reads::l:
        if (is_real) return with_point(buf, std::snprintf(buf, n, format, real));
        return print_integer<long, unsigned long>(buf, n, format, is_signed, integer);
    case printf_reads::ll:
        if (is_real) return with_point(buf, std::snprintf(buf, n, format, (long double)real));
        return print_integer<long long, unsigned long long>(buf, n, format, is_signed, integer);
    // For 'f' these are no standard modifiers; the C library reads a double.
    case printf_reads::j:
        if (is_real) return with_point(buf, std::snprintf(buf, n, format, real));
        return print_integer<intmax_t, uintmax_t>(buf, n, format, is_signed, integer);
    case printf_reads::z:
        if (is_real) return with_point(buf, std::snprintf(buf, n, format, real));
        return print_integer<ssize_t, size_t>(buf, n, format, is_signed, integer);
    case printf_reads::t:
        if (is_real) return with_point(buf, std::snprintf(buf, n, format, real));
        return print_integer<ptrdiff_t, size_t>(buf, n, format, is_signed, integer);
    }
    buf[0] = 0;
    return 0;
}

bool value_is_zero(value_type type, const void *data) {
    switch (type) {
    case value_type::i16: return load<int16_t>(data) == 0;
    case value_type::u16: return load<uint16_t>(data) == 0;
    case value_type::i32: return load<int32_t>(data) == 0;
    case value_type::u32: return load<uint32_t>(data) == 0;
    case value_type::f32: return load<float>(data) == 0.0f;
    case value_type::f64:
    case value_type::f64_long: return load<double>(data) == 0.0;
    case value_type::none: break;
    }
    return true;
}

void value_read(const char *text, value_type type, void *data) {
    switch (type) {
    case value_type::i16: save(data, int16_t(read_integer(text, INT16_MIN, INT16_MAX))); break;
    case value_type::u16: save(data, uint16_t(read_integer(text, 0, UINT16_MAX))); break;
    case value_type::i32: save(data, int32_t(read_integer(text, INT32_MIN, INT32_MAX))); break;
    case value_type::u32: save(data, uint32_t(read_integer(text, 0, UINT32_MAX))); break;
    case value_type::f32: save(data, finite(std::strtof(text, nullptr), FLT_MAX)); break;
    case value_type::f64:
    case value_type::f64_long: save(data, finite(std::strtod(text, nullptr), DBL_MAX)); break;
    case value_type::none: break;
    }
}

}  // namespace qox1::detail
