// SPDX-License-Identifier: MIT
// Key codes: what key_get() returns, what key hooks match, what the hosts
// deliver and what tests type. 0 is no key; 1-255 is a character (a key
// that types one, Ctrl + letter as 1-26); KEY_EXT | scan code is a key
// that types no character, the scan code the PC keyboard gives for it, or
// one of the few codes no key gives (the mouse, pastes, a character the code
// page lacks).
// Depends on nothing, so that hosts and tests can name keys without the
// rest of the library.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)  // exported from a shared library

constexpr uint16_t KEY_EXT = 0x0F00;  // the high byte of every extended key

// The extended key with this scan code.
constexpr uint16_t key_ext(uint8_t scan) { return uint16_t(KEY_EXT | scan); }

// ---- keys that type a character ----------------------------------------------
constexpr uint16_t KEY_BS = 8;         // Backspace
constexpr uint16_t KEY_TAB = 9;        // Tab
constexpr uint16_t KEY_ENTER = 13;     // Enter
constexpr uint16_t KEY_ESC = 27;       // Esc
constexpr uint16_t KEY_CTRL_BS = 127;  // Ctrl+Backspace

// ---- editing and movement: alone (Shift gives the same), with Ctrl, with Alt -------
constexpr uint16_t KEY_HOME = 0x0F47;   // Home
constexpr uint16_t KEY_UP = 0x0F48;     // Up arrow
constexpr uint16_t KEY_PGUP = 0x0F49;   // PgUp
constexpr uint16_t KEY_LEFT = 0x0F4B;   // Left arrow
constexpr uint16_t KEY_PAD5 = 0x0F4C;   // the keypad's 5 without Num Lock
constexpr uint16_t KEY_RIGHT = 0x0F4D;  // Right arrow
constexpr uint16_t KEY_END = 0x0F4F;    // End
constexpr uint16_t KEY_DOWN = 0x0F50;   // Down arrow
constexpr uint16_t KEY_PGDN = 0x0F51;   // PgDn
constexpr uint16_t KEY_INS = 0x0F52;    // Ins
constexpr uint16_t KEY_DEL = 0x0F53;    // Del

constexpr uint16_t KEY_CTRL_LEFT = 0x0F73;   // Ctrl+Left
constexpr uint16_t KEY_CTRL_RIGHT = 0x0F74;  // Ctrl+Right
constexpr uint16_t KEY_CTRL_END = 0x0F75;    // Ctrl+End
constexpr uint16_t KEY_CTRL_PGDN = 0x0F76;   // Ctrl+PgDn
constexpr uint16_t KEY_CTRL_HOME = 0x0F77;   // Ctrl+Home
constexpr uint16_t KEY_CTRL_PGUP = 0x0F84;   // Ctrl+PgUp
constexpr uint16_t KEY_CTRL_UP = 0x0F8D;     // Ctrl+Up
constexpr uint16_t KEY_CTRL_PAD5 = 0x0F8F;   // Ctrl+keypad 5
constexpr uint16_t KEY_CTRL_DOWN = 0x0F91;   // Ctrl+Down
constexpr uint16_t KEY_CTRL_INS = 0x0F92;    // Ctrl+Ins
constexpr uint16_t KEY_CTRL_DEL = 0x0F93;    // Ctrl+Del

constexpr uint16_t KEY_ALT_HOME = 0x0F97;   // Alt+Home
constexpr uint16_t KEY_ALT_UP = 0x0F98;     // Alt+Up
constexpr uint16_t KEY_ALT_PGUP = 0x0F99;   // Alt+PgUp
constexpr uint16_t KEY_ALT_LEFT = 0x0F9B;   // Alt+Left
constexpr uint16_t KEY_ALT_RIGHT = 0x0F9D;  // Alt+Right
constexpr uint16_t KEY_ALT_END = 0x0F9F;    // Alt+End
constexpr uint16_t KEY_ALT_DOWN = 0x0FA0;   // Alt+Down
constexpr uint16_t KEY_ALT_PGDN = 0x0FA1;   // Alt+PgDn
constexpr uint16_t KEY_ALT_INS = 0x0FA2;    // Alt+Ins
constexpr uint16_t KEY_ALT_DEL = 0x0FA3;    // Alt+Del

// ---- function keys ----------------------------------------------------------------
constexpr uint16_t KEY_F1 = 0x0F3B;   // F1
constexpr uint16_t KEY_F2 = 0x0F3C;   // F2
constexpr uint16_t KEY_F3 = 0x0F3D;   // F3
constexpr uint16_t KEY_F4 = 0x0F3E;   // F4
constexpr uint16_t KEY_F5 = 0x0F3F;   // F5
constexpr uint16_t KEY_F6 = 0x0F40;   // F6
constexpr uint16_t KEY_F7 = 0x0F41;   // F7
constexpr uint16_t KEY_F8 = 0x0F42;   // F8
constexpr uint16_t KEY_F9 = 0x0F43;   // F9
constexpr uint16_t KEY_F10 = 0x0F44;  // F10
constexpr uint16_t KEY_F11 = 0x0F85;  // F11
constexpr uint16_t KEY_F12 = 0x0F86;  // F12

constexpr uint16_t KEY_SHIFT_F1 = 0x0F54;   // Shift+F1
constexpr uint16_t KEY_SHIFT_F2 = 0x0F55;   // Shift+F2
constexpr uint16_t KEY_SHIFT_F3 = 0x0F56;   // Shift+F3
constexpr uint16_t KEY_SHIFT_F4 = 0x0F57;   // Shift+F4
constexpr uint16_t KEY_SHIFT_F5 = 0x0F58;   // Shift+F5
constexpr uint16_t KEY_SHIFT_F6 = 0x0F59;   // Shift+F6
constexpr uint16_t KEY_SHIFT_F7 = 0x0F5A;   // Shift+F7
constexpr uint16_t KEY_SHIFT_F8 = 0x0F5B;   // Shift+F8
constexpr uint16_t KEY_SHIFT_F9 = 0x0F5C;   // Shift+F9
constexpr uint16_t KEY_SHIFT_F10 = 0x0F5D;  // Shift+F10
constexpr uint16_t KEY_SHIFT_F11 = 0x0F87;  // Shift+F11
constexpr uint16_t KEY_SHIFT_F12 = 0x0F88;  // Shift+F12

constexpr uint16_t KEY_CTRL_F1 = 0x0F5E;   // Ctrl+F1
constexpr uint16_t KEY_CTRL_F2 = 0x0F5F;   // Ctrl+F2
constexpr uint16_t KEY_CTRL_F3 = 0x0F60;   // Ctrl+F3
constexpr uint16_t KEY_CTRL_F4 = 0x0F61;   // Ctrl+F4
constexpr uint16_t KEY_CTRL_F5 = 0x0F62;   // Ctrl+F5
constexpr uint16_t KEY_CTRL_F6 = 0x0F63;   // Ctrl+F6
constexpr uint16_t KEY_CTRL_F7 = 0x0F64;   // Ctrl+F7
constexpr uint16_t KEY_CTRL_F8 = 0x0F65;   // Ctrl+F8
constexpr uint16_t KEY_CTRL_F9 = 0x0F66;   // Ctrl+F9
constexpr uint16_t KEY_CTRL_F10 = 0x0F67;  // Ctrl+F10
constexpr uint16_t KEY_CTRL_F11 = 0x0F89;  // Ctrl+F11
constexpr uint16_t KEY_CTRL_F12 = 0x0F8A;  // Ctrl+F12

constexpr uint16_t KEY_ALT_F1 = 0x0F68;   // Alt+F1
constexpr uint16_t KEY_ALT_F2 = 0x0F69;   // Alt+F2
constexpr uint16_t KEY_ALT_F3 = 0x0F6A;   // Alt+F3
constexpr uint16_t KEY_ALT_F4 = 0x0F6B;   // Alt+F4
constexpr uint16_t KEY_ALT_F5 = 0x0F6C;   // Alt+F5
constexpr uint16_t KEY_ALT_F6 = 0x0F6D;   // Alt+F6
constexpr uint16_t KEY_ALT_F7 = 0x0F6E;   // Alt+F7
constexpr uint16_t KEY_ALT_F8 = 0x0F6F;   // Alt+F8
constexpr uint16_t KEY_ALT_F9 = 0x0F70;   // Alt+F9
constexpr uint16_t KEY_ALT_F10 = 0x0F71;  // Alt+F10
constexpr uint16_t KEY_ALT_F11 = 0x0F8B;  // Alt+F11
constexpr uint16_t KEY_ALT_F12 = 0x0F8C;  // Alt+F12

// ---- other extended keys ------------------------------------------------------------
constexpr uint16_t KEY_CTRL_2 = 0x0F03;  // Ctrl+2, also Ctrl+@ (the NUL character)
// A character was typed that code page 437 lacks (the terminal sent €, ł or
// 日): no field stores it; a picture field sounds the bell for it while
// pic_national is set. No PC key gives this scan code.
constexpr uint16_t KEY_UNMAPPED = 0x0FFF;
constexpr uint16_t KEY_SHIFT_TAB = 0x0F0F;  // Shift+Tab (back tab)
constexpr uint16_t KEY_ALT_BS = 0x0F0E;     // Alt+Backspace
constexpr uint16_t KEY_ALT_ENTER = 0x0F1C;  // Alt+Enter
constexpr uint16_t KEY_ALT_TAB = 0x0FA5;    // Alt+Tab

// ---- the mouse and pastes: scan codes no PC key gives -------------------------------
// A mouse event, once the program turned the mouse on (mouse_reset): what it
// was and where is in the mouse_ globals of <qox1/mouse.h>.
constexpr uint16_t KEY_MOUSE = 0x0FFE;
// A terminal's paste begins and ends: the keys between the two were pasted.
// key_get takes both itself and marks the keys between with key_pasted.
constexpr uint16_t KEY_PASTE_START = 0x0FFC;
constexpr uint16_t KEY_PASTE_END = 0x0FFD;

// ---- Alt + a key that types a character: that key's scan code alone -----------------
// Shifted or not: Alt+a and Alt+A are both KEY_ALT_A, Alt+! is KEY_ALT_1.
constexpr uint16_t KEY_ALT_Q = 0x0F10;          // Alt+Q
constexpr uint16_t KEY_ALT_W = 0x0F11;          // Alt+W
constexpr uint16_t KEY_ALT_E = 0x0F12;          // Alt+E
constexpr uint16_t KEY_ALT_R = 0x0F13;          // Alt+R
constexpr uint16_t KEY_ALT_T = 0x0F14;          // Alt+T
constexpr uint16_t KEY_ALT_Y = 0x0F15;          // Alt+Y
constexpr uint16_t KEY_ALT_U = 0x0F16;          // Alt+U
constexpr uint16_t KEY_ALT_I = 0x0F17;          // Alt+I
constexpr uint16_t KEY_ALT_O = 0x0F18;          // Alt+O
constexpr uint16_t KEY_ALT_P = 0x0F19;          // Alt+P
constexpr uint16_t KEY_ALT_LBRACKET = 0x0F1A;   // Alt+[
constexpr uint16_t KEY_ALT_RBRACKET = 0x0F1B;   // Alt+]
constexpr uint16_t KEY_ALT_A = 0x0F1E;          // Alt+A
constexpr uint16_t KEY_ALT_S = 0x0F1F;          // Alt+S
constexpr uint16_t KEY_ALT_D = 0x0F20;          // Alt+D
constexpr uint16_t KEY_ALT_F = 0x0F21;          // Alt+F
constexpr uint16_t KEY_ALT_G = 0x0F22;          // Alt+G
constexpr uint16_t KEY_ALT_H = 0x0F23;          // Alt+H
constexpr uint16_t KEY_ALT_J = 0x0F24;          // Alt+J
constexpr uint16_t KEY_ALT_K = 0x0F25;          // Alt+K
constexpr uint16_t KEY_ALT_L = 0x0F26;          // Alt+L
constexpr uint16_t KEY_ALT_SEMICOLON = 0x0F27;  // Alt+;
constexpr uint16_t KEY_ALT_QUOTE = 0x0F28;      // Alt+'
constexpr uint16_t KEY_ALT_BACKQUOTE = 0x0F29;  // Alt+`
constexpr uint16_t KEY_ALT_BACKSLASH = 0x0F2B;  // Alt+backslash
constexpr uint16_t KEY_ALT_Z = 0x0F2C;          // Alt+Z
constexpr uint16_t KEY_ALT_X = 0x0F2D;          // Alt+X
constexpr uint16_t KEY_ALT_C = 0x0F2E;          // Alt+C
constexpr uint16_t KEY_ALT_V = 0x0F2F;          // Alt+V
constexpr uint16_t KEY_ALT_B = 0x0F30;          // Alt+B
constexpr uint16_t KEY_ALT_N = 0x0F31;          // Alt+N
constexpr uint16_t KEY_ALT_M = 0x0F32;          // Alt+M
constexpr uint16_t KEY_ALT_COMMA = 0x0F33;      // Alt+,
constexpr uint16_t KEY_ALT_PERIOD = 0x0F34;     // Alt+.
constexpr uint16_t KEY_ALT_SLASH = 0x0F35;      // Alt+/
// The digit row has scan codes of its own with Alt.
constexpr uint16_t KEY_ALT_1 = 0x0F78;       // Alt+1
constexpr uint16_t KEY_ALT_2 = 0x0F79;       // Alt+2
constexpr uint16_t KEY_ALT_3 = 0x0F7A;       // Alt+3
constexpr uint16_t KEY_ALT_4 = 0x0F7B;       // Alt+4
constexpr uint16_t KEY_ALT_5 = 0x0F7C;       // Alt+5
constexpr uint16_t KEY_ALT_6 = 0x0F7D;       // Alt+6
constexpr uint16_t KEY_ALT_7 = 0x0F7E;       // Alt+7
constexpr uint16_t KEY_ALT_8 = 0x0F7F;       // Alt+8
constexpr uint16_t KEY_ALT_9 = 0x0F80;       // Alt+9
constexpr uint16_t KEY_ALT_0 = 0x0F81;       // Alt+0
constexpr uint16_t KEY_ALT_MINUS = 0x0F82;   // Alt+-
constexpr uint16_t KEY_ALT_EQUALS = 0x0F83;  // Alt+=

#pragma GCC visibility pop
