// SPDX-License-Identifier: MIT
// DOS (interrupt 21h): console output of the bell, key input over the BIOS
// keyboard buffer, vectors, date and time; and the machine's break handler.
#include "pc/machine.h"

namespace qox1::pc {

using namespace machine;

namespace {

int idle_streak = 0;        // consecutive empty console status checks
int dos_scan_pending = -1;  // second byte of an extended key for DOS 07h

bool dos_key_ready() {
    if (dos_scan_pending >= 0 || bda.kcount > 0) return true;
    pc_deliver();
    return bda.kcount > 0;
}

// The program is waiting for input and nothing is there: let the host idle.
void idle_once() {
    if (host.idle) host.idle();
    pc_deliver();
}

uint8_t dos_read_char() {
    if (dos_scan_pending >= 0) {
        uint8_t s = uint8_t(dos_scan_pending);
        dos_scan_pending = -1;
        return s;
    }
    while (!dos_key_ready())
        idle_once();
    uint16_t k = bios_key_take();
    uint8_t ch = uint8_t(k), scan = uint8_t(k >> 8);
    if (ch == 0 || ch == 0xE0) {
        if (ch == 0xE0 && scan == 0) return ch;
        dos_scan_pending = scan;
        return 0;
    }
    return ch;
}

}  // namespace

namespace machine {

void dos_power_on() {
    idle_streak = 0;
    dos_scan_pending = -1;
}

void dos(regs &r) {
    switch (r.ah) {
    case dos_console_output:  // DL char; only the bell has a sound here
        if (r.dl == 7 && host.bell) host.bell();
        break;
    case dos_read_key:  // -> AL char, waiting for one; no echo
        idle_streak = 0;
        r.al = dos_read_char();
        break;
    case dos_key_status:  // -> AL FFh when a key waits, else 0
        if (dos_key_ready()) {
            idle_streak = 0;
            r.al = 0xFF;
            break;
        }
        // The first empty answers come at once, so that a flush (or two in a
        // row) ends; asking again with still nothing there means the program
        // is waiting.
        if (idle_streak < 3) ++idle_streak;
        if (idle_streak == 3) {
            idle_once();
            if (dos_key_ready()) idle_streak = 0;
        }
        r.al = dos_key_ready() ? 0xFF : 0x00;
        break;
    case dos_set_vector:  // AL vector, vec handler
        vectors[r.al] = r.vec;
        break;
    case dos_get_vector:  // AL vector -> vec handler
        r.vec = vectors[r.al];
        break;
    case dos_get_date: {  // -> CX year, DH month, DL day, AL weekday
        pc_datetime t{1990, 1, 1, 1, 0, 0, 0, 0};
        if (host.now) host.now(t);
        r.cx(uint16_t(t.year));
        r.dh = uint8_t(t.month), r.dl = uint8_t(t.day), r.al = uint8_t(t.weekday);
        break;
    }
    case dos_get_time: {  // -> CH hour, CL minute, DH second, DL hundredths
        pc_datetime t{1990, 1, 1, 1, 0, 0, 0, 0};
        if (host.now) host.now(t);
        r.ch = uint8_t(t.hour), r.cl = uint8_t(t.minute);
        r.dh = uint8_t(t.second), r.dl = uint8_t(t.hundredths);
        break;
    }
    default:
        if (host.unknown_service) host.unknown_service(vec_dos, r.ah);
        break;
    }
}

void dos_break(regs &r) {
    if (host.terminate) host.terminate(r.al);
}

}  // namespace machine

}  // namespace qox1::pc
