// SPDX-License-Identifier: MIT
// Numbers and dates as the user's locale writes them: the decimal point of
// LC_NUMERIC and the date order of LC_TIME, read through a locale object of
// their own, so that the program's C locale (which printf and strtod
// follow) stays as it is.
#include "form/use_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include <qox1/date.h>
#include <qox1/form.h>
#include <qox1/locale.h>

namespace qox1::detail {

char point_of_radix(const char *radix) { return std::strcmp(radix, ",") == 0 ? ',' : '.'; }

namespace {

// The order of three parts by where each first appears.
int order_of(int day, int month, int year) {
    if (year < month && year < day) return DATE_YMD;
    if (day < month) return DATE_DMY;
    return DATE_MDY;
}

}  // namespace

int order_of_date_format(const char *format) {
    constexpr int none = 1 << 30;  // a part the format does not name comes last
    int day = none, month = none, year = none;
    int at = 0;  // conversions seen so far
    auto mark = [&at](int &part) {
        if (part == none) part = at;
        ++at;
    };
    for (const char *s = format; *s; ++s) {
        if (*s != '%') continue;
        // Flags, a width and the E and O modifiers come before the letter.
        ++s;
        while (*s && std::strchr("_-0^#EO123456789", *s))
            ++s;
        switch (*s) {
        case 0: return order_of(day, month, year);  // a '%' at the very end
        case 'd':
        case 'e': mark(day); break;
        case 'm':
        case 'b':
        case 'B':
        case 'h': mark(month); break;
        case 'Y':
        case 'y':
        case 'C':
        case 'G':
        case 'g': mark(year); break;
        case 'F':  // %Y-%m-%d
            mark(year);
            mark(month);
            mark(day);
            break;
        case 'D':  // %m/%d/%y
            mark(month);
            mark(day);
            mark(year);
            break;
        default: break;
        }
    }
    return order_of(day, month, year);
}

}  // namespace qox1::detail

using namespace qox1::detail;

void qox1_use_locale() {
    // "" names the locale the environment gives the category (LC_ALL, then
    // the category's own variable, then LANG).
    if (locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t(0))) {
        field_point = point_of_radix(nl_langinfo_l(RADIXCHAR, numeric));
        freelocale(numeric);
    }
    if (locale_t time = newlocale(LC_TIME_MASK, "", locale_t(0))) {
        date_order = order_of_date_format(nl_langinfo_l(D_FMT, time));
        freelocale(time);
    }
}
