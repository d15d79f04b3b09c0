// SPDX-License-Identifier: MIT
// Long random key sequences through the editors, over every picture and
// format of the demonstration: nothing outside the field's bytes may be
// read or written. In the sanitizer build the bytes around the field are
// poisoned, so that a stray read is caught as well as a stray write.
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "form_support.h"
#include "fuzz/support.h"
#include "host/key_table.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// A field's bytes in the middle of a block whose other bytes must keep
// their pattern.
struct guarded {
    static constexpr size_t lead = 32, size = 192;
    static constexpr uint8_t pattern = 0xA5;
    alignas(32) unsigned char bytes[size];
    size_t len = 0;

    unsigned char *data() { return bytes + lead; }
    void poison() {
        POISON(bytes, lead);
        POISON(bytes + lead + len, size - lead - len);
    }
    void unpoison() { UNPOISON(bytes, size); }
    void arm(size_t n) {
        unpoison();
        std::memset(bytes, pattern, size);
        len = n;
        poison();
    }
    bool intact() {
        unpoison();
        bool ok = true;
        for (size_t i = 0; i < size; ++i)
            if ((i < lead || i >= lead + len) && bytes[i] != pattern) ok = false;
        poison();
        return ok;
    }
} block;

void ignore() {}
key_hook f1{KEY_F1, ignore};
key_hook *f1_only[] = {&f1, nullptr};

// The key table's keys that type no printable character: the function and
// cursor keys, Esc, Backspace, Tab and Enter.
std::vector<const qox1::detail::key_row *> special_keys() {
    using namespace qox1::detail;
    std::vector<const key_row *> rows;
    for (const key_row &r : key_table) {
        uint16_t c = code_of(r, key_mod::alone);
        if (r.kind != key_kind::keypad && (c < 0x20 || c > 0x7E)) rows.push_back(&r);
    }
    return rows;
}

// Digits and signs, any printable character, the odd control or PC
// character, and the keys that type none, alone or with a modifier (alone
// where the PC has nothing for that one).
uint16_t random_key(std::mt19937 &rng) {
    using namespace qox1::detail;
    static const std::vector<const key_row *> specials = special_keys();
    static const uint16_t odd_chars[] = {1, 0x80, 0xC4, 0xFF};
    static const char numeric[] = "0123456789+-. ";
    unsigned roll = rng() % 100;
    if (roll < 40) return uint16_t(numeric[rng() % (sizeof numeric - 1)]);
    if (roll < 65) return uint16_t(0x20 + rng() % 0x5F);
    if (roll < 71) return odd_chars[rng() % (sizeof odd_chars / sizeof odd_chars[0])];
    const key_row &r = *specials[rng() % specials.size()];
    uint16_t code = code_of(r, key_mod(rng() % 4));
    return code ? code : code_of(r, key_mod::alone);
}

struct form_fuzz_test : machine_test {
    static constexpr int keys_per_case = 20000;
    std::mt19937 keys_rng{20240601};
    std::mt19937 data_rng{7};
    const char *picture = "";
    size_t width = 0;  // of the field's bytes
    int calls = 0;
    std::string failure;

    void TearDown() override { block.unpoison(); }

    void fail(const char *what, int key) {
        if (failure.empty()) failure = std::string(what) + " after key " + std::to_string(key) + " in " + picture;
    }

    void check_picture(int key) {
        const unsigned char *d = block.data();
        size_t n = std::strlen(picture);
        if (!block.intact()) fail("bytes outside the buffer changed", key);
        if (d[n] != 0) fail("byte n is not 0", key);
        for (size_t j = 0; j < n; ++j) {
            int p = picture[j];
            if (pic_literal(p) ? d[j] != p : d[j] != 0 && pic_accept(d[j], p) != d[j])
                fail("a position holds what its picture would not", key);
        }
        if (key != 0 && d[n - 1] != 0 && int8_t(d[n - 1]) < 0x21) fail("not trimmed", key);
    }

    void fill_value() {
        unsigned char *d = block.data();
        if (data_rng() % 2) {
            for (size_t i = 0; i < width; ++i)
                d[i] = uint8_t(data_rng());
        } else {
            std::memset(d, 0, width);
            int small = int(data_rng() % 2001) - 1000;
            if (width == 2) std::memcpy(d, &small, 2);  // little-endian low half
            if (width == 4 && picture[std::strlen(picture) - 1] != 'f') std::memcpy(d, &small, 4);
            if (width == 4 && picture[std::strlen(picture) - 1] == 'f') {
                float f = float(small) / 8;
                std::memcpy(d, &f, 4);
            }
            if (width == 8) {
                double v = double(small) / 8;
                std::memcpy(d, &v, 8);
            }
        }
    }

    std::function<void()> pictures = [this] {
        size_t n = std::strlen(picture);
        for (;;) {
            block.arm(n + 1);
            for (size_t i = 0; i <= n; ++i)
                block.data()[i] = uint8_t(data_rng());
            scr_color(15, 1);
            scr_goto(5, 10);
            int key = pic_edit(reinterpret_cast<char *>(block.data()), picture, f1_only);
            if (!fuzz_ends_edit(key)) fail("an unexpected result", key);
            check_picture(key);
            ++calls;
        }
    };

    std::function<void()> formats = [this] {
        unsigned char before[8];
        for (;;) {
            block.arm(width);
            fill_value();
            std::memcpy(before, block.data(), width);
            field_row = 5, field_col = 10;
            scr_color(15, 1);
            scr_goto(5, 10);
            int key = field_edit(block.data(), picture, f1_only);
            if (!fuzz_ends_edit(key)) fail("an unexpected result", key);
            if (!block.intact()) fail("bytes outside the number changed", key);
            if (key == 0 && std::memcmp(before, block.data(), width) != 0) fail("a handled key stored", key);
            ++calls;
        }
    };

    void feed(std::function<void()> &body) {
        calls = 0;
        failure.clear();
        script_start(body);
        for (int sent = 0; sent < keys_per_case;) {
            for (int k = 0; k < 1000; ++k, ++sent)
                script_key(random_key(keys_rng));
            script_run();
            if (!failure.empty()) break;
        }
        EXPECT_EQ(failure, "");
        EXPECT_GT(calls, 100) << picture;  // the editors really ran, and ended often
    }
};

TEST_F(form_fuzz_test, picture_editor_stays_inside_its_buffer) {
    for (const char *p : {"!!!!!!!!!!!!!!!!!!!!", "!!", "99999-9999", "(999)999-9999", "999-99-9999", "99/99/99"}) {
        power_on();
        picture = p;
        feed(pictures);
    }
}

TEST_F(form_fuzz_test, numeric_fields_stay_inside_their_numbers) {
    struct {
        const char *format;
        size_t width;
    } cases[] = {{"%2hd", 2}, {"%6d", 2}, {"%6u", 2}, {"%9ld", 4}, {"%9lu", 4}, {"%9.3f", 4}, {"%13.3lf", 8}};
    for (auto &k : cases) {
        power_on();
        picture = k.format;
        width = k.width;
        feed(formats);
    }
}

}  // namespace
