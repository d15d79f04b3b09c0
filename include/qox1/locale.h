// SPDX-License-Identifier: MIT
// Numbers and dates as the user's locale writes them.
#pragma once

#pragma GCC visibility push(default)  // exported from a shared library

// Sets field_point from the environment's LC_NUMERIC (',' where its decimal
// point is a comma, else '.') and date_order from the order of LC_TIME's
// date format, and nothing else. The program's own locale is not changed;
// a category the environment names but the system lacks leaves its setting
// as it was.
void qox1_use_locale();

#pragma GCC visibility pop
