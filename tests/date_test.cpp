// SPDX-License-Identifier: MIT
// Day numbers and date texts, today's date, time of day in seconds.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "fixture.h"

namespace {

// Checks how dates turn into day numbers and back, how today's date is written, and how a time
// text becomes seconds. Most tests send a text through date_parse to a number and then through
// format() back to a text, which need not equal the first one. The expected values come from fixed
// tables or from small calendar helpers kept apart from the functions under test. Reading and
// writing both depend on the globals date_order and date_sep, so a test about other orders sets
// them before it converts anything.
struct date_test : machine_test {};

// Fills the buffer with '#' first, so that a write past the terminator shows. As it holds
// expectations of its own, a call whose result is dropped still checks something.
std::string format(int32_t n) {
    char out[16];
    std::memset(out, '#', sizeof out);
    date_format(n, out);
    EXPECT_EQ(out[10], 0);
    EXPECT_EQ(out[11], '#');  // never more than the 11 bytes
    return out;
}

// The Gregorian rule, worked out here so that the tests do not lean on the library's own idea of a
// leap year: 1900 is none (divisible by 100, not by 400), 2000 is one.
bool leap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// The month must be 1 to 12, as it indexes the table unchecked. Callers test the month earlier in
// the same && chain, which keeps 0 or 99 from getting here.
int month_length(int m, int y) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Month first with slashes, whatever date_order says, so it can be compared with format() only
// while the settings give that same form. Impossible parts are written as they are: 99, 0, 1900
// gives "99/00/1900".
std::string date_text(int m, int d, int y) {
    char t[32];
    std::snprintf(t, sizeof t, "%02d/%02d/%04d", m, d, y);
    return t;
}

// The formatted text is kept apart from the input because several inputs share a number:
// 02/29/1990 and 03/01/1990 are both 726542, which formats as the latter.
struct parse_case {
    const char *text;
    int32_t serial;
    const char *formatted;
};

// Parts out of range carry over: month 13 of 1990 is 726483 + 365 = 726848, the first of January
// 1991. A part that starts with a letter counts as zero, so "03/x7/1990" is day 0 of March, the
// last of February.
TEST_F(date_test, parses_and_formats_dates) {
    const parse_case cases[] = {
        {"01/01/1990", 726483, "01/01/1990"}, {"12/31/1989", 726482, "12/31/1989"},
        {"12/31/1990", 726847, "12/31/1990"}, {"02/28/1990", 726541, "02/28/1990"},
        {"03/01/1990", 726542, "03/01/1990"}, {"02/29/1990", 726542, "03/01/1990"},
        {"02/29/1992", 727272, "02/29/1992"}, {"03/01/1992", 727273, "03/01/1992"},
        {"02/29/2000", 730194, "02/29/2000"}, {"02/29/1900", 693669, "03/01/1900"},
        {"13/01/1990", 726848, "01/01/1991"}, {"00/00/0000", -395, "00/00/0000"},
        {"12/31/1900", 693974, "12/31/1900"}, {"01/01/1901", 693976, "01/02/1901"},
        {"01/19/1901", 693994, "01/19/1901"}, {"01-01-1990", 726483, "01/01/1990"},
        {" 7/ 7/1990", 726670, "07/07/1990"}, {"7 /7 /1990", 726670, "07/07/1990"},
        {"ab/cd/efgh", -395, "00/00/0000"},   {"03/x7/1990", 726541, "02/28/1990"},
    };
    for (const auto &t : cases) {
        // Names the case in failures raised inside format() too, which does not know the text it
        // came from.
        SCOPED_TRACE(t.text);
        EXPECT_EQ(date_parse(t.text), t.serial);
        EXPECT_EQ(format(t.serial), t.formatted);
    }
}

// Number 1 is the first day of year 1, so 60 is 31 + 28 + 1, the first of March. No real date
// parses to 693975: 12/31/1900 gives 693974 and 01/01/1901 gives 693976.
TEST_F(date_test, formats_day_numbers_near_the_start_and_around_1901) {
    const std::pair<int32_t, const char *> cases[] = {
        {1, "01/01/0001"},  {366, "01/01/0002"},    {60, "03/01/0001"},     {0, "00/30/0001"},
        {-1, "00/29/0001"}, {693975, "01/01/1901"}, {693976, "01/02/1901"}, {693994, "01/19/1901"},
    };
    for (const auto &[n, text] : cases)
        EXPECT_EQ(format(n), text) << n;
}

TEST_F(date_test, early_january_after_a_common_century_year_formats_a_day_late) {
    const std::pair<int, int> years[] = {{1701, 16}, {1801, 17}, {1901, 18}, {2101, 20}};
    // The second value is the last January day that comes out one late. In 1901 day 18 is 693993
    // and day 19 is 693994, and both format as 01/19/1901.
    for (const auto &[year, late_days] : years)
        for (int d = 1; d <= 31; ++d) {
            std::string text = date_text(1, d, year);
            SCOPED_TRACE(text);
            EXPECT_EQ(format(date_parse(text.c_str())), d <= late_days ? date_text(1, d + 1, year) : text);
        }
    EXPECT_EQ(date_parse("01/19/1901"), 693994);
}

// The birthdate check relies on this: in the years 1900-1999 a date formats
// back to its own text exactly when it is a real date (with early January
// 1901 as the one known exception).
TEST_F(date_test, real_dates_of_the_twentieth_century_and_only_they_format_back_unchanged) {
    // Months run 0 to 15, then 36, 57, 78 and 99; days run 0 to 40, then 99. That covers the real
    // values, their near misses and the widest two digits without trying all pairs.
    for (int y = 1900; y <= 1999; ++y)
        for (int m = 0; m <= 99; m += m < 15 ? 1 : 21)
            for (int d = 0; d <= 99; d += d < 40 ? 1 : 59) {
                std::string text = date_text(m, d, y);
                bool real = m >= 1 && m <= 12 && d >= 1 && d <= month_length(m, y);
                bool early_1901 = y == 1901 && m == 1 && d <= 18;
                // Compares two truth values, so it fails both when a real date changes and when an
                // impossible one survives.
                ASSERT_EQ(format(date_parse(text.c_str())) == text, real && !early_1901) << text;
            }
}

// D or d picks the day, M or m the month, and any other start gives the year.
TEST_F(date_test, serial_part_selects_by_the_first_character_only) {
    const int32_t n = date_serial(2, 29, 1992);
    EXPECT_EQ(n, 727272);
    const std::pair<const char *, int> cases[] = {
        {"D", 29},   {"d", 29},   {"Day", 29}, {"M", 2},   {"m", 2},    {"month", 2},
        {"Y", 1992}, {"y", 1992}, {"x", 1992}, {"", 1992}, {"1", 1992},
    };
    for (const auto &[selector, value] : cases)
        EXPECT_EQ(serial_part(n, selector), value) << selector;
}

// Every 16-bit month, day and year gives a number and every number gives a
// date without overflow (the sanitizer build checks the arithmetic); days
// add up exactly, and real dates of the years 1-3000 come back whole.
TEST_F(date_test, any_16_bit_input_converts_without_fault) {
    const int16_t edges[] = {INT16_MIN, INT16_MIN + 1, -400, -1, 0, 1, 2, 3, 12, 13, 31, 32766, INT16_MAX};
    // The counter is an int because an int16_t could not pass INT16_MAX to end the loop.
    for (int y = INT16_MIN; y <= INT16_MAX; ++y)
        for (int16_t m : edges) {
            // Day 0 is the base, so each day must add exactly its own value, negative and huge
            // ones included.
            const int32_t base = date_serial(m, 0, int16_t(y));
            for (int16_t d : edges) {
                const int32_t n = date_serial(m, d, int16_t(y));
                ASSERT_EQ(n, base + d) << m << "/" << d << "/" << y;
                const int16_t pm = serial_part(n, "M"), pd = serial_part(n, "D"), py = serial_part(n, "Y");
                bool real = y >= 1 && y <= 3000 && m >= 1 && m <= 12 && d >= 1 && d <= month_length(m, y);
                // True for years such as 1901, which follow a century year without a leap day;
                // 2001 is not one, as 2000 % 400 is 0. The whole of January is passed over, not
                // only the days that come out late.
                bool early_january = m == 1 && y % 100 == 1 && (y - 1) % 400 != 0;
                if (real && !early_january) {
                    ASSERT_EQ(pm, m) << m << "/" << d << "/" << y;
                    ASSERT_EQ(pd, d) << m << "/" << d << "/" << y;
                    ASSERT_EQ(py, y) << m << "/" << d << "/" << y;
                }
            }
        }
    // The 64-bit counter can step past INT32_MAX without overflow. The stride ends 224 short of
    // the top, so the loop below adds the exact limits.
    for (int64_t n = INT32_MIN; n <= INT32_MAX; n += 65521)
        format(int32_t(n));
    for (int32_t n : {INT32_MIN, INT32_MIN + 1, -1, 0, INT32_MAX - 1, INT32_MAX})
        format(n);
    EXPECT_EQ(date_parse("-9/-9/-999"), date_serial(-9, -9, -999));
    EXPECT_EQ(date_parse("99/99/9999"), date_serial(99, 99, 9999));
}

TEST_F(date_test, today_comes_from_dos_as_a_date_text) {
    struct today_case {
        int year, month, day;
        const char *text;
    };
    const today_case cases[] = {
        {1990, 3, 7, "03/07/1990"},
        {2024, 12, 25, "12/25/2024"},
        {1980, 1, 1, "01/01/1980"},
        {12345, 10, 31, "10/31/2345"},  // four digits of a longer year
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.text);
        script_setup s;
        // The clock is part of the setup, so it has to be filled in before power_on takes it.
        s.now = {t.year, t.month, t.day, 0, 9, 30, 0, 0};
        power_on(s);
        char out[16];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(date_today(out), out);
        EXPECT_STREQ(out, t.text);
        EXPECT_EQ(out[11], '#');
    }
}

// The same day numbers written in each order: the parts at their places,
// date_sep between them (ISO's '-' for year first), read back from the
// same places whatever the separators.
TEST_F(date_test, dates_in_each_order) {
    struct {
        int order;
        char sep;
        int month, day, year;
        const char *text;
    } cases[] = {
        {DATE_MDY, '/', 3, 7, 1990, "03/07/1990"},
        {DATE_MDY, '-', 3, 7, 1990, "03-07-1990"},
        {DATE_DMY, '/', 3, 7, 1990, "07/03/1990"},
        {DATE_DMY, '.', 3, 7, 1990, "07.03.1990"},
        {DATE_DMY, '.', 12, 31, 1999, "31.12.1999"},
        {DATE_DMY, '.', 1, 1, 1, "01.01.0001"},
        {DATE_YMD, '/', 3, 7, 1990, "1990-03-07"},
        {DATE_YMD, '.', 12, 31, 1999, "1999-12-31"},
        {DATE_YMD, '-', 1, 1, 1, "0001-01-01"},
        {3, '/', 3, 7, 1990, "03/07/1990"},  // an order that is none of the three: month first
        {-1, '.', 3, 7, 1990, "03.07.1990"},
        // Too wide for its place: cut at ten characters, in any order.
        {DATE_MDY, '/', 10, 31, 12345, "10/31/1234"},
        {DATE_DMY, '.', 10, 31, 12345, "31.10.1234"},
        {DATE_YMD, '/', 10, 31, 12345, "12345-10-3"},
        {DATE_DMY, '.', 0, 0, 0, "00.00.0000"},
        {DATE_YMD, '/', 0, 0, 0, "0000-00-00"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.text);
        date_order = t.order;
        date_sep = t.sep;
        const int32_t n = date_serial(int16_t(t.month), int16_t(t.day), int16_t(t.year));
        EXPECT_EQ(format(n), t.text);
        // A five-digit year was cut on writing, so its text no longer holds the number it came
        // from.
        if (t.year <= 9999) {
            EXPECT_EQ(date_parse(t.text), n);
        }
    }
}

TEST_F(date_test, date_texts_are_read_from_the_places_of_their_order) {
    struct {
        int order;
        const char *text;
        int32_t serial;
        const char *formatted;
    } cases[] = {
        {DATE_DMY, "07.03.1990", 726548, "07/03/1990"},
        {DATE_DMY, "07-03-1990", 726548, "07/03/1990"},  // separators are not looked at
        {DATE_DMY, " 7. 3.1990", 726548, "07/03/1990"},
        {DATE_DMY, "29.02.1990", 726542, "01/03/1990"},  // an impossible date: another date's number
        {DATE_DMY, "01.13.1990", 726848, "01/01/1991"},
        {DATE_DMY, "03/07/1990", 726666, "03/07/1990"},  // a month-first text read day first
        {DATE_YMD, "1990-03-07", 726548, "1990-03-07"},
        {DATE_YMD, "1990/03/07", 726548, "1990-03-07"},
        {DATE_YMD, "1990- 3- 7", 726548, "1990-03-07"},
        {DATE_YMD, "1990-02-29", 726542, "1990-03-01"},
        {DATE_YMD, "03/07/1990", date_serial(0, 90, 3), "0003-03-01"},  // year "03/0", month "/1" (0), day "90"
        {DATE_MDY, "1990-03-07", date_serial(19, 0, 3), "07/01/0004"},  // month "19", day "0-", year "3-07"
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.text);
        date_order = t.order;
        // Kept at '/' for all cases, so texts with dots or dashes show that reading does not
        // depend on date_sep.
        date_sep = '/';
        EXPECT_EQ(date_parse(t.text), t.serial);
        EXPECT_EQ(format(t.serial), t.formatted);
    }
}

// Every day of a decade: the three orders write the same parts, and each
// reads back its own text as the same day.
TEST_F(date_test, the_orders_rearrange_the_same_parts) {
    // The range holds 3652 numbers, 365 * 10 plus the leap days of 1992 and 1996, and crosses no
    // century year, so each number is a real day.
    for (int32_t n = date_serial(1, 1, 1990); n <= date_serial(12, 31, 1999); ++n) {
        date_order = DATE_MDY, date_sep = '/';
        const std::string mdy = format(n);
        date_order = DATE_DMY, date_sep = '.';
        const std::string dmy = format(n);
        // date_sep is still '.' here, yet the year-first text is expected with dashes.
        date_order = DATE_YMD;
        const std::string ymd = format(n);
        const std::string mm = mdy.substr(0, 2), dd = mdy.substr(3, 2), yyyy = mdy.substr(6, 4);
        ASSERT_EQ(dmy, dd + "." + mm + "." + yyyy) << n;
        ASSERT_EQ(ymd, yyyy + "-" + mm + "-" + dd) << n;
        // Reading goes by the current order, so it must be set back before the day-first text is
        // parsed.
        date_order = DATE_DMY;
        ASSERT_EQ(date_parse(dmy.c_str()), n) << dmy;
        date_order = DATE_YMD;
        ASSERT_EQ(date_parse(ymd.c_str()), n) << ymd;
    }
}

// A long year loses its first digit here, 12345 giving 2345, whereas formatting a day number cuts
// the text at ten characters.
TEST_F(date_test, today_in_each_order) {
    struct {
        int order;
        char sep;
        int year, month, day;
        const char *text;
    } cases[] = {
        {DATE_MDY, '/', 1990, 3, 7, "03/07/1990"},    {DATE_DMY, '.', 1990, 3, 7, "07.03.1990"},
        {DATE_DMY, '/', 2024, 12, 25, "25/12/2024"},  {DATE_YMD, '.', 1990, 3, 7, "1990-03-07"},
        {DATE_YMD, '/', 12345, 10, 31, "2345-10-31"},  // four digits of a longer year
        {5, '-', 1980, 1, 1, "01-01-1980"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.text);
        script_setup s;
        s.now = {t.year, t.month, t.day, 0, 9, 30, 0, 0};
        power_on(s);
        date_order = t.order;
        date_sep = t.sep;
        char out[16];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(date_today(out), out);
        EXPECT_STREQ(out, t.text);
        EXPECT_EQ(out[11], '#');
    }
}

// The fields are not held to clock ranges: "25:75:99" is 90000 + 4500 + 99 = 94599. A sign counts
// within its field, and letters count as zero.
TEST_F(date_test, time_secs_adds_up_its_three_fields) {
    const std::pair<const char *, int32_t> cases[] = {
        {"12:34:56", 45296}, {"00:00:00", 0}, {"23:59:59", 86399}, {"25:75:99", 94599}, {"1 :2 :3 ", 3723},
        {" 9: 9: 9", 32949}, {"ab:cd:ef", 0}, {"01.02.03", 3723},  {"-1:00:00", -3600},
    };
    for (const auto &[text, secs] : cases)
        EXPECT_EQ(time_secs(text), secs) << text;
}

}  // namespace
