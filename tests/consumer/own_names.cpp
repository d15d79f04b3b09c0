// SPDX-License-Identifier: MIT
// A program of a user's own that takes for itself names the library and its
// hosts use inside: the machine's (enable, disable, regs, int86, screen_rows)
// and the hosts' (output_flush, render_frame, visit_field). It must compile
// and link against either host. On the script host it also edits a field,
// so that the library is seen to work beside these names.
#include <cstdio>
#include <cstring>

#include <qox1/qox1.h>
#include <qox1/version.h>
#ifdef OWN_NAMES_SCRIPT
#include <qox1/script.h>
#endif

struct regs {
    int ax, bx;
};
int screen_rows = 30;
int flushes = 0;

int enable() { return 1; }
int disable() { return 0; }
int int86(int n, regs &r) { return n + r.ax; }
void output_flush() { ++flushes; }
int render_frame(int n) { return n * 2; }
const char *visit_field() { return "own"; }

int main() {
    regs r{2, 0};
    int own = enable() + disable() + int86(3, r) + render_frame(screen_rows);
    output_flush();
    if (own != 66 || flushes != 1 || std::strcmp(visit_field(), "own") != 0) {
        std::puts("FAIL: the program's own names do not answer as its own");
        return 1;
    }
    if (std::strcmp(qox1_version(), QOX1_VERSION_STRING) != 0) {
        std::printf("FAIL: the library is %s, its header %s\n", qox1_version(), QOX1_VERSION_STRING);
        return 1;
    }
#ifdef OWN_NAMES_SCRIPT
    static char name[11];
    static field_def name_field = {.data = name,
                                   .picture = "!!!!!!!!!!",
                                   .row = 5,
                                   .col = 20,
                                   .fg = 0,
                                   .bg = 15,
                                   .before = nullptr,
                                   .after = nullptr};
    static field_def *const form[] = {&name_field, nullptr};
    script_power_on();
    script_start([] { form_edit(form, nullptr); });
    script_type("ada");
    script_key(KEY_ENTER);
    script_run();
    if (!script_done() || std::strcmp(name, "ADA") != 0 || script_row(5).substr(19, 3) != "ADA") {
        std::printf("FAIL: the form beside the program's own names stored \"%s\"\n", name);
        return 1;
    }
#endif
    std::puts("own names: ok");
    return 0;
}
