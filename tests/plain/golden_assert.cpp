// SPDX-License-Identifier: MIT
// Golden screens from a plain program with assert(), no test framework:
// script_golden prints the difference itself when it is given no report.
#undef NDEBUG
#include <cassert>
#include <cstdio>

#include <qox1/golden.h>
#include <qox1/script.h>

int app_main();

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: golden_assert MAIN_MENU_FILE OTHER_SCREEN_FILE\n");
        return 2;
    }
    script_power_on();
    script_start([] { app_main(); });
    assert(script_golden(argv[1]));
    std::fprintf(stderr, "(a difference from the other screen's file follows, as expected)\n");
    assert(!script_golden(argv[2]));
    return 0;
}
