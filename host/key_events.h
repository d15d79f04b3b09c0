// SPDX-License-Identifier: MIT
// What a PC keyboard gives for a key: the (scan code, character) pair.
#pragma once

#include <cstdint>

namespace qox1::detail {

// Scan code of the key that types character ch on a US keyboard (control
// characters as Ctrl + letter); 0 for characters no key types directly.
uint8_t scan_of_char(uint8_t ch);

// A key code (1-255 a character, KEY_EXT | scan an extended key) as the pair
// the keyboard interrupt delivers; extended keys carry character 0.
void key_code_event(uint16_t code, uint8_t &scan, uint8_t &ch);

}  // namespace qox1::detail
