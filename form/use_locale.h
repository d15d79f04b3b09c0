// SPDX-License-Identifier: MIT
// What qox1_use_locale makes of the C library's locale strings.
#pragma once

namespace qox1::detail {

// ',' for a decimal point that is a comma, else '.'.
char point_of_radix(const char *radix);

// The order of the day, month and year conversions in an strftime date
// format such as "%d.%m.%Y": DATE_DMY, DATE_YMD, or DATE_MDY (also for a
// format naming none of them).
int order_of_date_format(const char *format);

}  // namespace qox1::detail
