// SPDX-License-Identifier: MIT
// Calendar arithmetic on day numbers built from a mean year of 365.25 days
// and a mean month of 30.57 days. Not a strict count of days across years,
// but within one year consecutive dates get consecutive numbers, and every
// impossible date of a year lands on the number of another date.
#include <qox1/date.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <qox1/console.h>
#include <qox1/pc.h>
#include <qox1/services.h>

using namespace qox1::pc;

// Each setting with the value it starts with, written here once for both
// the definitions and date_reset.
// clang-format off
#define QOX1_DATE_SETTINGS(X)      \
    X(int, date_order, DATE_MDY)   \
    X(char, date_sep, '/')
// clang-format on

#define QOX1_DEFINE(type, name, value) type name = value;
QOX1_DATE_SETTINGS(QOX1_DEFINE)
#undef QOX1_DEFINE

void date_reset() {
#define QOX1_RESET(type, name, value) name = value;
    QOX1_DATE_SETTINGS(QOX1_RESET)
#undef QOX1_RESET
}

namespace {

constexpr double year_estimate = 365.26;
constexpr double mean_year = 365.25;
constexpr double year_offset = 395.25;
constexpr double mean_month = 30.57;

bool leap(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// Truncation toward zero, kept in 64 bits: every quotient and product here
// fits, whatever the 16- or 32-bit inputs.
int64_t trunc64(double x) { return int64_t(std::trunc(x)); }

// Where each part of a date text starts, and its two separators, in each
// order; an order that is none of the three counts as month first.
struct layout {
    int month, day, year, sep1, sep2;
};
constexpr layout mdy = {0, 3, 6, 2, 5}, dmy = {3, 0, 6, 2, 5}, ymd = {5, 8, 0, 4, 7};

const layout &current_layout() { return date_order == DATE_DMY ? dmy : date_order == DATE_YMD ? ymd : mdy; }

// The international order has its own separator, as its standard writes it.
char separator() { return date_order == DATE_YMD ? '-' : date_sep; }

// A month or day from DOS, which gives 0-99, as two digits.
void put_two(char *out, int v) {
    out[0] = char('0' + v / 10);
    out[1] = char('0' + v % 10);
}

// The last four digits of a year.
void put_four(char *out, int v) {
    for (int i = 3; i >= 0; --i, v /= 10)
        out[i] = char('0' + v % 10);
}

int16_t field(const char *text, int from, int len) {
    char buf[5];
    buf_clear(buf, sizeof buf);
    std::memcpy(buf, text + from, size_t(len));
    int v = 0;
    std::sscanf(buf, "%d", &v);
    return int16_t(v);
}

}  // namespace

int32_t date_serial(int16_t month, int16_t day, int16_t year) {
    int64_t n = day + trunc64(month * mean_month) + trunc64(year * mean_year - year_offset);
    if (month > 2) n -= leap(year) ? 1 : 2;
    return int32_t(n);
}

int16_t serial_part(int32_t n, const char *selector) {
    int32_t y = int32_t(trunc64(n / year_estimate) + 1);
    int32_t d = int32_t(n + trunc64(year_offset - y * mean_year));
    int32_t c = leap(y) ? 1 : 2;
    if (d > 91 - c) d += c;
    int32_t m = int32_t(trunc64(d / mean_month));
    d = int32_t(d - trunc64(m * mean_month));
    if (m > 12) {
        m = 1;
        ++y;
    }
    switch (selector[0]) {
    case 'D':
    case 'd': return int16_t(d);
    case 'M':
    case 'm': return int16_t(m);
    default: return int16_t(y);
    }
}

int32_t date_parse(const char *text) {
    const layout &at = current_layout();
    int16_t month = field(text, at.month, 2);
    int16_t day = field(text, at.day, 2);
    int16_t year = field(text, at.year, 4);
    return date_serial(month, day, year);
}

char *date_format(int32_t n, char *out) {
    int month = serial_part(n, "M");
    int day = serial_part(n, "D");
    int year = serial_part(n, "Y");
    // A value too wide for its place is cut at the buffer's 11 bytes.
    char text[24];
    char sep = separator();
    if (date_order == DATE_YMD)
        std::snprintf(text, sizeof text, "%04d%c%02d%c%02d", year, sep, month, sep, day);
    else if (date_order == DATE_DMY)
        std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", day, sep, month, sep, year);
    else
        std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", month, sep, day, sep, year);
    std::memcpy(out, text, 10);
    out[10] = 0;
    return out;
}

char *date_today(char *out) {
    regs r;
    r.ah = dos_get_date;
    int86(vec_dos, r);
    int year = r.cx(), month = r.dh, day = r.dl;
    const layout &at = current_layout();
    put_two(out + at.month, month);
    put_two(out + at.day, day);
    put_four(out + at.year, year);  // of a longer year, its last four digits
    out[at.sep1] = out[at.sep2] = separator();
    out[10] = 0;
    return out;
}

int32_t time_secs(const char *text) {
    static char buf[3];
    static long value;
    static long total;
    const int starts[] = {0, 3, 6};
    const long weights[] = {3600, 60, 1};
    total = 0;
    for (int i = 0; i < 3; ++i) {
        buf[0] = text[starts[i]];
        buf[1] = text[starts[i] + 1];
        buf[2] = 0;
        value = 0;
        std::sscanf(buf, "%ld", &value);
        total += value * weights[i];
    }
    return int32_t(total);
}
