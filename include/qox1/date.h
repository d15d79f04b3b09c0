// Day numbers, date text mm/dd/yyyy, today's date, time of day in seconds.
#pragma once

#include <cstdint>

int32_t date_serial(int16_t month, int16_t day, int16_t year);
int16_t serial_part(int32_t n, const char *selector);
int32_t date_parse(const char *text);
char *date_format(int32_t n, char *out);  // out: 11 bytes
char *date_today(char *out);              // out: 11 bytes
int32_t time_secs(const char *text);
