// SPDX-License-Identifier: MIT
// Day numbers, date text (mm/dd/yyyy, or in another order), today's date,
// time of day in seconds.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)  // exported from a shared library

// The order of a date text's parts, for date_order.
constexpr int DATE_MDY = 0;  // mm/dd/yyyy
constexpr int DATE_DMY = 1;  // dd/mm/yyyy
constexpr int DATE_YMD = 2;  // yyyy-mm-dd, always with '-'

// How date_format, date_parse and date_today lay out the 10 characters:
// date_order DATE_MDY (initially), DATE_DMY or DATE_YMD; date_sep, '/'
// initially, between the parts of the first two.
extern int date_order;
extern char date_sep;

// date_order and date_sep back to DATE_MDY and '/'.
void date_reset();

// Day 1 is 01/01/0001; any month and day give the number of some date.
int32_t date_serial(int16_t month, int16_t day, int16_t year);
int16_t serial_part(int32_t n, const char *selector);  // "M" month, "D" day, else year
int32_t date_parse(const char *text);                  // a date text to a day number
char *date_format(int32_t n, char *out);               // the date text; out: 11 bytes
char *date_today(char *out);                           // out: 11 bytes
int32_t time_secs(const char *text);                   // hh:mm:ss to seconds since midnight

#pragma GCC visibility pop
