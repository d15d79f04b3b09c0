// SPDX-License-Identifier: MIT
// One bench session of a program on an 80 x 25 pseudo-terminal
// (TERM=xterm-256color, UTF-8): start-up, idle CPU and wake-ups, memory,
// bytes per keystroke against the least the screen change needs, echo
// latency, a held key, a paste, exit. Prints "name value" lines for
// bench/run.sh to gather.
//
//   qox1_pty_bench qox1|peer path/to/program [idle-seconds]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vt_model.h"

namespace {

using clock_type = std::chrono::steady_clock;
double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

int master = -1, slave = -1;
pid_t child = -1;
vt_model term;
size_t total_out = 0;
bool dump = false;  // QOX1_BENCH_DUMP=1: each keystroke's output on stderr
std::string last_out;
std::string got;  // what the last drain read

// Reads what the program writes until it has been quiet for quiet_ms (or
// until max_ms); feeds the model. Returns the bytes; first/last: times of
// the first and last byte since `since`.
size_t drain(int quiet_ms, clock_type::time_point since, double *first = nullptr, double *last = nullptr,
             double max_ms = 1e9) {
    // The model reads it all afterwards, so that its own work never delays
    // the reading of what follows, nor the times taken.
    got.clear();
    got.reserve(1 << 20);
    static char buf[65536];
    for (;;) {
        double left = max_ms - ms_since(since);
        if (left <= 0) break;
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, int(std::min<double>(quiet_ms, left + 1))) <= 0) break;
        ssize_t r = read(master, buf, sizeof buf);
        if (r <= 0) break;
        double t = ms_since(since);
        if (got.empty() && first) *first = t;
        if (last) *last = t;
        got.append(buf, size_t(r));
    }
    term.feed(got.data(), got.size());
    if (dump) last_out += got;
    total_out += got.size();
    return got.size();
}

// Waits for the program's next clock update and for the quiet after it, so
// that a keystroke's output is its own.
void after_clock() {
    auto t0 = clock_type::now();
    while (ms_since(t0) < 1500) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) break;
    }
    drain(60, clock_type::now());
}

void send(const std::string &keys) {
    size_t done = 0;
    while (done < keys.size()) {
        ssize_t w = write(master, keys.data() + done, keys.size() - done);
        if (w > 0)
            done += size_t(w);
        else
            drain(1, clock_type::now(), nullptr, nullptr, 2);
    }
}

struct proc_cpu {
    double cpu_ms;
    long wakeups;
};
proc_cpu cpu_of(pid_t pid) {
    proc_cpu c{0, 0};
    std::ifstream s("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    s >> ns;
    c.cpu_ms = ns / 1e6;
    std::ifstream st("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(st, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) c.wakeups = std::atol(line.c_str() + 24);
    return c;
}

// Resident, and private: clean (pages of files no other process maps just
// now, such as the program's own code) and dirty (written: the heap, the
// stack, data, relocations).
void memory(pid_t pid, double &rss_kb, double &clean_kb, double &dirty_kb) {
    std::ifstream s("/proc/" + std::to_string(pid) + "/smaps_rollup");
    rss_kb = clean_kb = dirty_kb = 0;
    for (std::string line; std::getline(s, line);) {
        std::istringstream in(line);
        std::string key;
        double v;
        in >> key >> v;
        if (key == "Rss:") rss_kb = v;
        if (key == "Private_Clean:") clean_kb = v;
        if (key == "Private_Dirty:") dirty_kb = v;
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1) + 0.5)];
}

void start(const char *path) {
    winsize ws{};
    ws.ws_row = 25, ws.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        std::perror("openpty");
        std::exit(1);
    }
    term = vt_model{};
    child = fork();
    if (child == 0) {
        close(master);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0), dup2(slave, 1), dup2(slave, 2);
        if (slave > 2) close(slave);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("NO_COLOR");
        execl(path, path, static_cast<char *>(nullptr));
        _exit(127);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
}

void finish() {
    int status;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    close(master), close(slave);
}

void print(const char *name, double v) { std::printf("%s %.4f\n", name, v); }

// Ends the program at a quiet moment (just after a clock update) and prints
// the time from the key to the process's end.
void measure_exit(bool ours) {
    after_clock();
    // The end is seen the moment it happens, by a thread that only waits on
    // the process's descriptor; this one reads what the program writes
    // meanwhile, so that reading it never delays the time taken.
    int pidfd = int(syscall(SYS_pidfd_open, child, 0));
    std::atomic<bool> ended{false};
    clock_type::time_point end_at{};
    std::thread waiter([&] {
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, 5000);
        } else {  // no pidfds: asked every 50 us, leaving it to waitpid
            siginfo_t si{};
            while (waitid(P_PID, id_t(child), &si, WEXITED | WNOHANG | WNOWAIT) == 0 && si.si_pid == 0)
                usleep(50);
        }
        end_at = clock_type::now();
        ended = true;
    });
    auto e = clock_type::now();
    send(ours ? "e" : "\x1b[21~");
    static char buf[65536];
    while (!ended) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 1) > 0) {
            ssize_t r = read(master, buf, sizeof buf);
            if (r > 0) total_out += size_t(r);
        }
    }
    waiter.join();
    int status = 0;
    if (waitpid(child, &status, WNOHANG) != child) {  // not ended after 5 s
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (pidfd >= 0) close(pidfd);
    print("exit_ms", std::chrono::duration<double, std::milli>(end_at - e).count());
    close(master), close(slave);
}

// A start-up on its own: to the end of the first screen, and the CPU by then.
void measure_startup(const char *path) {
    auto t0 = clock_type::now();
    start(path);
    // The first screen is one burst; its end is the first quiet spell of
    // 30 ms (a clock's first update may follow soon after).
    double last = 0;
    drain(30, t0, nullptr, &last, 5000);
    print("startup_ms", last);
    print("startup_cpu_ms", cpu_of(child).cpu_ms);
}

std::map<std::string, std::vector<double>> bytes_of, least_of, excess_of;

void count(const char *klass, size_t bytes, const vt_model &before, const vt_model &after) {
    double least = double(vt_least_bytes(before, after));
    bytes_of[klass].push_back(double(bytes));
    least_of[klass].push_back(least);
    excess_of[klass].push_back(double(bytes) - least);
}

void show(const char *klass, const std::string &bytes) {
    if (!dump) return;
    std::fprintf(stderr, "%s:", klass);
    for (unsigned char ch : bytes)
        std::fprintf(stderr, ch < 0x20 || ch == 0x7f ? "\\x%02x" : "%c", ch);
    std::fprintf(stderr, "\n");
}

// The first screen as a change from the terminal just cleared: what comes
// before the clear (the alternate screen, keypad mode, attributes reset, the
// clear itself) is the price of taking the terminal, counted apart.
void first_screen() {
    size_t clear = got.find("\x1b[2J");
    size_t from = clear == std::string::npos ? 0 : clear + 4;
    vt_model cleared;
    cleared.feed(got.data(), from);
    // Nor are the cursor's visibility and shape known before it: whatever
    // they are to be must be sent.
    cleared.cursor_shown = !term.cursor_shown, cleared.shape = -1;
    print("first_setup_bytes", double(from));
    count("first", got.size() - from, cleared, term);
    show("first", got.substr(from));
}

// Typing a key sequence after the clock, and what its output cost against
// the least the change needs.
struct key_step {
    const char *klass;  // nullptr: not measured
    std::string keys;
};
void keystrokes(const std::vector<key_step> &steps) {
    for (const key_step &s : steps) {
        after_clock();
        vt_model before = term;
        auto t0 = clock_type::now();
        last_out.clear();
        send(s.keys);
        size_t n = drain(s.klass ? 80 : 300, t0);
        if (!s.klass) continue;
        show(s.klass, last_out);
        count(s.klass, n, before, term);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s qox1|peer path/to/program [idle-seconds]\n", argv[0]);
        return 2;
    }
    bool ours = std::strcmp(argv[1], "qox1") == 0;
    const char *path = argv[2];
    double idle_s = argc > 3 ? std::atof(argv[3]) : 10;
    // The keys as the terminal sends them in keypad transmit mode.
    const std::string down = "\x1bOB", up = "\x1bOA", left = "\x1bOD", right = "\x1bOC", f1 = "\x1bOP", ins = "\x1b[2~",
                      bs = "\x7f";

    // ---- start-up and exit alone, a few times: each is over in a
    // millisecond, so one sample a run would be mostly noise
    dump = std::getenv("QOX1_BENCH_DUMP") != nullptr;
    const char *cycles_env = std::getenv("QOX1_BENCH_CYCLES");
    int cycles = cycles_env ? std::atoi(cycles_env) : 4;
    for (int i = 0; i < cycles; ++i) {
        measure_startup(path);
        first_screen();
        measure_exit(ours);
    }
    // QOX1_BENCH_CYCLES_ONLY=1: those alone, for a quick look at start-up
    // and exit.
    if (const char *only = std::getenv("QOX1_BENCH_CYCLES_ONLY"); only && std::strcmp(only, "1") == 0) return 0;

    // ---- session 1: start-up, idle, memory, moves, a held key, exit
    measure_startup(path);
    first_screen();

    // The first 20 s of idle, from the first screen: wake-ups and CPU while
    // a program may still be finding out when its screen changes.
    {
        proc_cpu f0 = cpu_of(child);
        auto s0 = clock_type::now();
        while (ms_since(s0) < 20000)
            drain(100, clock_type::now(), nullptr, nullptr, 20000 - ms_since(s0));
        proc_cpu f1 = cpu_of(child);
        double fs = ms_since(s0) / 1000;
        print("idle_first_20s_wakeups_per_s", double(f1.wakeups - f0.wakeups) / fs);
        print("idle_first_20s_cpu_pct", (f1.cpu_ms - f0.cpu_ms) / 10 / fs);
    }
    proc_cpu c0 = cpu_of(child);
    auto i0 = clock_type::now();
    size_t idle_bytes = 0;
    // Each update of the clock, against the least it needs.
    while (ms_since(i0) < idle_s * 1000) {
        vt_model before = term;
        size_t n = drain(200, clock_type::now(), nullptr, nullptr, idle_s * 1000 - ms_since(i0));
        idle_bytes += n;
        if (n > 0) {
            count("clock", n, before, term);
            show("clock", got);
        }
    }
    double secs = ms_since(i0) / 1000;
    proc_cpu c1 = cpu_of(child);
    print("idle_cpu_pct", (c1.cpu_ms - c0.cpu_ms) / 10 / secs);
    print("idle_wakeups_per_s", double(c1.wakeups - c0.wakeups) / secs);
    print("idle_bytes_per_10s", double(idle_bytes) * 10 / secs);
    double rss, clean, dirty;
    memory(child, rss, clean, dirty);
    print("rss_kb", rss);
    print("private_kb", clean + dirty);
    print("private_dirty_kb", dirty);
    print("private_clean_kb", clean);

    std::vector<key_step> moves;
    for (int i = 0; i < 4; ++i)
        moves.push_back({"move", down});
    for (int i = 0; i < 4; ++i)
        moves.push_back({"move", up});
    keystrokes(moves);

    // Held: 30 repeats a second for 3 s; each response's delay.
    {
        after_clock();
        std::vector<double> lag;
        proc_cpu h0 = cpu_of(child);
        auto h = clock_type::now();
        for (int i = 0; i < 90; ++i) {
            auto k = clock_type::now();
            send(down);
            double first = -1;
            drain(5, k, &first, nullptr, 1000.0 / 30 - 1);
            if (first >= 0) lag.push_back(first);
            while (ms_since(k) < 1000.0 / 30)
                drain(1, clock_type::now(), nullptr, nullptr, 1000.0 / 30 - ms_since(k));
        }
        double hs = ms_since(h) / 1000;
        proc_cpu h1 = cpu_of(child);
        std::vector<double> head(lag.begin(), lag.begin() + std::min<size_t>(lag.size(), 15));
        std::vector<double> tail(lag.end() - std::min<size_t>(lag.size(), 15), lag.end());
        print("held_responses", double(lag.size()));
        print("held_lag_first_ms", percentile(head, 0.5));
        print("held_lag_last_ms", percentile(tail, 0.5));
        print("held_cpu_pct", (h1.cpu_ms - h0.cpu_ms) / 10 / hs);
    }

    measure_exit(ours);

    // ---- session 2: a field: typing, its keys, F1, echo latency, a paste
    start(path);
    drain(300, clock_type::now());
    if (ours) keystrokes({{nullptr, "C"}});
    std::vector<key_step> field;
    for (char c : std::string("abcdef"))
        field.push_back({"type", std::string(1, c)});
    for (int i = 0; i < 3; ++i)
        field.push_back({"arrow", left});
    for (int i = 0; i < 3; ++i)
        field.push_back({"arrow", right});
    field.push_back({"ins", ins});
    field.push_back({"ins", ins});
    for (int i = 0; i < 3; ++i)
        field.push_back({"backspace", bs});
    // A box over the screen and back: the question after a changed field,
    // the peer's help box.
    field.push_back({"popup", ours ? "\r" : f1});
    field.push_back({"popup_back", ours ? "y" : "x"});
    field.push_back({"f1", f1});
    field.push_back({"f1_back", "x"});
    keystrokes(field);

    std::vector<double> echo;
    for (int i = 0; i < 60; ++i) {
        if (i % 20 == 0) after_clock();
        auto k = clock_type::now();
        send(i % 2 ? bs : "q");
        double first = -1;
        drain(15, k, &first, nullptr, 200);
        if (i % 2 == 0 && first >= 0) echo.push_back(first);
    }
    print("echo_median_ms", percentile(echo, 0.5));
    print("echo_p95_ms", percentile(echo, 0.95));

    after_clock();
    {
        auto p = clock_type::now();
        std::string paste(10000, 'w');
        send(paste);
        // Drained: the program has read it all and gone quiet.
        int pending = 1;
        double last_byte = 0;
        while (pending > 0 && ms_since(p) < 10000) {
            drain(1, p, nullptr, &last_byte, ms_since(p) + 1);
            ioctl(slave, FIONREAD, &pending);
        }
        double read_all = ms_since(p);
        drain(50, p, nullptr, &last_byte);
        print("paste_ms", std::max(read_all, last_byte));
    }
    finish();

    for (auto &[k, v] : bytes_of) {
        std::printf("bytes_%s %.1f\n", k.c_str(), percentile(v, 0.5));
        std::printf("least_%s %.1f\n", k.c_str(), percentile(least_of[k], 0.5));
        std::printf("excess_max_%s %.1f\n", k.c_str(), percentile(excess_of[k], 1.0));
    }
    return 0;
}
