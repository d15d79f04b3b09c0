/* SPDX-License-Identifier: MIT */
/* The least a full-screen terminal program does, as a floor for the times
 * of start-up and exit: it takes the terminal (raw modes, the alternate
 * screen), draws a screen of about 800 bytes, shows a clock every second
 * (it sleeps in poll until the next second), and on the first key puts the
 * terminal back and writes a closing text of 1001 bytes in one write, as
 * the demonstration does. Whatever a program could do without is left out:
 * terminfo, the locale, the time zone (the clock is in UTC), signals. */
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static int ms_to_second(void) {
    struct timeval tv;
    gettimeofday(&tv, NULL);
    return (int)(1000 - tv.tv_usec / 1000);
}

static void show_clock(void) {
    char buf[32];
    time_t t = time(NULL);
    struct tm tm;
    gmtime_r(&t, &tm);
    int n = snprintf(buf, sizeof buf, "\x1b[1;71H%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (write(1, buf, (size_t)n) != n) _exit(1);
}

int main(void) {
    struct termios shell, raw;
    if (tcgetattr(0, &shell) != 0) return 1;
    raw = shell;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);

    char screen[1024];
    int n = snprintf(screen, sizeof screen, "\x1b[?1049h\x1b[H\x1b[2J");
    for (int row = 0; row < 10; ++row)
        n += snprintf(screen + n, sizeof screen - (size_t)n, "\x1b[%d;1H%.70s", row + 3,
                      "Label: ______________________________________________________________________");
    if (write(1, screen, (size_t)n) != n) return 1;
    show_clock();

    for (;;) {
        struct pollfd p = {0, POLLIN, 0};
        int r = poll(&p, 1, ms_to_second());
        if (r > 0) break;
        if (r == 0) show_clock();
    }
    char key[16];
    if (read(0, key, sizeof key) < 0) return 1;

    tcsetattr(0, TCSAFLUSH, &shell);
    static char out[1001];
    memset(out, 'x', sizeof out);
    memcpy(out, "\x1b[?1049l", 8);
    for (size_t i = 70; i < sizeof out; i += 64)
        out[i] = '\n';
    return write(1, out, sizeof out) == (ssize_t)sizeof out ? 0 : 1;
}
