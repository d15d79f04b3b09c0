#include "form/value.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

}  // namespace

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
    switch (type) {
    case value_type::i16: return std::snprintf(buf, n, format, int(load<int16_t>(data)));
    case value_type::u16: return std::snprintf(buf, n, format, unsigned(load<uint16_t>(data)));
    case value_type::i32: return std::snprintf(buf, n, format, long(load<int32_t>(data)));
    case value_type::u32: return std::snprintf(buf, n, format, (unsigned long)load<uint32_t>(data));
    case value_type::f32: return std::snprintf(buf, n, format, double(load<float>(data)));
    case value_type::f64: return std::snprintf(buf, n, format, load<double>(data));
    case value_type::f64_long: return std::snprintf(buf, n, format, (long double)load<double>(data));
    case value_type::none: break;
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
