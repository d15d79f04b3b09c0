// SPDX-License-Identifier: MIT
// Day numbers, date text mm/dd/yyyy, today's date, time of day in seconds.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)  // exported from a shared library

// Day 1 is 01/01/0001; any month and day give the number of some date.
int32_t date_serial(int16_t month, int16_t day, int16_t year);
int16_t serial_part(int32_t n, const char *selector);  // "M" month, "D" day, else year
int32_t date_parse(const char *text);                  // mm/dd/yyyy to a day number
char *date_format(int32_t n, char *out);               // mm/dd/yyyy; out: 11 bytes
char *date_today(char *out);                           // out: 11 bytes
int32_t time_secs(const char *text);                   // hh:mm:ss to seconds since midnight

#pragma GCC visibility pop
