// SPDX-License-Identifier: MIT
// Keyboard input through DOS standard input, and the key-hook dispatch.
#include <qox1/console.h>
#include <qox1/services.h>

using namespace qox1::pc;

namespace {

uint8_t dos_call(uint8_t function) {
    regs r;
    r.ah = function;
    int86(vec_dos, r);
    return r.al;
}

}  // namespace

int key_get() {
    if (dos_call(dos_key_status) == 0) return 0;
    uint8_t c = dos_call(dos_read_key);
    if (c != 0) return c;
    return KEY_EXT | dos_call(dos_read_key);  // an extended key: 0, then its scan code
}

void key_flush() {
    while (key_get() != 0) {
    }
}

int key_wait() {
    key_flush();
    int k;
    while ((k = key_get()) == 0) {
    }
    return k;
}

int key_echo_upper() {
    key_flush();
    int k;
    while (((k = key_get()) & 0xFF) == 0) {
    }
    int c = int8_t(k & 0xFF);
    if (c < 0x20 || c > 0x7E) c = ' ';
    if (c > 0x5C) c -= 0x20;
    scr_putc(c);
    return c;
}

int hook_dispatch(int key, key_hook *const *hooks) {
    if (!hooks) return 0;
    for (; *hooks; ++hooks) {
        if ((*hooks)->key == key) {
            (*hooks)->handler();
            return 1;
        }
    }
    return 0;
}
