// Keystroke cost of the demo on a terminal: runs it on a pseudo-terminal of
// 80 x 25, presses Down in the main menu again and again, and reports for
// each press the time to the first and to the last byte of the redraw and
// the number of bytes written.
//
//   qox1_pty_keys path/to/qox1demo [presses]
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

int master = -1;

double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// Reads what the program writes until it has been quiet for `quiet_ms`;
// returns the bytes, and the times of the first and last of them.
size_t drain(int quiet_ms, clock_type::time_point since, double *first_ms, double *last_ms) {
    size_t total = 0;
    char buf[65536];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, quiet_ms) <= 0) break;
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        double t = ms_since(since);
        if (total == 0 && first_ms) *first_ms = t;
        if (last_ms) *last_ms = t;
        total += size_t(n);
    }
    return total;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s path/to/qox1demo [presses]\n", argv[0]);
        return 2;
    }
    int presses = argc > 2 ? std::atoi(argv[2]) : 50;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("NO_COLOR");
        execl(argv[1], argv[1], static_cast<char *>(nullptr));
        _exit(127);
    }

    auto start = clock_type::now();
    double startup_last = 0;
    size_t startup = drain(300, start, nullptr, &startup_last);

    // Idle: what the program writes while nobody types (the clock).
    auto idle_start = clock_type::now();
    size_t idle = 0;
    while (ms_since(idle_start) < 5000)
        idle += drain(100, idle_start, nullptr, nullptr);
    double idle_s = ms_since(idle_start) / 1000;

    std::vector<double> first, last, bytes;
    for (int i = 0; i < presses; ++i) {
        drain(60, clock_type::now(), nullptr, nullptr);  // let a clock update pass
        auto t0 = clock_type::now();
        if (write(master, "\x1b[B", 3) != 3) break;
        double f = -1, l = -1;
        size_t n = drain(40, t0, &f, &l);
        if (n == 0) continue;
        first.push_back(f);
        last.push_back(l);
        bytes.push_back(double(n));
    }
    ssize_t w = write(master, "e", 1);
    (void)w;
    drain(300, clock_type::now(), nullptr, nullptr);
    int status = 0;
    waitpid(pid, &status, 0);

    std::printf("start-up: %zu bytes, screen complete after %.1f ms\n", startup, startup_last);
    std::printf("idle output: %zu bytes in %.1f s (%.0f bytes/s)\n", idle, idle_s, double(idle) / idle_s);
    if (first.empty()) {
        std::printf("no redraw seen for any keystroke\n");
        return 1;
    }
    std::printf("keystrokes measured: %zu (Down in the main menu)\n", first.size());
    std::printf("latency to first byte: median %.2f ms, p90 %.2f ms, max %.2f ms\n", percentile(first, 0.5),
                percentile(first, 0.9), percentile(first, 1.0));
    std::printf("latency to last byte:  median %.2f ms, p90 %.2f ms, max %.2f ms\n", percentile(last, 0.5),
                percentile(last, 0.9), percentile(last, 1.0));
    std::printf("bytes per keystroke:   median %.0f, min %.0f, max %.0f\n", percentile(bytes, 0.5),
                percentile(bytes, 0.0), percentile(bytes, 1.0));
    std::printf("demo exit status: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
