// SPDX-License-Identifier: MIT
// The screen digest that recordings carry at each wait where keys went in.
#include "host/recording.h"

#include <qox1/pc.h>
#include <qox1/services.h>

namespace qox1::detail {

using namespace qox1::pc;

namespace {

// Carries the raw CRC state, with no inversion at either end, so one buffer's result can be passed
// in to continue over the next.
uint32_t crc32(uint32_t crc, const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // 0u minus the low bit is all ones or zero, which applies the polynomial without a branch.
        for (int b = 0; b < 8; ++b)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

}  // namespace

uint32_t screen_digest(const uint8_t *page, int row, int col, int shape_start, int shape_end) {
    uint32_t crc = crc32(0xFFFFFFFFu, page, screen_bytes);
    // Only low bytes count: 256 digests as 0.
    const uint8_t cursor[4] = {uint8_t(row), uint8_t(col), uint8_t(shape_start), uint8_t(shape_end)};
    // Inverted once, after both buffers, giving the standard CRC-32 of page and cursor bytes
    // joined.
    return ~crc32(crc, cursor, sizeof cursor);
}

uint32_t machine_screen_digest() {
    int row, col, start, end;
    pc_cursor(row, col);
    pc_cursor_shape(start, end);
    return screen_digest(pc_screen(), row, col, start, end);
}

}  // namespace qox1::detail
