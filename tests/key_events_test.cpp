// SPDX-License-Identifier: MIT
// The PC keyboard's side of a key: the scan code of each character's key on
// a US keyboard, and a key code as the pair the keyboard interrupt gives.
#include <gtest/gtest.h>

#include <string>

#include <qox1/keys.h>
#include "host/key_events.h"

using namespace qox1::detail;

namespace {

// Letters alone, with Shift and with Ctrl; the digit row and its shifted
// signs; punctuation, each pair on one key; the keys that type a control
// character alone, which win over Ctrl + letter; and what no key types.
TEST(keyboard_test, each_character_has_the_scan_code_of_its_key) {
    const struct {
        std::string chars;  // typed by one key
        uint8_t scan;
    } keys[] = {
        {"aA\x01", 0x1E}, {"qQ\x11", 0x10}, {"pP\x10", 0x19}, {"zZ\x1a", 0x2C}, {"mM", 0x32},
        {"jJ\n", 0x24},   {"1!", 0x02},     {"2@", 0x03},     {"0)", 0x0B},     {"-_", 0x0C},
        {"=+", 0x0D},     {"[{", 0x1A},     {"]}", 0x1B},     {";:", 0x27},     {"'\"", 0x28},
        {"`~", 0x29},     {"\\|", 0x2B},    {",<", 0x33},     {".>", 0x34},     {"/?", 0x35},
        {" ", 0x39},      {"\t", 0x0F},     {"\b\x7f", 0x0E}, {"\r", 0x1C},     {"\x1b", 0x01},
    };
    for (const auto &k : keys)
        for (char c : k.chars)
            EXPECT_EQ(scan_of_char(uint8_t(c)), k.scan) << "character " << int(uint8_t(c));
    for (char c : std::string("\0\x1c\x1d\x1e\x1f\x80\xc4\xff", 8))
        EXPECT_EQ(scan_of_char(uint8_t(c)), 0) << "character " << int(uint8_t(c));
}

TEST(keyboard_test, key_codes_arrive_as_scan_code_and_character) {
    const struct {
        uint16_t code;
        uint8_t scan, ch;
    } cases[] = {
        {'q', 0x10, 'q'},         {'Q', 0x10, 'Q'},     {KEY_ENTER, 0x1C, 13}, {KEY_CTRL_BS, 0x0E, 127},
        {0xC4, 0, 0xC4},          {KEY_F1, 0x3B, 0},    {KEY_F11, 0x85, 0},    {KEY_CTRL_2, 0x03, 0},
        {KEY_SHIFT_TAB, 0x0F, 0}, {KEY_ALT_1, 0x78, 0}, {KEY_ALT_Q, 0x10, 0},  {KEY_CTRL_LEFT, 0x73, 0},
    };
    for (const auto &c : cases) {
        uint8_t scan = 0xEE, ch = 0xEE;
        key_code_event(c.code, scan, ch);
        EXPECT_EQ(scan, c.scan) << std::hex << c.code;
        EXPECT_EQ(ch, c.ch) << std::hex << c.code;
    }
}

}  // namespace
