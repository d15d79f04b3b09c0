// SPDX-License-Identifier: MIT
// What the key table must hold for its readers to find one answer: each is
// proved here, once, when the table is compiled. Rows are compared by index,
// not by pointer, which GCC's sanitizer build cannot do in a constant.
#include "host/key_table.h"

namespace qox1::detail {

namespace {

constexpr size_t rows = key_table.size();

// No two rows share a final byte of this form.
constexpr bool finals_unique(char key_row::*form) {
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = i + 1; j < rows; ++j)
            if (key_table[i].*form && key_table[i].*form == key_table[j].*form) return false;
    return true;
}

// No final byte of form a is one of form b: the decoder tries a first.
constexpr bool finals_apart(char key_row::*a, char key_row::*b) {
    for (const key_row &r : key_table)
        for (const key_row &s : key_table)
            if (r.*a && r.*a == s.*b) return false;
    return true;
}

// No key's sequence of this form ends in byte f.
constexpr bool no_final(char key_row::*form, char f) {
    for (const key_row &r : key_table)
        if (r.*form == f) return false;
    return true;
}

constexpr bool tildes_unique() {
    for (size_t i = 0; i < rows * 2; ++i)
        for (size_t j = i + 1; j < rows * 2; ++j) {
            uint8_t a = key_table[i / 2].tilde[i % 2], b = key_table[j / 2].tilde[j % 2];
            if (a && a == b) return false;
        }
    return true;
}

constexpr bool same_text(const char *a, const char *b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// No two of all the rows' capabilities are the same one.
constexpr bool caps_unique() {
    std::array<const char *, rows * 4> caps{};
    size_t n = 0;
    for (const key_row &r : key_table)
        for (const char *c : r.cap)
            if (c) caps[n++] = c;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (same_text(caps[i], caps[j])) return false;
    return true;
}

// Each capability names a code the key has.
constexpr bool caps_name_codes() {
    for (const key_row &r : key_table)
        for (size_t m = 0; m < 4; ++m)
            if (r.cap[m] && r.code[m] == 0) return false;
    return true;
}

// An extended code belongs to one key (Shift may repeat it within a row).
constexpr bool extended_codes_unique() {
    std::array<size_t, 0x100> owner{};  // 1 + the row's index, 0 for none
    for (size_t i = 0; i < rows; ++i)
        for (uint16_t c : key_table[i].code)
            if (c >= KEY_EXT) {
                if (c > 0x0FFF || (owner[c & 0xFF] && owner[c & 0xFF] != i + 1)) return false;
                owner[c & 0xFF] = i + 1;
            }
    return true;
}

// No character is typed by two keys with the same modifier, so that a
// character has one scan code.
constexpr bool typed_characters_unique() {
    for (size_t m = 0; m < 3; ++m)
        for (size_t i = 0; i < rows; ++i)
            for (size_t j = i + 1; j < rows; ++j) {
                const key_row &a = key_table[i], &b = key_table[j];
                uint16_t c = a.code[m];
                if (a.kind == key_kind::typing && b.kind == key_kind::typing && c && c == b.code[m]) return false;
            }
    return true;
}

// The function and cursor keys alone are KEY_EXT | their scan code: the
// keyboard interrupt gives the scan code that the key code names.
constexpr bool extended_keys_carry_their_scan_codes() {
    for (const key_row &r : key_table)
        if ((r.kind == key_kind::function || r.kind == key_kind::cursor) &&
            code_of(r, key_mod::alone) != key_ext(r.scan))
            return false;
    return true;
}

// Every final is a final byte, of a key with a code; the keypad has only
// its ESC O form.
constexpr bool sequences_are_whole() {
    for (const key_row &r : key_table) {
        for (char f : {r.csi, r.ss3, r.rxvt, r.linux_console})
            if (f && (f < 0x40 || f > 0x7E || code_of(r, key_mod::alone) == 0)) return false;
        if (r.kind == key_kind::keypad && (r.csi || r.rxvt || r.linux_console || r.tilde[0])) return false;
    }
    return true;
}

static_assert(finals_unique(&key_row::csi) && finals_unique(&key_row::ss3) && finals_unique(&key_row::rxvt) &&
                  finals_unique(&key_row::linux_console),
              "a final byte names one key");
static_assert(finals_apart(&key_row::csi, &key_row::rxvt) && finals_apart(&key_row::ss3, &key_row::rxvt),
              "a final byte is a key's letter or rxvt's, not both");
static_assert(no_final(&key_row::csi, '~') && no_final(&key_row::csi, '^') && no_final(&key_row::csi, '$') &&
                  no_final(&key_row::csi, '@'),
              "the finals of ESC [ n ~ and rxvt's ESC [ n ^, $ and @ are no key's letters");
static_assert(tildes_unique(), "an ESC [ n ~ number names one key");
static_assert(caps_unique() && caps_name_codes(), "a terminfo capability names one code");
static_assert(extended_codes_unique(), "an extended code is one key's");
static_assert(typed_characters_unique(), "a character has one scan code");
static_assert(extended_keys_carry_their_scan_codes(), "an extended key's code holds its scan code");
static_assert(sequences_are_whole(), "finals are final bytes of keys with codes, the keypad's of ESC O only");

}  // namespace

}  // namespace qox1::detail
