// SPDX-License-Identifier: MIT
// The first power-on of a process clears video memory too: what was
// written there before it is gone, as after any later power-on. A program
// of its own, so that nothing has powered the machine on before it.
#include <cstdio>

#include <qox1/pc.h>

using namespace qox1::pc;

int main() {
    // In colour mode the monochrome half (B000h) is cleared to zero and the
    // colour pages (B800h) are blanked.
    vid_poke(0xB000, 0, 'X');
    vid_poke(0xB000, 0x7FFF, 'W');
    vid_poke(0xB800, 0, 'Y');
    pc_power_on(3, pc_host{});
    if (vid_peek(0xB000, 0) != 0 || vid_peek(0xB000, 0x7FFF) != 0 || vid_peek(0xB800, 0) != ' ') {
        std::fprintf(stderr, "video memory kept what was written before the first power-on\n");
        return 1;
    }
    return 0;
}
