// SPDX-License-Identifier: MIT
// The terminal key decoder on any bytes, arriving in bursts with the escape
// delay passing between some of them. Every key it gives must be one a PC
// keyboard gives, every mouse report a cell of the terminal, it may never
// give more events than it was fed bytes, and once a pause has passed (and
// a paste left open has had its end) it must decode as a fresh decoder does.
//
// Input: a settings byte (UTF-8 or a single-byte locale, which byte is
// Backspace, whether terminfo sequences are added, whether mouse reports
// are decoded), the sequences if any, then bursts: a length byte (low 6
// bits; bit 7 set means no pause after the burst) and that many bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <qox1/console.h>
#include "host/terminal/key_decoder.h"
#include "support.h"

using namespace qox1::detail;

namespace {

void configure(key_decoder &d, uint8_t settings) {
    d.set_utf8(!(settings & 1));
    d.set_backspace(settings & 2 ? 0x08 : 0x7F);
    if (settings & 4) {
        // Latin-9: the euro sign, which the PC has not, where Latin-1 has its
        // currency sign.
        static char32_t latin9[128];
        for (int i = 0; i < 128; ++i)
            latin9[i] = char32_t(0x80 + i);
        latin9[0xA4 - 0x80] = 0x20AC;
        d.set_byte_map(latin9);
    }
}

// Keys of every kind: after a pause the decoder must give them as a fresh
// one does.
const uint8_t probe[] = "x\x1b[1;5D\xc3\xa9\x1bOP\x1b[3~\x1b\x1b\x7f\x1bq\r";

std::vector<uint16_t> decode_probe(key_decoder &d) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i + 1 < sizeof probe; ++i)
        d.feed(probe[i]);
    d.timeout();
    for (uint16_t k; d.take(k);)
        out.push_back(k);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input in{data, size};
    uint8_t settings = in.byte();
    key_decoder d, fresh;
    configure(d, settings);
    configure(fresh, settings);
    d.set_mouse(settings & 16);
    fresh.set_mouse(settings & 16);
    if (settings & 8) {
        // Sequences as a terminal description could name them, from the
        // input; the decoder takes those it can tell apart.
        static const uint16_t named[] = {KEY_F1, KEY_F2, KEY_HOME, KEY_END, KEY_UP, KEY_DEL, 0x0F86, KEY_BS};
        for (unsigned n = in.below(4); n > 0; --n) {
            char seq[20] = {'\x1b'};
            unsigned len = 1 + in.below(18);
            for (unsigned i = 1; i < len; ++i)
                seq[i] = char(in.byte() | 0x20);  // no 0 inside
            uint16_t key = named[in.below(8)];
            d.add_sequence(seq, key);
            fresh.add_sequence(seq, key);
        }
    }

    size_t fed = 0, events = 0;
    auto drain = [&] {
        for (decoded e; d.take(e);) {
            ++events;
            if (e.kind == decoded::key) fuzz_check(fuzz_is_pc_key(e.code), "a key no PC keyboard gives");
            if (e.kind == decoded::mouse) {
                fuzz_check(settings & 16, "a mouse event while the mouse is off");
                fuzz_check(e.row >= 1 && e.col >= 1 && e.button <= 3 && e.action <= decoded::wheel_down,
                           "a mouse event at no cell, or of no kind");
            }
        }
        fuzz_check(events <= fed, "more events than bytes");
    };
    while (!in.empty()) {
        uint8_t head = in.byte();
        for (unsigned n = head & 0x3F; n > 0 && !in.empty(); --n) {
            d.feed(in.byte());
            ++fed;
            drain();
        }
        if (!(head & 0x80) || in.empty()) {
            d.timeout();
            fuzz_check(!d.waiting(), "still waiting after the escape delay");
            drain();
        }
    }

    // A paste ends only with its end mark, however long the pause.
    if (d.pasting()) {
        for (const char *b = "\x1b[201~"; *b; ++b)
            d.feed(uint8_t(*b)), ++fed;
        drain();
        fuzz_check(!d.pasting(), "a paste that its end mark does not end");
    }
    fuzz_check(decode_probe(d) == decode_probe(fresh), "decodes differently from a fresh decoder after a pause");
    return 0;
}
