// SPDX-License-Identifier: MIT
// Format fields: numbers opened as text and stored with their type, formats
// that cannot be used, key handlers, field_changed, and numbers left alone.
#include <cfloat>
#include <cstring>
#include <functional>

#include "form_support.h"

namespace {

// How a case's number is laid out in the record: 'h' int16, 'H' uint16,
// 'l' int32, 'L' uint32, 'f' float, 'd' double.
size_t width_of(char kind) {
    switch (kind) {
    case 'h':
    case 'H': return 2;
    case 'l':
    case 'L':
    case 'f': return 4;
    default: return 8;
    }
}

template <class T>
void put(unsigned char *p, double v) {
    T t = T(v);
    std::memcpy(p, &t, sizeof t);
}

template <class T>
double get(const unsigned char *p) {
    T t;
    std::memcpy(&t, p, sizeof t);
    return double(t);
}

void put_kind(char kind, unsigned char *p, double v) {
    switch (kind) {
    case 'h': put<int16_t>(p, v); break;
    case 'H': put<uint16_t>(p, v); break;
    case 'l': put<int32_t>(p, v); break;
    case 'L': put<uint32_t>(p, v); break;
    case 'f': put<float>(p, v); break;
    default: put<double>(p, v); break;
    }
}

double get_kind(char kind, const unsigned char *p) {
    switch (kind) {
    case 'h': return get<int16_t>(p);
    case 'H': return get<uint16_t>(p);
    case 'l': return get<int32_t>(p);
    case 'L': return get<uint32_t>(p);
    case 'f': return get<float>(p);
    default: return get<double>(p);
    }
}

struct numeric_test : machine_test {
    static constexpr int row = 7, col = 20;
    static constexpr uint8_t guard = 0xA5;
    alignas(8) unsigned char value[16];  // the number first, then bytes nobody may touch
    char kind = 'd';
    const char *format = "";
    key_hook *const *hooks = nullptr;
    int16_t at_row = row, at_col = col;  // field_row and field_col for the edit
    int result = -1;
    std::function<void()> body = [this] {
        field_row = at_row;
        field_col = at_col;
        scr_color(14, 1);
        scr_goto(row, col);
        result = field_edit(value, format, hooks);
    };

    void SetUp() override {
        machine_test::SetUp();
        std::memset(value, guard, sizeof value);
    }
    void check_guard() {
        for (size_t i = width_of(kind); i < sizeof value; ++i)
            EXPECT_EQ(value[i], guard) << format << " byte " << i;
    }
    void TearDown() override { check_guard(); }

    void open(const char *fmt, char k, double initial) {
        check_guard();
        std::memset(value, guard, sizeof value);
        format = fmt;
        kind = k;
        put_kind(kind, value, initial);
        script_start(body);
    }
    double stored() { return get_kind(kind, value); }
    // What the type makes of v: the exact value to expect.
    double as_stored(double v) {
        unsigned char tmp[8];
        put_kind(kind, tmp, v);
        return get_kind(kind, tmp);
    }
    std::string field(size_t w) { return script_row(row).substr(col - 1, w); }
};

TEST_F(numeric_test, numbers_open_as_text_and_are_stored_with_their_type) {
    struct {
        const char *format;
        char kind;
        double initial;
        const char *typed, *opened;
        double stored;
        const char *shown;
    } cases[] = {
        {"%6d", 'h', 0, "", "      ", 0, "     0"},
        {"%6d", 'h', 42, "", "42    ", 42, "    42"},
        {"%6d", 'h', 0, "-", "      ", 0, "     0"},
        {"%6d", 'h', 0, "1-2", "      ", 1, "     1"},
        {"%6d", 'h', -32768, "", "-32768", -32768, "-32768"},
        {"%06d", 'h', 42, "", "000042", 42, "000042"},
        {"%2hd", 'h', -5, "7", "-5", 75, "75"},
        {"%6u", 'H', 65535, "", "65535 ", 65535, " 65535"},
        {"%9ld", 'l', 0, "1 2 3", "         ", 123, "      123"},
        {"%9ld", 'l', 0, "-99999999", "         ", -99999999, "-99999999"},
        {"%9lu", 'L', 0, "999999999", "         ", 999999999, "999999999"},
        {"%9.3f", 'f', 0, "1.5", "         ", 1.5, "    1.500"},
        {"%9.3f", 'f', 0, "1.5.2", "         ", 1.5, "    1.500"},
        {"%9.3f", 'f', -2.25, "", "-2.250   ", -2.25, "   -2.250"},
        {"%4.1f", 'f', 0, "123", "    ", 12.3, "12.3"},
        {"%4.1f", 'f', 0, "12.3", "    ", 12.3, "12.3"},
        {"%4.1f", 'f', 0, "123.", "    ", 12.3, "12.3"},
        {"%4.1f", 'f', 0, "1234", "    ", 12.3, "12.3"},
        {"%9.3f", 'f', 0, "12345678", "         ", 12345.678, "12345.678"},
        {"%9.6f", 'f', 0, "123......", "         ", 12, "12.000000"},  // points use up the digits
        {"%13.3lf", 'd', 0, "123456789.125", "             ", 123456789.125, "123456789.125"},
        {"%13.3lf", 'd', 0.5, "", "0.500        ", 0.5, "        0.500"},
        {"%9.2Lf", 'd', 0, "1.25", "         ", 1.25, "     1.25"},
        // Each length modifier has printf read its own type, and gets it.
        {"%6Ld", 'h', -5, "", "-5    ", -5, "    -5"},
        {"%6qd", 'h', -5, "", "-5    ", -5, "    -5"},
        {"%6jd", 'h', -5, "", "-5    ", -5, "    -5"},
        {"%6zd", 'h', -5, "", "-5    ", -5, "    -5"},
        {"%6td", 'h', -5, "", "-5    ", -5, "    -5"},
        {"%6lld", 'l', -5, "", "-5    ", -5, "    -5"},
        {"%11llu", 'L', 0, "4294967295", "           ", 4294967295.0, " 4294967295"},
        {"%6hhd", 'h', 0, "300", "      ", 300, "    44"},  // printed as a char, stored as typed
        {"%9.2llf", 'd', 0, "1.25", "         ", 1.25, "     1.25"},
        {"%9.2qf", 'f', 0, "1.25", "         ", 1.25, "     1.25"},
        {"%9.2jf", 'f', 0, "1.25", "         ", 1.25, "     1.25"},
        // A second conversion would have printf read what it was not
        // given: nothing is printed.
        {"%6s%d", 'h', 42, "7", "      ", 7, "7     "},
        {"%6d%d", 'h', 42, "7", "      ", 7, "7     "},
        // Beyond the type's range the nearest value is stored.
        {"%6d", 'h', 0, "99999", "      ", 32767, " 32767"},
        {"%6d", 'h', 0, "-99999", "      ", -32768, "-32768"},
        {"%6u", 'H', 0, "70000", "      ", 65535, " 65535"},
        {"%6u", 'H', 7, "-5", "7     ", 0, "     0"},
        {"%11ld", 'l', 0, "-9999999999", "           ", INT32_MIN, "-2147483648"},
        {"%10lu", 'L', 0, "9999999999", "          ", 4294967295.0, "4294967295"},
        {"%9lu", 'L', 0, "-1", "         ", 0, "        0"},
        {"%41.1f", 'f', 0, "999999999999999999999999999999999999999", nullptr, FLT_MAX, nullptr},
    };
    for (auto &k : cases) {
        power_on();
        open(k.format, k.kind, k.initial);
        size_t w = std::strlen(k.shown ? k.shown : "");
        if (k.opened) {
            EXPECT_EQ(field(w), k.opened) << k.format << " " << k.initial;
        }
        script_send(k.typed);
        press({KEY_ENTER});
        ASSERT_TRUE(script_done()) << k.format;
        EXPECT_EQ(result, KEY_ENTER);
        EXPECT_EQ(stored(), as_stored(k.stored)) << k.format << " typed " << k.typed;
        if (k.shown) {
            EXPECT_EQ(field(w), k.shown) << k.format << " typed " << k.typed;
        }
    }
}

// With field_point ',' a number shows a comma where printf puts the point,
// and the comma or '.' (the keypad's key) types the point; the digits,
// signs and blanks follow the same rules as with '.'.
TEST_F(numeric_test, a_decimal_comma_is_shown_and_typed_as_the_point) {
    struct {
        char point;
        const char *format;
        char kind;
        double initial;
        const char *typed, *editing, *shown;
        double stored;
    } cases[] = {
        {',', "%9.2lf", 'd', 0, "12,50", "12,50    ", "    12,50", 12.5},
        {',', "%9.2lf", 'd', 0, "12.50", "12,50    ", "    12,50", 12.5},  // the keypad's point
        {',', "%9.2lf", 'd', 1234.5, "", "1234,50  ", "  1234,50", 1234.5},
        {',', "%9.2lf", 'd', 0, "1,5,2", "1,5,2    ", "     1,50", 1.5},  // reading stops at a second point
        {',', "%9.2lf", 'd', 0, "1.5,2", "1,5,2    ", "     1,50", 1.5},
        {',', "%9.2lf", 'd', 0, "-,5", "-,5      ", "    -0,50", -0.5},
        {',', "%9.2lf", 'd', 0, ",", ",        ", "     0,00", 0},
        {',', "%5.2f", 'f', 0, "1 , 5", "1 , 5", " 1,50", 1.5},  // blanks squeezed out
        {',', "%4.1f", 'f', 0, "123", "123 ", "12,3", 12.3},     // the point put in its place
        {',', "%4.1f", 'f', 0, "12,3", "12,3", "12,3", 12.3},
        {',', "%4.1f", 'f', 0, "123,", "123,", "12,3", 12.3},
        {',', "%9.3f", 'f', -2.25, "", "-2,250   ", "   -2,250", -2.25},
        {',', "%9f", 'f', 0, "1,5", "1,5      ", " 1,500000", 1.5},  // printf's own precision
        {',', "%13.3Lf", 'd', 0, "2,5", "2,5          ", "        2,500", 2.5},
        {',', "%6d", 'h', 0, "1,2", "1,2   ", "     1", 1},  // a point in a whole number ends it, as '.' does
        {',', "%6d", 'h', 42, "", "42    ", "    42", 42},
        {',', "%9.2lf", 'd', 0, "1a2", "12       ", "    12,00", 12},  // a letter is refused as ever
        // With the initial '.' the comma is refused and the digits close up.
        {'.', "%9.2lf", 'd', 0, "12,50", "1250     ", "  1250.00", 1250},
        {'.', "%9.2lf", 'd', 0, "12.50", "12.50    ", "    12.50", 12.5},
    };
    for (auto &k : cases) {
        power_on();
        field_point = k.point;
        open(k.format, k.kind, k.initial);
        size_t w = std::strlen(k.shown);
        script_send(k.typed);
        EXPECT_EQ(field(w), k.editing) << k.format << " typed " << k.typed;
        press({KEY_ENTER});
        ASSERT_TRUE(script_done()) << k.format;
        EXPECT_EQ(stored(), as_stored(k.stored)) << k.format << " typed " << k.typed;
        EXPECT_EQ(field(w), k.shown) << k.format << " typed " << k.typed;
    }
}

// A number drawn by the form, not edited, shows the same point; a whole
// number has none to show.
TEST_F(numeric_test, a_number_drawn_by_the_form_shows_the_decimal_comma) {
    double amount = 1234.5;
    float rate = -0.25f;
    int32_t count = 1000;
    field_def amount_field = {&amount, "%9.2lf", 3, 10, 15, 1, nullptr, nullptr};
    field_def rate_field = {&rate, "%7.3f", 4, 10, 15, 1, nullptr, nullptr};
    field_def count_field = {&count, "%6ld", 5, 10, 15, 1, nullptr, nullptr};
    field_def *const list[] = {&amount_field, &rate_field, &count_field, nullptr};
    struct {
        char point;
        const char *amount, *rate, *count;
    } cases[] = {
        {'.', "  1234.50", " -0.250", "  1000"},
        {',', "  1234,50", " -0,250", "  1000"},
    };
    for (auto &k : cases) {
        power_on();
        field_point = k.point;
        form_show(list);
        EXPECT_EQ(script_row(3).substr(9, 9), k.amount);
        EXPECT_EQ(script_row(4).substr(9, 7), k.rate);
        EXPECT_EQ(script_row(5).substr(9, 6), k.count);
    }
}

TEST_F(numeric_test, unusable_formats_show_their_message_at_the_field) {
    struct {
        const char *format, *message;
    } cases[] = {
        {"%6x", "*ERROR* Picture Format Invalid -> %6x"},
        {"%6", "*ERROR* Picture Format Invalid -> %6"},
        {"%0.9x", "*ERROR* Picture Format Invalid -> %0.9x"},  // type first
        {"%d", "*ERROR* Missing format length -> %d"},
        {"%-6d", "*ERROR* Missing format length -> %-6d"},
        {"%00u", "*ERROR* Missing format length -> %00u"},
        {"%82ld", "*ERROR* Missing format length -> %82ld"},  // wider than the buffers
        {"%0.9d", "*ERROR* Missing format length -> %0.9d"},  // width before precision
        {"%4.2f", "*ERROR* Length too short -> %4.2f"},
        {"%6.4d", "*ERROR* Length too short -> %6.4d"},
    };
    at_row = 9, at_col = 3;  // the messages go where the globals say
    for (auto &k : cases) {
        power_on();
        open(k.format, 'd', 12.5);
        ASSERT_TRUE(script_done()) << k.format;
        EXPECT_EQ(result, KEY_ENTER);
        EXPECT_EQ(stored(), 12.5);
        size_t n = std::strlen(k.message);
        EXPECT_EQ(script_row(9).substr(2, n), k.message);
        EXPECT_EQ(script_attr(9, 3), 0x1E);
    }

    // The limits themselves are usable.
    for (const char *format : {"%5.2f", "%81d"}) {
        power_on();
        open(format, format[1] == '5' ? 'f' : 'h', 3);
        EXPECT_FALSE(script_done()) << format;
        press({KEY_ENTER});
        EXPECT_EQ(result, KEY_ENTER);
        EXPECT_EQ(stored(), 3);
    }
}

TEST_F(numeric_test, a_key_handler_discards_the_number_being_typed) {
    int handled = 0;
    static int *count;
    count = &handled;
    key_hook f1{KEY_F1, [] { ++*count; }};
    key_hook *list[] = {&f1, nullptr};
    hooks = list;
    open("%6d", 'h', 42);
    script_send("7");
    press({KEY_F1});
    ASSERT_TRUE(script_done());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(stored(), 42);
}

// field_changed tells the after hook whether the user touched the number:
// set by an editing key, kept from an earlier edit of the same field. A key
// handler called during the edit sees it as it stands.
TEST_F(numeric_test, field_changed_follows_the_editing_keys) {
    static int16_t seen;
    static key_hook f1{KEY_F1, [] { seen = field_changed; }};
    static key_hook *list[] = {&f1, nullptr};
    hooks = list;
    struct {
        int16_t before;
        std::initializer_list<uint16_t> keys;
        int16_t after, seen;  // seen -1: no handler ran
    } cases[] = {
        {0, {KEY_ENTER}, 0, -1},      {0, {KEY_RIGHT, KEY_LEFT, KEY_ENTER}, 0, -1},
        {0, {'5', KEY_ENTER}, 1, -1}, {0, {KEY_DEL, KEY_ESC}, 1, -1},
        {1, {KEY_ENTER}, 1, -1},      {0, {KEY_F1}, 0, 0},
        {0, {'5', KEY_F1}, 1, 1},     {1, {KEY_F1}, 1, 1},  // a re-edit asked for by the after hook
    };
    for (auto &k : cases) {
        power_on();
        seen = -1;
        field_changed = k.before;
        open("%6d", 'h', 42);
        press(k.keys);
        ASSERT_TRUE(script_done());
        EXPECT_EQ(field_changed, k.after);
        EXPECT_EQ(seen, k.seen);
    }
}

// A number the user does not edit keeps every bit, whatever its text reads
// back as; an edit stores what was typed.
TEST_F(numeric_test, an_unedited_number_is_kept_bit_for_bit) {
    struct {
        const char *format;
        char kind;
        uint64_t bits;
        std::initializer_list<uint16_t> keys;
        const char *shown;
    } cases[] = {
        {"%9.3f", 'f', 0x7FC12345, {KEY_ENTER}, "      nan"},  // a NaN with a payload
        {"%9.3f", 'f', 0xFFC00000, {KEY_RIGHT, KEY_LEFT, KEY_DOWN}, "     -nan"},
        {"%9.3f", 'f', 0x7F800000, {KEY_CTRL_RIGHT, KEY_UP}, "      inf"},
        {"%13.3lf", 'd', 0xFFF0000000000000, {KEY_ESC}, "         -inf"},
        {"%13.3lf", 'd', 0x7FF8000000000001, {KEY_INS, KEY_INS, KEY_ENTER}, "          nan"},
        {"%9.3f", 'f', 0x3F9E0419, {KEY_ENTER}, "    1.235"},  // 1.2345f, shown rounded
        {"%13.3lf", 'd', 0x8000000000000000, {KEY_ENTER}, "       -0.000"},
    };
    for (auto &k : cases) {
        power_on();
        open(k.format, k.kind, 0);
        std::memcpy(value, &k.bits, width_of(k.kind));
        script_start(body);
        press(k.keys);
        ASSERT_TRUE(script_done()) << k.format;
        uint64_t after = 0;
        std::memcpy(&after, value, width_of(k.kind));
        EXPECT_EQ(after, k.bits) << k.format << " " << std::hex << k.bits;
        EXPECT_EQ(field(std::strlen(k.shown)), k.shown) << k.format << " " << std::hex << k.bits;
    }

    // Typing into the field, even a refused letter, stores what it shows.
    power_on();
    open("%9.3f", 'f', 0);
    uint32_t nan = 0x7FC00000;
    std::memcpy(value, &nan, 4);
    script_start(body);
    script_send("n");
    press({KEY_ENTER});
    EXPECT_EQ(stored(), 0.0);
    EXPECT_EQ(field(9), "    0.000");
}

// Text longer than the field is seen only in part: leaving it alone keeps
// the number, editing it stores what is left.
TEST_F(numeric_test, a_value_too_long_for_its_field) {
    const char *text = "1000000015047466219876688855040.000";  // 1e30f with "%9.3f"
    open("%9.3f", 'f', 1e30);
    EXPECT_EQ(field(9), "100000001");
    press({KEY_ENTER});
    EXPECT_EQ(stored(), double(1e30f));
    EXPECT_EQ(field(std::strlen(text)), text);

    open("%9.3f", 'f', 1e30);
    press({KEY_CTRL_RIGHT, KEY_DEL, KEY_ENTER});
    EXPECT_EQ(stored(), 10000.0);
    EXPECT_EQ(field(9), "10000.000");

    // Printed with 'f' the largest double needs over 300 characters; only
    // 81 of them are ever kept.
    open("%13.3lf", 'd', DBL_MAX);
    EXPECT_EQ(field(13), "1797693134862");
    press({KEY_ENTER});
    EXPECT_EQ(stored(), DBL_MAX);
    EXPECT_EQ(script_row(row).substr(col - 1), "1797693134862315708145274237317043567980705675258449965989174");
    open("%13.3lf", 'd', -DBL_MAX);
    press({KEY_END});
    EXPECT_EQ(stored(), -DBL_MAX);
}

}  // namespace
