// SPDX-License-Identifier: MIT
// The PC keyboard's side of a key, for both hosts: the scan code of each
// character's key, and a key code as the pair the keyboard interrupt gives.
#include "host/keyboard.h"

#include <array>

#include <qox1/keys.h>

namespace qox1::detail {

namespace {

// Scan codes of the US layout, by unshifted character.
constexpr std::array<uint8_t, 128> scan_table = [] {
    std::array<uint8_t, 128> t{};
    const char *rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2B};
    for (int r = 0; r < 4; ++r)
        for (int i = 0; rows[r][i]; ++i)
            t[uint8_t(rows[r][i])] = uint8_t(first[r] + i);
    const char *shifted = "!@#$%^&*()_+";
    const char *plain = "1234567890-=";
    for (int i = 0; shifted[i]; ++i)
        t[uint8_t(shifted[i])] = t[uint8_t(plain[i])];
    const char *pairs[][2] = {{"{", "["},  {"}", "]"}, {":", ";"}, {"\"", "'"}, {"~", "`"},
                              {"|", "\\"}, {"<", ","}, {">", "."}, {"?", "/"}};
    for (auto &p : pairs)
        t[uint8_t(p[0][0])] = t[uint8_t(p[1][0])];
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = t[c - 'A' + 'a'];
    for (int c = 1; c <= 26; ++c)
        t[c] = t[c - 1 + 'a'];  // Ctrl + letter
    t[' '] = 0x39;
    t[8] = 0x0E;    // Backspace
    t[9] = 0x0F;    // Tab
    t[13] = 0x1C;   // Enter
    t[27] = 0x01;   // Esc
    t[127] = 0x0E;  // Ctrl + Backspace
    return t;
}();

}  // namespace

uint8_t scan_of_char(uint8_t ch) { return ch < 128 ? scan_table[ch] : 0; }

void key_code_event(uint16_t code, uint8_t &scan, uint8_t &ch) {
    if (code >= KEY_EXT) {
        scan = uint8_t(code);
        ch = 0;
    } else {
        ch = uint8_t(code);
        scan = scan_of_char(ch);
    }
}

}  // namespace qox1::detail
