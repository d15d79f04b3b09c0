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

namespace {

constexpr double year_estimate = 365.26;
constexpr double mean_year = 365.25;
constexpr double year_offset = 395.25;
constexpr double mean_month = 30.57;

bool leap(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// Truncation toward zero, kept in 64 bits: every quotient and product here
// fits, whatever the 16- or 32-bit inputs.
int64_t trunc64(double x) { return int64_t(std::trunc(x)); }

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
    int16_t month = field(text, 0, 2);
    int16_t day = field(text, 3, 2);
    int16_t year = field(text, 6, 4);
    return date_serial(month, day, year);
}

char *date_format(int32_t n, char *out) {
    int month = serial_part(n, "M");
    int day = serial_part(n, "D");
    int year = serial_part(n, "Y");
    // A value too wide for its place is cut at the buffer's 11 bytes.
    char text[24];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
    std::memcpy(out, text, 10);
    out[10] = 0;
    return out;
}

char *date_today(char *out) {
    regs r;
    r.ah = dos_get_date;
    int86(vec_dos, r);
    int year = r.cx(), month = r.dh, day = r.dl;
    out[0] = char('0' + month / 10);
    out[1] = char('0' + month % 10);
    out[2] = '/';
    out[3] = char('0' + day / 10);
    out[4] = char('0' + day % 10);
    out[5] = '/';
    out[6] = char('0' + (year / 1000) % 10);
    out[7] = char('0' + (year / 100) % 10);
    out[8] = char('0' + (year / 10) % 10);
    out[9] = char('0' + year % 10);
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
