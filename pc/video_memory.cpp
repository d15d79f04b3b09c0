// SPDX-License-Identifier: MIT
// Text video memory, one 64 KiB block for segments B000h-BFFFh, with the
// count of writes a display watches; and the I/O ports.
#include "pc/machine.h"

#include <cstring>

namespace qox1::pc {

using namespace machine;

namespace {

uint8_t status_port = 0;

}  // namespace

namespace machine {

std::array<uint8_t, vid_size> video;
uint32_t screen_writes = 0;

void video_memory_power_on() {
    // At the first power-on video memory is zero, as all static storage
    // starts, unless something wrote there already (every write counts in
    // screen_writes): left so, its pages untouched until something shows
    // there.
    static bool powered_before = false;
    if (powered_before || screen_writes != 0) video.fill(0);
    powered_before = true;
    status_port = 0;
}

}  // namespace machine

uint8_t vid_peek(uint16_t seg, uint16_t off) {
    uint32_t a = uint32_t(seg) * 16 + off - vid_base;
    return a < vid_size ? video[a] : 0;
}

void vid_poke(uint16_t seg, uint16_t off, uint8_t value) {
    uint32_t a = uint32_t(seg) * 16 + off - vid_base;
    if (a < vid_size) video[a] = value;
    ++screen_writes;
}

void vid_read(uint16_t seg, uint16_t off, uint8_t *dst, size_t n) {
    for (size_t i = 0; i < n; ++i)
        dst[i] = vid_peek(seg, uint16_t(off + i));
}

void vid_write(uint16_t seg, uint16_t off, const uint8_t *src, size_t n) {
    uint32_t a = uint32_t(seg) * 16 + off - vid_base;
    if (a < vid_size && a + n <= vid_size && off + n <= 0x10000) {
        std::memcpy(&video[a], src, n);  // the common case: one block move
        ++screen_writes;
        return;
    }
    for (size_t i = 0; i < n; ++i)
        vid_poke(seg, uint16_t(off + i), src[i]);
}

uint32_t pc_screen_writes() { return screen_writes; }

uint8_t inportb(uint16_t port) {
    if (port != port_colour_status) return 0xFF;
    status_port ^= 0x09;
    return status_port;
}

}  // namespace qox1::pc
