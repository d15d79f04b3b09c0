// SPDX-License-Identifier: MIT
// The keyboard: key events queued by the host, raised one at a time through
// the controller's data port as interrupt 09h, which puts presses into the
// BIOS keyboard buffer; and the BIOS keyboard service that stores a key there.
#include "pc/machine.h"

namespace qox1::pc {

using namespace machine;

namespace {

// Keys waiting to be raised as interrupt 09h, and the one being raised
// (the keyboard controller's data port).
struct key_event {
    uint8_t scan, ch;
    bool release;
    uint32_t number;  // in the order of all input events
};
std::array<key_event, 512> key_events;
size_t key_event_oldest = 0, key_events_queued = 0;
key_event kport{};

}  // namespace

namespace machine {

void keyboard_power_on() {
    key_event_oldest = key_events_queued = 0;
    kport = {};
}

bool keyboard_next(uint32_t &number) {
    if (key_events_queued == 0) return false;
    number = key_events[key_event_oldest].number;
    return true;
}

bool keyboard_event_ready() {
    return key_events_queued > 0 && (key_events[key_event_oldest].release || bda.kcount < int(bda.kbuf.size()));
}

void keyboard_event_to_port() {
    kport = key_events[key_event_oldest];
    key_event_oldest = (key_event_oldest + 1) % key_events.size();
    --key_events_queued;
}

// Empties the next BIOS buffer entry; returns scan << 8 | char.
uint16_t bios_key_take() {
    uint16_t k = bda.kbuf[bda.khead];
    bda.khead = (bda.khead + 1) % int(bda.kbuf.size());
    --bda.kcount;
    return k;
}

void bios_keyboard(regs &) {
    if (kport.release) return;
    if (bda.kcount >= int(bda.kbuf.size())) return;  // the BIOS beeps here
    int tail = (bda.khead + bda.kcount) % int(bda.kbuf.size());
    bda.kbuf[tail] = uint16_t(kport.scan << 8 | kport.ch);
    ++bda.kcount;
}

// Storing a key as if typed, behind those waiting, is how a resident handler
// (the mouse's, say) gives the program a key.
void bios_key_service(regs &r) {
    if (r.ah != key_service_store) {
        if (host.unknown_service) host.unknown_service(vec_key_service, r.ah);
        return;
    }
    if (bda.kcount >= int(bda.kbuf.size())) {
        r.al = 1;
        return;
    }
    int tail = (bda.khead + bda.kcount) % int(bda.kbuf.size());
    bda.kbuf[tail] = uint16_t(r.ch << 8 | r.cl);
    ++bda.kcount;
    r.al = 0;
}

}  // namespace machine

bool pc_key_event(uint8_t scan, uint8_t ch, bool release) {
    if (key_events_queued == key_events.size()) return false;
    key_events[(key_event_oldest + key_events_queued) % key_events.size()] = {scan, ch, release, input_number()};
    ++key_events_queued;
    return true;
}

size_t pc_key_events_pending() { return key_events_queued; }
size_t pc_key_room() { return key_events.size() - key_events_queued; }

int pc_bios_keys() { return bda.kcount; }

}  // namespace qox1::pc
