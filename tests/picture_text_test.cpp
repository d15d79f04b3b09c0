// SPDX-License-Identifier: MIT
// A picture field's text and whether it is filled, read from the buffer as
// the editors leave it or as a program fills it.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <qox1/form.h>

#include "fixture.h"

namespace {

TEST(picture_text, text_and_filled_from_the_buffer) {
    // In data, '_' stands for a 0 byte; the positions behind data are 0 up
    // to the picture's length, and the bytes from there on are a guard.
    struct {
        const char *picture, *data, *text;
        bool filled;
    } cases[] = {
        // A phone number: as the editor leaves it, and as a program writes
        // the digits alone into a buffer of zeros.
        {"(999)999-9999", "(212)555-1234", "(212)555-1234", true},
        {"(999)999-9999", "_212_555_1234", "(212)555-1234", true},
        {"(999)999-9999", "(212)___-", "(212)", false},  // after the trim
        {"(999)999-9999", "(212)555-", "(212)555-", false},
        {"(999)999-9999", "(212)5  -    ", "(212)5", false},  // blanks left by Right
        {"(999)999-9999", "(212)___-1234", "(212)   -1234", false},
        {"(999)999-9999", "(212)555-12 4", "(212)555-12 4", false},
        {"(999)999-9999", "(___)___-___4", "(   )   -   4", false},
        {"(999)999-9999", "(212)55a-1234", "(212)55 -1234", false},  // refused: empty
        {"(999)999-9999", "(___)___-____", "", false},
        {"(999)999-9999", "", "", false},
        {"(999)999-9999", "   ", "", false},
        // A name: the text typed, without the empty positions behind it.
        {"!!!!!!!!!!", "ADA", "ADA", false},
        {"!!!!!!!!!!", "ada", "ADA", false},  // as the position stores it
        {"!!!!!!!!!!", "AD_A  ", "AD A", false},
        {"!!!!!!!!!!", " ADA", " ADA", false},
        {"!!!!!!!!!!", "ada lovela", "ADA LOVELA", false},  // a blank fills nothing
        {"!!!!!!!!", "lovelace", "LOVELACE", true},
        {"!!!!!!!!!!", "ADA\x01\xE1", "ADA", false},
        // A full buffer with no 0 behind it.
        {"XXXX", "abcd", "abcd", true},
        {"****", "pw12", "pw12", true},
        {"****", "pw", "pw", false},
        // Other classes: a byte a position refuses is an empty position.
        {"9999", "12-4", "12-4", true},
        {"1", "2", "", false},
        {"HH", "fF", "fF", true},
        {"HH", "g1", " 1", false},
        {"Y", "y", "Y", true},
        {"Y", "x", "", false},
        // Literals at the end go with the character before them, but not
        // past an empty position, and a blank one does not end the text.
        {"99)", "12", "12)", true},
        {"99)", "1", "1", false},
        {"999 kg", "123", "123 kg", true},
        {"999 kg", "12", "12", false},
        {"XXX XXX", "abc", "abc", false},
        {"XXX XXX", "abc_d", "abc d", false},
        {"$999.99", "", "", false},
        {"99/99/99", "03/07/90", "03/07/90", true},
        // No input position: nothing to type, nothing missing.
        {"--/--", "", "", true},
        {"--/--", "abcde", "", true},
        {"", "", "", true},
    };
    constexpr char guard = 'Q', unwritten = '#';
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string("picture \"") + k.picture + "\" data \"" + k.data + "\"");
        char data[32];
        std::memset(data, guard, sizeof data);
        size_t n = std::strlen(k.picture), given = std::strlen(k.data);
        for (size_t i = 0; i < n; ++i)
            data[i] = i < given && k.data[i] != '_' ? k.data[i] : 0;

        EXPECT_EQ(pic_filled(data, k.picture), k.filled);

        const std::string text = k.text;
        const int length = int(text.size());
        EXPECT_EQ(pic_text(data, k.picture, nullptr, 0), length);
        EXPECT_EQ(pic_text(data, k.picture, nullptr, -1), length);
        // Every size, from one byte up to more than the text needs: a 0
        // always ends what was copied, and nothing behind it is written.
        for (int size = 1; size <= length + 2; ++size) {
            char out[40];
            std::memset(out, unwritten, sizeof out);
            EXPECT_EQ(pic_text(data, k.picture, out, size), length) << "size " << size;
            size_t kept = size_t(size - 1 < length ? size - 1 : length);
            EXPECT_EQ(std::string(out), text.substr(0, kept)) << "size " << size;
            for (size_t i = kept + 1; i < sizeof out; ++i)
                ASSERT_EQ(out[i], unwritten) << "size " << size << " byte " << i;
        }

        // The text lines up with the picture: put back into a buffer it
        // reads as the same text, and is filled as the buffer was.
        char again[32] = {};
        std::memcpy(again, text.data(), text.size());
        char back[40];
        EXPECT_EQ(pic_text(again, k.picture, back, sizeof back), length);
        EXPECT_EQ(std::string(back), text);
        EXPECT_EQ(pic_filled(again, k.picture), k.filled);
    }
}

// The text and the filled test read code page 437's letters as the
// editors take them: dropped while pic_national is 0, kept (and made
// capitals under '!') while it is 1.
struct picture_text_national : machine_test {};

TEST_F(picture_text_national, letters_beyond_ascii_as_the_classes_take_them) {
    struct {
        int national;
        const char *picture, *data, *text;
        bool filled;
    } cases[] = {
        {0, "XXXX", "Jos\x82", "Jos", false},
        {1, "XXXX", "Jos\x82", "Jos\x82", true},
        {0, "!!!!", "jos\x82", "JOS", false},
        {1, "!!!!", "jos\x82", "JOS\x90", true},
        {1, "!!!!", "\x85\xe1\x9c\x87", "\x85\xe1\x9c\x80", true},  // a grave and sharp s kept, c cedilla a capital
        {1, "AAA", "\xa4\xe1\x94", "\xa4\xe1\x94", true},
        {1, "****", "\x81\x81", "\x81\x81", false},
        {0, "XX XX", "\x81\x81_\x81", "", false},
        {1, "XX XX", "\x81\x81_\x81", "\x81\x81 \x81", false},
        {1, "XXXX", "ab\xc4\xe0", "ab", false},  // a box line and alpha are no letters
        {1, "99\x9c", "12", "12\x9c", true},     // a literal pound sign behind the digits
        {1, "9999", "1\x82", "1", false},        // no digit position takes a letter
        {1, "HHY", "\x81\x82\x94", "", false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "national " << k.national << " picture \"" << k.picture << "\" data \""
                                        << k.data << "\"");
        pic_national = k.national;
        char data[32] = {};
        size_t n = std::strlen(k.picture), given = std::strlen(k.data);
        for (size_t i = 0; i < n; ++i)
            data[i] = i < given && k.data[i] != '_' ? k.data[i] : 0;
        char out[40];
        EXPECT_EQ(pic_text(data, k.picture, out, sizeof out), int(std::strlen(k.text)));
        EXPECT_EQ(std::string(out), k.text);
        EXPECT_EQ(pic_filled(data, k.picture), k.filled);
    }
}

}  // namespace
