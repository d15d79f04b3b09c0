// SPDX-License-Identifier: MIT
// The demonstration's field checks: state codes and birthdates, and the
// pop-up that sends the cursor back into a rejected field.
#include <algorithm>
#include <cstring>

#include "demo_fixture.h"

namespace {

using field_checks = demo_test;

// Runs an after hook on a state or birthdate value the way the form does.
struct check_run {
    void (*hook)();
    char value[12];
    int ok = -1;
    void operator()() {
        field_data = value;
        field_row = 13;
        field_col = 20;
        field_ok = 1;
        hook();
        ok = field_ok;
    }
};

TEST_F(field_checks, state_codes) {
    const struct {
        const char *state;
        int ok;
    } cases[] = {{"FL", 1}, {"DC", 1}, {"PR", 1}, {"GU", 1}, {"WY", 1}, {"  ", 1}, {"", 1},
                 {"XX", 0}, {"KA", 0}, {"F", 0},  {"fl", 0}, {"AK", 1}, {"ZA", 0}};
    for (const auto &c : cases) {
        power_on();
        scr_color(15, 1);
        check_run run{state_check, {}};
        std::strcpy(run.value, c.state);
        script_start(run);
        if (c.ok == 0) {
            EXPECT_EQ(script_row(16).substr(24, 29), "Invalid State, press any key.") << c.state;
            EXPECT_EQ(script_char(14, 21), 0xC9);
            EXPECT_EQ(script_bells(), 1);
            script_type("x");
            script_run();
        }
        EXPECT_TRUE(script_done()) << c.state;
        EXPECT_EQ(run.ok, c.ok) << c.state;
    }
}

TEST_F(field_checks, every_entry_of_the_table_passes_and_no_pair_across_two) {
    const std::string table = state_codes;
    ASSERT_EQ(table.size(), 112u);
    std::vector<std::string> entries;
    for (size_t i = 0; i < table.size(); i += 2)
        entries.push_back(table.substr(i, 2));
    EXPECT_EQ(entries.back(), "  ");
    for (size_t i = 0; i + 1 < table.size(); ++i) {
        const std::string pair = table.substr(i, 2);
        bool entry = std::find(entries.begin(), entries.end(), pair) != entries.end();
        power_on();
        check_run run{state_check, {}};
        std::strcpy(run.value, pair.c_str());
        script_start(run);
        if (!entry) {
            script_type("x");  // the pop-up's key
            script_run();
        }
        ASSERT_TRUE(script_done()) << pair;
        EXPECT_EQ(run.ok, entry ? 1 : 0) << pair;
    }
}

TEST_F(field_checks, an_unchanged_invalid_state_from_the_file_is_reported_each_time) {
    std::vector<uint8_t> record(147, 0);
    record[84] = 'X', record[85] = 'X';
    write_file("QOXCDEMO.DAT", record);
    script_start(character_demo);
    script_key(KEY_ESC);
    script_type("R");
    for (int i = 0; i < 4; ++i)
        script_key(KEY_ENTER);  // through the names, street and city to the state
    script_key(KEY_ENTER);
    script_run();
    EXPECT_EQ(script_row(16).substr(24, 29), "Invalid State, press any key.");
    script_type("x");
    script_run();
    int row, col;
    script_cursor(row, col);
    EXPECT_EQ(row, 13);
    EXPECT_EQ(col, 20);
    script_key(KEY_DOWN);  // still untouched, still reported
    script_run();
    EXPECT_EQ(script_row(16).substr(24, 29), "Invalid State, press any key.");
    EXPECT_EQ(script_bells(), 2);
}

TEST_F(field_checks, birthdates) {
    const struct {
        const char *date;
        int ok;
    } cases[] = {{"02/29/88", 1}, {"02/29/00", 0}, {"02/30/88", 0}, {"13/01/88", 0}, {"00/10/88", 0},
                 {"01/18/01", 1}, {"01/01/01", 1}, {"01/19/01", 1}, {"12/31/99", 1}, {"01/01/00", 1},
                 {"1 /05/88", 0}, {"12/25/", 0},   {"", 1},         {"04/31/75", 0}, {"12/32/75", 0}};
    for (const auto &c : cases) {
        power_on();
        scr_color(15, 1);
        check_run run{birthdate_check, {}};
        std::strcpy(run.value, c.date);
        run.value[8] = 0;
        script_start(run);
        if (c.ok == 0) {
            EXPECT_EQ(script_row(15).substr(33, 28), "Invalid Date, press any key.") << c.date;
            EXPECT_EQ(script_char(13, 30), 0xC9);  // the box starts on the field's own row
            script_type("x");
            script_run();
        }
        EXPECT_TRUE(script_done()) << c.date;
        EXPECT_EQ(run.ok, c.ok) << c.date;
    }
}

bool real_date(int month, int day, int year) {
    static const int length[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= length[month - 1] + (month == 2 && leap ? 1 : 0);
}

TEST_F(field_checks, every_real_date_of_the_century_and_nothing_else_passes) {
    char date[9];
    int wrong = 0;
    for (int year = 0; year <= 99; ++year)
        for (int month = 0; month <= 19; ++month)
            for (int day = 0; day <= 39; ++day) {
                std::snprintf(date, sizeof date, "%02d/%02d/%02d", month, day, year);
                bool accepted = birthdate_accepts(date) != 0;
                if (accepted != real_date(month, day, 1900 + year)) {
                    ADD_FAILURE() << date << (accepted ? " accepted" : " rejected");
                    if (++wrong > 10) return;
                }
            }
}

TEST_F(field_checks, an_invalid_date_in_the_form_is_edited_again_and_its_popup_restored) {
    script_start(character_demo);
    for (int i = 0; i < 9; ++i)
        script_key(KEY_ENTER);
    script_type("023088");
    script_run();
    std::vector<uint8_t> before = cells();
    script_key(KEY_ENTER);
    script_run();
    EXPECT_EQ(script_row(23).substr(33, 28), "Invalid Date, press any key.");
    EXPECT_EQ(script_char(25, 70), 0xBC);  // rows 21-25, columns 30-70
    script_type("x");
    script_run();
    EXPECT_EQ(cells(), before);
    int row, col;
    script_cursor(row, col);
    EXPECT_EQ(row, 21);
}

}  // namespace
