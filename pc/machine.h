// SPDX-License-Identifier: MIT
// What the machine's parts share: the vector table and the host's hooks,
// the interrupt flag, the BIOS data area, video memory and the write
// count, and the calls one part makes of another.
#pragma once

#include <qox1/pc.h>
#include <qox1/services.h>

#include <array>

namespace qox1::pc::machine {

// ---- vectors.cpp: the vector table, int86 and delivery
extern std::array<isr, 256> vectors;
extern pc_host host;

// ---- bios_data.cpp: the BIOS data area, only the fields the services here keep
struct bios_data {
    uint8_t mode = mode_colour;
    uint8_t page = 0;
    std::array<uint16_t, 8> cursor{};  // row << 8 | col, per page
    uint8_t shape_start = 6, shape_end = 7;
    uint32_t ticks = 0;
    std::array<uint16_t, 15> kbuf{};  // scan << 8 | char
    int khead = 0, kcount = 0;
};
extern bios_data bda;

// ---- video_memory.cpp: text video memory, the write count and the ports
constexpr uint32_t vid_base = 0xB0000;  // linear address of segment B000h
constexpr uint32_t vid_size = 0x10000;
extern std::array<uint8_t, vid_size> video;
extern uint32_t screen_writes;
void video_memory_power_on();

// ---- bios_video.cpp
void bios_video(regs &r);
void set_mode(uint8_t mode);

// ---- dos.cpp
void dos(regs &r);
void dos_break(regs &r);
void dos_power_on();

// ---- timer.cpp
void bios_timer(regs &r);
void timer_power_on();
bool timer_take_tick();  // a pending tick, taken off the count

// ---- vectors.cpp: the order of the input events
// Key and mouse events wait in queues of their own; each is numbered as it
// comes, and the oldest of the two queues' heads is raised first.
uint32_t input_number();  // the next event's number

// ---- keyboard.cpp
void bios_keyboard(regs &r);
void bios_key_service(regs &r);  // interrupt 16h
void keyboard_power_on();
bool keyboard_next(uint32_t &number);  // the oldest queued event's number; false for none
bool keyboard_event_ready();           // the next event may be raised now
void keyboard_event_to_port();         // the next event into the controller's port
uint16_t bios_key_take();

// ---- mouse.cpp
void mouse_driver(regs &r);  // interrupt 33h
void mouse_irq(regs &r);     // interrupt 74h
void mouse_power_on();
bool mouse_next(uint32_t &number);  // as keyboard_next
bool mouse_event_ready();
void mouse_event_to_port();

}  // namespace qox1::pc::machine
