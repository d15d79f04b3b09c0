// SPDX-License-Identifier: MIT
// Keyboard input through DOS standard input, the key-hook dispatch, and
// what a paste from the terminal may reach: keys between KEY_PASTE_START
// and KEY_PASTE_END come out marked as pasted, and only a form field takes
// them.
#include <qox1/console.h>
#include <qox1/services.h>
#include "console/input.h"

using namespace qox1::pc;

int16_t key_pasted = 0;

namespace {

// The paste the keys come from.
enum class paste_phase : uint8_t {
    none,     // the keys are typed
    open,     // between the marks: keys come out pasted
    dropping  // the rest of this paste goes nowhere
};

struct paste_data {
    paste_phase phase = paste_phase::none;
    bool belled = false;    // the paste's one bell sounded
    bool after_cr = false;  // the pasted key before was a carriage return
};
paste_data paste;

uint8_t dos_call(uint8_t function) {
    regs r;
    r.ah = function;
    int86(vec_dos, r);
    return r.al;
}

// The next key waiting, as DOS gives it, or 0.
int dos_key() {
    if (dos_call(dos_key_status) == 0) return 0;
    uint8_t c = dos_call(dos_read_key);
    if (c != 0) return c;
    return KEY_EXT | dos_call(dos_read_key);  // an extended key: 0, then its scan code
}

// A key a prompt or a menu is not to take: a pasted one (dropped, with the
// paste's bell) or a mouse event.
bool not_typed(int k) {
    if (key_pasted) {
        qox1::detail::paste_dropped();
        return true;
    }
    return k == KEY_MOUSE;
}

}  // namespace

void key_reset() {
    key_pasted = 0;
    paste = paste_data{};
}

int key_get() {
    for (;;) {
        int k = dos_key();
        switch (k) {
        case 0: key_pasted = 0; return 0;
        case KEY_PASTE_START: paste = {paste_phase::open, false, false}; continue;
        case KEY_PASTE_END: paste.phase = paste_phase::none; continue;
        case KEY_MOUSE:
            key_pasted = 0;
            qox1::detail::mouse_take();
            return k;
        default: break;
        }
        key_pasted = paste.phase != paste_phase::none;
        if (!key_pasted) return k;
        if (paste.phase == paste_phase::dropping) {
            qox1::detail::paste_dropped();
            continue;
        }
        // A pasted line ends with CR, LF or both: CR LF is one line break.
        bool lf_after_cr = k == '\n' && paste.after_cr;
        paste.after_cr = k == '\r';
        if (lf_after_cr) continue;
        return k;
    }
}

void key_flush() {
    while (key_get() != 0)
        if (key_pasted) qox1::detail::paste_dropped();
}

int key_wait() {
    key_flush();
    int k;
    while ((k = key_get()) == 0 || not_typed(k)) {
    }
    return k;
}

int key_echo_upper() {
    key_flush();
    int k;
    while ((k = key_get()) == 0 || not_typed(k) || (k & 0xFF) == 0) {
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

namespace qox1::detail {

void paste_dropped() {
    if (paste.belled) return;
    paste.belled = true;
    scr_putc(7);
}

void paste_stop() {
    if (paste.phase == paste_phase::open) paste.phase = paste_phase::dropping;
    paste_dropped();
}

}  // namespace qox1::detail
