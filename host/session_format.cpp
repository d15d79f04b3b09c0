// SPDX-License-Identifier: MIT
// The screen digest that recordings carry at each wait where keys went in.
#include "host/session_format.h"

#include <cstring>

#include <qox1/pc.h>
#include <qox1/services.h>

namespace qox1::detail {

using namespace qox1::pc;

namespace {

uint32_t crc32(uint32_t crc, const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

}  // namespace

uint32_t screen_digest(const uint8_t *page, int row, int col, int shape_start, int shape_end) {
    uint32_t crc = crc32(0xFFFFFFFFu, page, screen_bytes);
    const uint8_t cursor[4] = {uint8_t(row), uint8_t(col), uint8_t(shape_start), uint8_t(shape_end)};
    return ~crc32(crc, cursor, sizeof cursor);
}

uint32_t machine_screen_digest() {
    int row, col, start, end;
    pc_cursor(row, col);
    pc_cursor_shape(start, end);
    return screen_digest(pc_screen(), row, col, start, end);
}

namespace {

// One run of cells of a row, from `from` to `to` (0-based columns).
void cells_line(std::string &out, const uint8_t *page, int row, int from, int to) {
    static const char hex[] = "0123456789abcdef";
    out += "cells " + std::to_string(row + 1) + " " + std::to_string(from + 1) + " ";
    for (int b = (row * screen_cols + from) * 2; b < (row * screen_cols + to + 1) * 2; ++b)
        out += hex[page[b] >> 4], out += hex[page[b] & 15];
    out += '\n';
}

// A run goes on over a gap of a few unchanged cells, which cost less than
// a line of their own.
constexpr int run_gap = 3;

void row_changes(std::string &out, const recorded_screen &shown, const uint8_t *page, int row) {
    auto changed = [&](int c) {
        int b = (row * screen_cols + c) * 2;
        return !shown.known || page[b] != shown.page[b] || page[b + 1] != shown.page[b + 1];
    };
    for (int c = 0; c < screen_cols; ++c) {
        if (!changed(c)) continue;
        int last = c;
        for (int k = c + 1; k < screen_cols && k <= last + run_gap; ++k)
            if (changed(k)) last = k;
        cells_line(out, page, row, c, last);
        c = last;
    }
}

}  // namespace

std::string screen_lines(const uint8_t *page, int row, int col, int shape_start, int shape_end) {
    std::string out;
    for (int r = 0; r < screen_rows; ++r)
        cells_line(out, page, r, 0, screen_cols - 1);
    return out + "cursor " + std::to_string(row + 1) + " " + std::to_string(col + 1) + " " +
           std::to_string(shape_start) + " " + std::to_string(shape_end) + "\n";
}

std::string screen_changes(recorded_screen &shown) {
    if (shown.budget == 0) return "";
    const uint8_t *page = pc_screen();
    int row, col, start, end;
    pc_cursor(row, col);
    pc_cursor_shape(start, end);
    const uint8_t cursor[4] = {uint8_t(row), uint8_t(col), uint8_t(start), uint8_t(end)};
    std::string out;
    for (int r = 0; r < screen_rows; ++r)
        row_changes(out, shown, page, r);
    if (!shown.known || std::memcmp(cursor, shown.cursor, sizeof cursor) != 0)
        out += "cursor " + std::to_string(cursor[0] + 1) + " " + std::to_string(cursor[1] + 1) + " " +
               std::to_string(cursor[2]) + " " + std::to_string(cursor[3]) + "\n";
    if (out.size() > shown.budget) {
        // A picture cut short would be a wrong one: none from here on.
        shown.budget = 0;
        return "";
    }
    shown.budget -= out.size();
    std::memcpy(shown.page, page, sizeof shown.page);
    std::memcpy(shown.cursor, cursor, sizeof cursor);
    shown.known = true;
    return out;
}

}  // namespace qox1::detail
