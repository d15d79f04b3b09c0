// SPDX-License-Identifier: MIT
// Every key the hosts know, one row a key: the codes the PC gives for it
// alone and with Shift, Ctrl and Alt, the scan code its keyboard gives, the
// sequences terminals send for it and the terminfo capabilities that name
// them. The terminal host's key decoder and terminfo lookup, the PC
// keyboard's scan codes, the fuzz targets and the tests all read it, so a
// key is added with one row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <qox1/keys.h>

namespace qox1::detail {

// The kind of a key, which says how the decoder reads its sequences.
enum class key_kind : uint8_t {
    function,  // F1-F12: the CSI letter form only with a modifier (ESC [ 1;5 P)
    cursor,    // the arrows, the editing pad and the keypad's 5: CSI letter forms with or without one
    typing,    // a key of the main keyboard: its CSI letter form, alone, is the key with Shift (ESC [ Z)
    keypad,    // the keypad in application mode: ESC O and a letter, no modifier, the character it types
};

// The modifiers a key's codes are listed for, in the order of key_row::code.
enum class key_mod : uint8_t { alone, shift, ctrl, alt };

struct key_row {
    const char *name;
    key_kind kind;
    // What the PC keyboard gives for the key; 0 for the keypad's, whose
    // characters reach the PC as the main keyboard's do.
    uint8_t scan = 0;
    // The key code alone, with Shift, with Ctrl, with Alt; 0 where the PC
    // gives none (or none that has a name here).
    std::array<uint16_t, 4> code{};
    // The final bytes of the key's sequences, 0 for none: ESC [ X and
    // ESC [ 1;m X; ESC O X and ESC O m X; rxvt's ESC [ x (with Shift) and
    // ESC O x (with Ctrl); the Linux console's ESC [ [ X.
    char csi = 0, ss3 = 0, rxvt = 0, linux_console = 0;
    // The numbers of ESC [ n ~ (VT220 and xterm's, then rxvt's own), 0 for none.
    std::array<uint8_t, 2> tilde{};
    // The terminfo capabilities naming the key's sequence alone, with Shift,
    // Ctrl and Alt, as for code.
    std::array<const char *, 4> cap{};
};

// The rows, in a namespace of their own where the kinds need no prefix.
namespace key_rows {
using enum key_kind;
// clang-format off
inline constexpr auto table = std::to_array<key_row>({
    // name            kind      scan  alone, Shift, Ctrl, Alt
    //               CSI  SS3  rxvt linux  tilde   terminfo: alone, Shift, Ctrl
    {"F1",             function, 0x3B, {KEY_F1, KEY_SHIFT_F1, KEY_CTRL_F1, KEY_ALT_F1},
                     'P', 'P', 0,   'A',   {11},   {"kf1"}},
    {"F2",             function, 0x3C, {KEY_F2, KEY_SHIFT_F2, KEY_CTRL_F2, KEY_ALT_F2},
                     'Q', 'Q', 0,   'B',   {12},   {"kf2"}},
    {"F3",             function, 0x3D, {KEY_F3, KEY_SHIFT_F3, KEY_CTRL_F3, KEY_ALT_F3},
                     'R', 'R', 0,   'C',   {13},   {"kf3"}},
    {"F4",             function, 0x3E, {KEY_F4, KEY_SHIFT_F4, KEY_CTRL_F4, KEY_ALT_F4},
                     'S', 'S', 0,   'D',   {14},   {"kf4"}},
    {"F5",             function, 0x3F, {KEY_F5, KEY_SHIFT_F5, KEY_CTRL_F5, KEY_ALT_F5},
                     0,   0,   0,   'E',   {15},   {"kf5"}},
    {"F6",             function, 0x40, {KEY_F6, KEY_SHIFT_F6, KEY_CTRL_F6, KEY_ALT_F6},
                     0,   0,   0,   0,     {17},   {"kf6"}},
    {"F7",             function, 0x41, {KEY_F7, KEY_SHIFT_F7, KEY_CTRL_F7, KEY_ALT_F7},
                     0,   0,   0,   0,     {18},   {"kf7"}},
    {"F8",             function, 0x42, {KEY_F8, KEY_SHIFT_F8, KEY_CTRL_F8, KEY_ALT_F8},
                     0,   0,   0,   0,     {19},   {"kf8"}},
    {"F9",             function, 0x43, {KEY_F9, KEY_SHIFT_F9, KEY_CTRL_F9, KEY_ALT_F9},
                     0,   0,   0,   0,     {20},   {"kf9"}},
    {"F10",            function, 0x44, {KEY_F10, KEY_SHIFT_F10, KEY_CTRL_F10, KEY_ALT_F10},
                     0,   0,   0,   0,     {21},   {"kf10"}},
    {"F11",            function, 0x85, {KEY_F11, KEY_SHIFT_F11, KEY_CTRL_F11, KEY_ALT_F11},
                     0,   0,   0,   0,     {23},   {"kf11"}},
    {"F12",            function, 0x86, {KEY_F12, KEY_SHIFT_F12, KEY_CTRL_F12, KEY_ALT_F12},
                     0,   0,   0,   0,     {24},   {"kf12"}},
    // Shift gives these the same codes as alone.
    {"Home",           cursor,   0x47, {KEY_HOME, KEY_HOME, KEY_CTRL_HOME, KEY_ALT_HOME},
                     'H', 'H', 0,   0,     {1, 7}, {"khome"}},
    {"Up",             cursor,   0x48, {KEY_UP, KEY_UP, KEY_CTRL_UP, KEY_ALT_UP},
                     'A', 'A', 'a', 0,     {},     {"kcuu1"}},
    {"PgUp",           cursor,   0x49, {KEY_PGUP, KEY_PGUP, KEY_CTRL_PGUP, KEY_ALT_PGUP},
                     0,   0,   0,   0,     {5},    {"kpp"}},
    {"Left",           cursor,   0x4B, {KEY_LEFT, KEY_LEFT, KEY_CTRL_LEFT, KEY_ALT_LEFT},
                     'D', 'D', 'd', 0,     {},     {"kcub1", nullptr, "kLFT5"}},
    {"keypad 5",       cursor,   0x4C, {KEY_PAD5, KEY_PAD5, KEY_CTRL_PAD5, 0},
                     'E', 'E', 0,   0,     {},     {}},
    {"Right",          cursor,   0x4D, {KEY_RIGHT, KEY_RIGHT, KEY_CTRL_RIGHT, KEY_ALT_RIGHT},
                     'C', 'C', 'c', 0,     {},     {"kcuf1", nullptr, "kRIT5"}},
    {"End",            cursor,   0x4F, {KEY_END, KEY_END, KEY_CTRL_END, KEY_ALT_END},
                     'F', 'F', 0,   0,     {4, 8}, {"kend"}},
    {"Down",           cursor,   0x50, {KEY_DOWN, KEY_DOWN, KEY_CTRL_DOWN, KEY_ALT_DOWN},
                     'B', 'B', 'b', 0,     {},     {"kcud1"}},
    {"PgDn",           cursor,   0x51, {KEY_PGDN, KEY_PGDN, KEY_CTRL_PGDN, KEY_ALT_PGDN},
                     0,   0,   0,   0,     {6},    {"knp"}},
    {"Ins",            cursor,   0x52, {KEY_INS, KEY_INS, KEY_CTRL_INS, KEY_ALT_INS},
                     0,   0,   0,   0,     {2},    {"kich1"}},
    {"Del",            cursor,   0x53, {KEY_DEL, KEY_DEL, KEY_CTRL_DEL, KEY_ALT_DEL},
                     0,   0,   0,   0,     {3},    {"kdch1"}},
    // The main keyboard, US layout. Ctrl + a letter types 1-26; Alt + a key
    // gives its scan code alone, but for the digit row's codes of their own.
    {"Esc",            typing,   0x01, {KEY_ESC, KEY_ESC, 0, 0}},
    {"1",              typing,   0x02, {'1', '!', 0, KEY_ALT_1}},
    {"2",              typing,   0x03, {'2', '@', KEY_CTRL_2, KEY_ALT_2}},
    {"3",              typing,   0x04, {'3', '#', 0, KEY_ALT_3}},
    {"4",              typing,   0x05, {'4', '$', 0, KEY_ALT_4}},
    {"5",              typing,   0x06, {'5', '%', 0, KEY_ALT_5}},
    {"6",              typing,   0x07, {'6', '^', 0, KEY_ALT_6}},
    {"7",              typing,   0x08, {'7', '&', 0, KEY_ALT_7}},
    {"8",              typing,   0x09, {'8', '*', 0, KEY_ALT_8}},
    {"9",              typing,   0x0A, {'9', '(', 0, KEY_ALT_9}},
    {"0",              typing,   0x0B, {'0', ')', 0, KEY_ALT_0}},
    {"-",              typing,   0x0C, {'-', '_', 0, KEY_ALT_MINUS}},
    {"=",              typing,   0x0D, {'=', '+', 0, KEY_ALT_EQUALS}},
    {"Backspace",      typing,   0x0E, {KEY_BS, KEY_BS, KEY_CTRL_BS, KEY_ALT_BS}},
    {"Tab",            typing,   0x0F, {KEY_TAB, KEY_SHIFT_TAB, 0, KEY_ALT_TAB},
                     'Z', 0,   0,   0,     {},     {nullptr, "kcbt"}},
    {"Q",              typing,   0x10, {'q', 'Q', 17, KEY_ALT_Q}},
    {"W",              typing,   0x11, {'w', 'W', 23, KEY_ALT_W}},
    {"E",              typing,   0x12, {'e', 'E', 5, KEY_ALT_E}},
    {"R",              typing,   0x13, {'r', 'R', 18, KEY_ALT_R}},
    {"T",              typing,   0x14, {'t', 'T', 20, KEY_ALT_T}},
    {"Y",              typing,   0x15, {'y', 'Y', 25, KEY_ALT_Y}},
    {"U",              typing,   0x16, {'u', 'U', 21, KEY_ALT_U}},
    {"I",              typing,   0x17, {'i', 'I', 9, KEY_ALT_I}},
    {"O",              typing,   0x18, {'o', 'O', 15, KEY_ALT_O}},
    {"P",              typing,   0x19, {'p', 'P', 16, KEY_ALT_P}},
    {"[",              typing,   0x1A, {'[', '{', 0, KEY_ALT_LBRACKET}},
    {"]",              typing,   0x1B, {']', '}', 0, KEY_ALT_RBRACKET}},
    {"Enter",          typing,   0x1C, {KEY_ENTER, KEY_ENTER, 0, KEY_ALT_ENTER}},
    {"A",              typing,   0x1E, {'a', 'A', 1, KEY_ALT_A}},
    {"S",              typing,   0x1F, {'s', 'S', 19, KEY_ALT_S}},
    {"D",              typing,   0x20, {'d', 'D', 4, KEY_ALT_D}},
    {"F",              typing,   0x21, {'f', 'F', 6, KEY_ALT_F}},
    {"G",              typing,   0x22, {'g', 'G', 7, KEY_ALT_G}},
    {"H",              typing,   0x23, {'h', 'H', 8, KEY_ALT_H}},
    {"J",              typing,   0x24, {'j', 'J', 10, KEY_ALT_J}},
    {"K",              typing,   0x25, {'k', 'K', 11, KEY_ALT_K}},
    {"L",              typing,   0x26, {'l', 'L', 12, KEY_ALT_L}},
    {";",              typing,   0x27, {';', ':', 0, KEY_ALT_SEMICOLON}},
    {"'",              typing,   0x28, {'\'', '"', 0, KEY_ALT_QUOTE}},
    {"`",              typing,   0x29, {'`', '~', 0, KEY_ALT_BACKQUOTE}},
    {"\\",             typing,   0x2B, {'\\', '|', 0, KEY_ALT_BACKSLASH}},
    {"Z",              typing,   0x2C, {'z', 'Z', 26, KEY_ALT_Z}},
    {"X",              typing,   0x2D, {'x', 'X', 24, KEY_ALT_X}},
    {"C",              typing,   0x2E, {'c', 'C', 3, KEY_ALT_C}},
    {"V",              typing,   0x2F, {'v', 'V', 22, KEY_ALT_V}},
    {"B",              typing,   0x30, {'b', 'B', 2, KEY_ALT_B}},
    {"N",              typing,   0x31, {'n', 'N', 14, KEY_ALT_N}},
    {"M",              typing,   0x32, {'m', 'M', 13, KEY_ALT_M}},
    {",",              typing,   0x33, {',', '<', 0, KEY_ALT_COMMA}},
    {".",              typing,   0x34, {'.', '>', 0, KEY_ALT_PERIOD}},
    {"/",              typing,   0x35, {'/', '?', 0, KEY_ALT_SLASH}},
    {"Space",          typing,   0x39, {' ', ' ', 0, ' '}},
    // The keypad in application mode types its characters.
    {"keypad digit 0", keypad,   0,    {'0'},       0, 'p'},
    {"keypad digit 1", keypad,   0,    {'1'},       0, 'q'},
    {"keypad digit 2", keypad,   0,    {'2'},       0, 'r'},
    {"keypad digit 3", keypad,   0,    {'3'},       0, 's'},
    {"keypad digit 4", keypad,   0,    {'4'},       0, 't'},
    {"keypad digit 5", keypad,   0,    {'5'},       0, 'u'},
    {"keypad digit 6", keypad,   0,    {'6'},       0, 'v'},
    {"keypad digit 7", keypad,   0,    {'7'},       0, 'w'},
    {"keypad digit 8", keypad,   0,    {'8'},       0, 'x'},
    {"keypad digit 9", keypad,   0,    {'9'},       0, 'y'},
    {"keypad *",       keypad,   0,    {'*'},       0, 'j'},
    {"keypad +",       keypad,   0,    {'+'},       0, 'k'},
    {"keypad ,",       keypad,   0,    {','},       0, 'l'},
    {"keypad -",       keypad,   0,    {'-'},       0, 'm'},
    {"keypad .",       keypad,   0,    {'.'},       0, 'n'},
    {"keypad /",       keypad,   0,    {'/'},       0, 'o'},
    {"keypad =",       keypad,   0,    {'='},       0, 'X'},
    {"keypad Enter",   keypad,   0,    {KEY_ENTER},
                     0,   'M', 0,   0,     {},     {"kent"}},
    {"keypad Tab",     keypad,   0,    {KEY_TAB},   0, 'I'},
});
// clang-format on
}  // namespace key_rows

inline constexpr const auto &key_table = key_rows::table;

// A row's code with modifier m.
constexpr uint16_t code_of(const key_row &r, key_mod m) { return r.code[size_t(m)]; }

// The row whose sequence of one form (&key_row::csi, ::ss3, ::rxvt or
// ::linux_console) ends in byte final; null for none.
constexpr const key_row *key_by_final(char key_row::*form, uint8_t final) {
    if (final == 0) return nullptr;
    for (const key_row &r : key_table)
        if (uint8_t(r.*form) == final) return &r;
    return nullptr;
}

// The row whose ESC [ n ~ sequence has number n; null for none.
constexpr const key_row *key_by_tilde(int n) {
    if (n <= 0) return nullptr;
    for (const key_row &r : key_table)
        for (uint8_t t : r.tilde)
            if (t == n) return &r;
    return nullptr;
}

// The main keyboard's key that gives code with modifier m; null for none.
constexpr const key_row *typing_key(uint16_t code, key_mod m) {
    if (code == 0) return nullptr;
    for (const key_row &r : key_table)
        if (r.kind == key_kind::typing && code_of(r, m) == code) return &r;
    return nullptr;
}

// Whether some key gives code, alone or with a modifier.
constexpr bool key_given(uint16_t code) {
    if (code == 0) return false;
    for (const key_row &r : key_table)
        for (uint16_t c : r.code)
            if (c == code) return true;
    return false;
}

}  // namespace qox1::detail
