// SPDX-License-Identifier: MIT
// The PC keyboard's side of a key, for both hosts: the scan code of each
// character's key, and a key code as the pair the keyboard interrupt gives.
#include "host/key_events.h"

#include <array>

#include <qox1/keys.h>

#include "host/key_table.h"

namespace qox1::detail {

namespace {

// The scan code of each character: that of the key typing it alone, else
// with Shift, else with Ctrl (8 is Backspace, not Ctrl+H), as the later
// modifier written here wins.
constexpr std::array<uint8_t, 128> scan_table = [] {
    std::array<uint8_t, 128> t{};
    for (key_mod m : {key_mod::ctrl, key_mod::shift, key_mod::alone})
        for (const key_row &r : key_table) {
            uint16_t c = code_of(r, m);
            if (r.kind == key_kind::typing && c != 0 && c < t.size()) t[c] = r.scan;
        }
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
