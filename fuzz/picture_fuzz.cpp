// SPDX-License-Identifier: MIT
// The picture editor on the script host: a random picture over a buffer
// fenced by guard bytes, random contents, then random keys, the editor
// entered again each time it ends. After each edit the buffer holds only
// what its picture allows (literals in their places, no trailing blanks),
// nothing outside it changed, and the screen shows the buffer.
//
// Input: a settings byte (pic_edit or pic_input, insert mode, adapter), the
// picture's length and characters, the buffer's bytes, then keys.
#include <cstring>

#include <qox1/qox1.h>
#include <qox1/script.h>
#include "support.h"

namespace {

constexpr int row = 5, col = 10;

guarded block;
char picture[48];
size_t n = 0;
bool input_only = false;

void ignore() {}
key_hook f1{KEY_F1, ignore};
key_hook *const f1_only[] = {&f1, nullptr};

// The picture's characters: the input classes, the usual literals, and any
// other printable byte (80h-FFh too) as a literal.
char picture_char(uint8_t b) {
    static const char common[] = "!!!!****AAHHXXYYaahhxxyy0123456789999999()--//  .:,$";
    if (b < 0xC0) return common[b % (sizeof common - 1)];
    return char(b == 0xFF ? '~' : 0x20 + (b - 0xC0) * 3);
}

void check(int key) {
    const unsigned char *d = block.data();
    fuzz_check(block.intact(), "bytes outside the buffer changed");
    fuzz_check(d[n] == 0, "the byte after the picture is not 0");
    fuzz_check(input_only ? key == KEY_ENTER : fuzz_ends_edit(key), "ended by a key that ends nothing");
    // The blanks at the end are dropped, literals among them too.
    size_t text = n;
    if (key != 0)
        while (text > 0 && d[text - 1] == 0)
            --text;
    for (size_t j = 0; j < n; ++j) {
        int p = uint8_t(picture[j]);
        int c = d[j];
        if (j >= text) {
            if (pic_literal(p)) fuzz_check(int8_t(p) < 0x21, "a literal trimmed that is text");
        } else if (pic_literal(p)) {
            fuzz_check(c == p, "a literal position lost its character");
        } else {
            // A blank is the editor's filler for an empty place (moving right
            // over it, Backspace), whatever the class.
            fuzz_check(c == 0 || c == ' ' || pic_accept(c, p) == c, "a position holds what its picture refuses");
        }
        int shown = script_char(row, col + int(j));
        int want = pic_literal(p) ? p : c == 0 || p == '*' ? ' ' : c;
        fuzz_check(shown == want || (j >= text && pic_literal(p)), "the screen does not show the buffer");
    }
    if (key != 0 && text > 0) fuzz_check(int8_t(d[text - 1]) >= 0x21, "a blank left at the end");
}

void body() {
    for (;;) {
        scr_color(15, 1);
        scr_goto(row, col);
        int key;
        if (input_only) {
            pic_input(reinterpret_cast<char *>(block.data()), picture);
            key = KEY_ENTER;
        } else {
            key = pic_edit(reinterpret_cast<char *>(block.data()), picture, f1_only);
        }
        check(key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input in{data, size};
    uint8_t settings = in.byte();
    input_only = settings & 1;
    fuzz_power_on(settings & 4 ? 7 : 3);
    insert_mode = settings & 2 ? 1 : 0;

    n = 1 + in.below(40);
    std::memset(picture, 0, sizeof picture);
    for (size_t j = 0; j < n; ++j)
        picture[j] = picture_char(in.byte());
    block.arm(n + 1);
    for (size_t j = 0; j <= n; ++j)
        block.data()[j] = in.byte();

    script_start(body);
    for (int typed = 0; !in.empty() && typed < 4000; ++typed)
        script_key(fuzz_key(in));
    script_run();
    fuzz_check(block.intact(), "bytes outside the buffer changed");
    block.release();
    return 0;
}
