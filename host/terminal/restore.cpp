// SPDX-License-Identifier: MIT
// Putting the terminal back as the shell had it: at the end, at exit, and
// from a signal handler when the program crashes.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/terminal/host.h"
#include "host/terminal/output.h"
#include "host/terminal/terminal_screen.h"

namespace qox1::detail {

namespace terminal_host {

bool restore() {
    if (!host.running) return true;
    host.running = false;
    output_flush();
    // The closing text, as far as it fits here, in the same write as the
    // terminal's last bytes.
    char text[4096];
    size_t len = output_peek(text, sizeof text);
    output_release(screen_close(text, len));
    if (host.unknown_vector >= 0)
        std::fprintf(stderr, "%s: the program called interrupt %02Xh function %02Xh, which this machine lacks\n",
                     program_invocation_short_name, unsigned(host.unknown_vector), unsigned(host.unknown_function));
    int e = output_error();
    if (e == 0) return true;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program_invocation_short_name, std::strerror(e));
    std::fflush(stderr);
    return output_error_seen_by_program();
}

// Only an exit of its own can change the status now; the program's other
// streams (a record file it did not close) are flushed as exit would.
void restore_at_exit() {
    if (restore()) return;
    std::fflush(nullptr);
    _exit(255);
}

void emergency_restore() {
    if (!host.running) return;
    host.running = false;
    size_t len;
    const char *reset = screen_reset_bytes(len);
    // A crash: a write or a mode change that fails now cannot be made good,
    // so their results are not looked at.
    if (host.tty_out >= 0) {
        ssize_t w = write(host.tty_out, reset, len);
        (void)w;
        if (host.have_shell_modes) tcsetattr(host.tty_out, TCSANOW, &host.shell_modes);
        w = write(host.tty_out, "\r\n", 2);
        (void)w;
    }
    output_release();
}

}  // namespace terminal_host

}  // namespace qox1::detail
