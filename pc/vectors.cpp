// SPDX-License-Identifier: MIT
// The vector table, software interrupts, the interrupt flag, power-on and
// the delivery of what the host raised.
#include "pc/machine.h"

namespace qox1::pc {

using namespace machine;

namespace {

bool if_flag = true;
bool in_delivery = false;
int break_pending = -1;
uint32_t next_input = 0;

void empty_isr(regs &) {}

void raise_hw(int n) {
    if_flag = false;
    regs r;
    vectors[n](r);
    if_flag = true;
}

// The oldest of the key and mouse events waiting, if it may be raised now:
// the vector to raise, or 0. A younger event never overtakes one that must
// wait for room in the BIOS buffer.
int next_input_vector() {
    uint32_t key, mouse;
    bool has_key = keyboard_next(key), has_mouse = mouse_next(mouse);
    if (has_key && (!has_mouse || int32_t(key - mouse) < 0)) return keyboard_event_ready() ? vec_keyboard : 0;
    if (has_mouse) return mouse_event_ready() ? vec_mouse_irq : 0;
    return 0;
}

}  // namespace

namespace machine {

std::array<isr, 256> vectors;
pc_host host;

uint32_t input_number() { return next_input++; }

}  // namespace machine

// ---- the library's side ------------------------------------------------------

void int86(int n, regs &r) {
    pc_deliver();
    vectors[uint8_t(n)](r);
}

void disable() { if_flag = false; }

void enable() {
    if_flag = true;
    pc_deliver();
}

bool interrupts_enabled() { return if_flag; }

isr getvect(int n) {
    regs r;
    r.ah = dos_get_vector;
    r.al = uint8_t(n);
    int86(vec_dos, r);
    return r.vec;
}

void setvect(int n, isr handler) {
    regs r;
    r.ah = dos_set_vector;
    r.al = uint8_t(n);
    r.vec = handler;
    int86(vec_dos, r);
}

// ---- the hosts' side ---------------------------------------------------------

void pc_power_on(int mode, const pc_host &h) {
    host = h;
    vectors.fill(empty_isr);
    vectors[vec_timer] = bios_timer;
    vectors[vec_keyboard] = bios_keyboard;
    vectors[vec_video] = bios_video;
    vectors[vec_key_service] = bios_key_service;
    vectors[vec_dos] = dos;
    vectors[vec_break] = dos_break;
    vectors[vec_mouse] = mouse_driver;
    vectors[vec_mouse_irq] = mouse_irq;
    video_memory_power_on();
    bda = bios_data{};
    set_mode(uint8_t(mode));
    keyboard_power_on();
    mouse_power_on();
    timer_power_on();
    break_pending = -1;
    dos_power_on();
    if_flag = true;
    in_delivery = false;
}

void pc_break(int status) { break_pending = status; }

void pc_deliver() {
    if (in_delivery) return;
    in_delivery = true;
    if (host.poll) host.poll();
    while (if_flag) {
        if (timer_take_tick()) {
            raise_hw(vec_timer);
        } else if (int v = next_input_vector()) {
            v == vec_keyboard ? keyboard_event_to_port() : mouse_event_to_port();
            raise_hw(v);
        } else if (break_pending >= 0) {
            regs r;
            r.al = uint8_t(break_pending);
            break_pending = -1;
            in_delivery = false;
            vectors[vec_break](r);
            in_delivery = true;
        } else {
            break;
        }
    }
    in_delivery = false;
}

}  // namespace qox1::pc
