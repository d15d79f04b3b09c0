// SPDX-License-Identifier: MIT
// Shrinking a failing recording. Each candidate is the recording with some
// of its inputs left out; a child process of the program runs it, its
// inputs given at the program's waits in their order, and records the run
// anew (QOX1_REPLAY_RECORD). A candidate whose run ends the same way (the
// same crash, or the same status other than 0) is kept, as recorded anew,
// and the search goes on from it: what is written is always a recording
// that replays exactly. A crash, a hang or a run that ends otherwise ends
// only the child.
#include "host/terminal/shrink.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qox1::detail {

namespace {

struct lines_of {
    std::vector<std::string> head;    // the head and the files
    std::vector<std::string> events;  // inputs and clock readings, screens left out
    std::string end;                  // the exit line and the screen, or the crash line
    std::string raw;                  // the whole recording, screens and all
};

bool starts(const std::string &s, const char *word) { return s.rfind(word, 0) == 0; }

bool read_text(const std::string &path, std::string &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

lines_of split(const std::string &text) {
    lines_of r;
    r.raw = text;
    std::istringstream in(text);
    std::string l;
    int n = 0;
    bool ended = false;
    while (std::getline(in, l)) {
        ++n;
        if (ended) {
            r.end += l + "\n";
        } else if (n <= 4 || starts(l, "file ") || starts(l, "data ") || starts(l, "absent ")) {
            r.head.push_back(l);
        } else if (starts(l, "exit ") || starts(l, "crash ")) {
            r.end = l + "\n";
            ended = true;
        } else if (starts(l, "tick ") || starts(l, "key ") || starts(l, "break ") || starts(l, "now ")) {
            r.events.push_back(l);
        }
    }
    return r;
}

bool is_input(const std::string &l) { return !starts(l, "now "); }

std::string point_of(const std::string &l) {
    size_t a = l.find(' ') + 1;
    return l.substr(a, l.find(' ', a) - a);
}

// How a run ended: "crash NAME", "exit STATUS", or "" for a clean end or none.
std::string ending(const lines_of &r) {
    std::istringstream in(r.end);
    std::string kind, point, tick, what;
    in >> kind >> point >> tick >> what;
    if (kind == "crash") return "crash " + what;
    if (kind == "exit" && what != "0") return "exit " + what;
    return "";
}

int inputs(const lines_of &r) {
    int n = 0;
    for (const std::string &l : r.events)
        n += is_input(l);
    return n;
}

std::string join(const lines_of &r) {
    std::string out;
    for (const std::string &l : r.head)
        out += l + "\n";
    for (const std::string &l : r.events)
        out += l + "\n";
    return out + r.end;
}

double now_s() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string work;  // the folder of the candidates
std::vector<std::string> args;
double deadline = 0;
int tries = 0;

// Runs `text` in a child; its recording anew in `got` when it ended the
// way wanted.
bool fails_the_same(const std::string &text, const std::string &want, lines_of &got) {
    if (now_s() >= deadline) return false;
    ++tries;
    std::string in = work + "/candidate.rec", out = work + "/anew.rec";
    {
        std::ofstream f(in, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f) return false;
    }
    std::remove(out.c_str());
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) dup2(null, 0), dup2(null, 1), dup2(null, 2);
        setenv("QOX1_REPLAY", in.c_str(), 1);
        setenv("QOX1_REPLAY_RECORD", out.c_str(), 1);
        unsetenv("QOX1_SHRINK");
        unsetenv("QOX1_REPLAY_SCREENS");
        unsetenv("QOX1_REPLAY_SVG");
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    // A child that hangs is given up at the deadline.
    int status = 0;
    for (;;) {
        pid_t w = waitpid(child, &status, WNOHANG);
        if (w == child) break;
        if (w < 0 && errno != EINTR) return false;
        if (now_s() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        timespec nap{0, 2'000'000};
        nanosleep(&nap, nullptr);
    }
    std::string anew;
    if (!read_text(out, anew)) return false;
    got = split(anew);
    return ending(got) == want;
}

// The inputs of `r` by point: the indexes of its event lines, one group a point.
std::vector<std::vector<size_t>> groups_of(const lines_of &r) {
    std::vector<std::vector<size_t>> g;
    std::string last;
    for (size_t i = 0; i < r.events.size(); ++i) {
        if (!is_input(r.events[i])) continue;
        std::string p = point_of(r.events[i]);
        if (g.empty() || p != last) g.emplace_back();
        g.back().push_back(i);
        last = p;
    }
    return g;
}

// `r` without the groups from `from` to `to` (not included).
lines_of without(const lines_of &r, const std::vector<std::vector<size_t>> &g, size_t from, size_t to) {
    std::vector<bool> drop(r.events.size(), false);
    for (size_t k = from; k < to; ++k)
        for (size_t i : g[k])
            drop[i] = true;
    lines_of c{r.head, {}, r.end, {}};
    for (size_t i = 0; i < r.events.size(); ++i)
        if (!drop[i]) c.events.push_back(r.events[i]);
    return c;
}

int remove_entry(const char *p, const struct stat *, int, struct FTW *) { return std::remove(p); }

[[noreturn]] void done(int status) {
    if (!work.empty()) nftw(work.c_str(), remove_entry, 8, FTW_DEPTH | FTW_PHYS);
    std::fflush(stderr);
    _exit(status);
}

// The program's command line, the time bound and the folder of the
// candidates; ends the process when one cannot be had.
void prepare() {
    double seconds = 60;
    if (const char *v = std::getenv("QOX1_SHRINK_SECONDS"); v && *v) {
        char *end;
        double s = std::strtod(v, &end);
        if (*end == 0 && s > 0) seconds = s;
    }
    deadline = now_s() + seconds;
    std::string cmdline;
    if (!read_text("/proc/self/cmdline", cmdline)) {
        std::fprintf(stderr, "%s: cannot shrink: /proc/self/cmdline: %s\n", program_invocation_short_name,
                     std::strerror(errno));
        done(2);
    }
    for (size_t at = 0; at < cmdline.size();) {
        size_t nul = cmdline.find('\0', at);
        if (nul == std::string::npos) nul = cmdline.size();
        args.push_back(cmdline.substr(at, nul - at));
        at = nul + 1;
    }
    const char *tmp = std::getenv("TMPDIR");
    work = std::string(tmp && *tmp ? tmp : "/tmp") + "/qox1-shrink-XXXXXX";
    if (!mkdtemp(work.data())) {
        work = "/tmp/qox1-shrink-XXXXXX";
        if (!mkdtemp(work.data())) {
            work.clear();
            std::fprintf(stderr, "%s: cannot shrink: no scratch directory: %s\n", program_invocation_short_name,
                         std::strerror(errno));
            done(2);
        }
    }
}

// Groups of inputs left out, halves first, then smaller pieces.
void leave_out_groups(lines_of &best, const std::string &want) {
    for (size_t parts = 2; now_s() < deadline;) {
        auto g = groups_of(best);
        if (g.empty()) break;
        parts = std::min(parts, g.size());
        bool kept = false;
        size_t size = (g.size() + parts - 1) / parts;
        for (size_t from = 0; from < g.size() && now_s() < deadline; from += size) {
            lines_of got;
            lines_of c = without(best, g, from, std::min(g.size(), from + size));
            if (inputs(c) < inputs(best) && fails_the_same(join(c), want, got) && inputs(got) < inputs(best)) {
                best = got;
                kept = true;
                break;
            }
        }
        if (kept) {
            parts = std::max<size_t>(parts - 1, 2);
        } else if (parts >= g.size()) {
            break;
        } else {
            parts *= 2;
        }
    }
}

// Runs of ticks: halved while the failure stays.
void shorten_ticks(lines_of &best, const std::string &want) {
    for (size_t i = 0; i < best.events.size() && now_s() < deadline; ++i) {
        const std::string &l = best.events[i];
        if (!starts(l, "tick ")) continue;
        size_t sp = l.rfind(' ');
        unsigned n = unsigned(std::strtoul(l.c_str() + sp + 1, nullptr, 10));
        if (n < 2) continue;
        lines_of c = best, got;
        c.events[i] = l.substr(0, sp + 1) + std::to_string(n / 2);
        if (fails_the_same(join(c), want, got)) best = got, --i;
    }
}

}  // namespace

void shrink_run(const std::string &recording, const char *out) {
    prepare();
    std::string text;
    if (!read_text(recording, text)) {
        std::fprintf(stderr, "%s: cannot be read: %s\n", recording.c_str(), std::strerror(errno));
        done(2);
    }
    lines_of original = split(text);
    std::string want = ending(original);
    lines_of best;
    if (want.empty() || !fails_the_same(text, want, best)) {
        std::fprintf(stderr, "%s: %s\n", recording.c_str(),
                     want.empty() ? "the recorded program did not fail (no crash, status 0): nothing to shrink"
                                  : "its run with the inputs at the program's waits does not fail the same way");
        done(1);
    }
    leave_out_groups(best, want);
    shorten_ticks(best, want);
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    f << best.raw;
    f.close();
    if (!f) {
        std::fprintf(stderr, "%s: cannot be written: %s\n", out, std::strerror(errno));
        done(2);
    }
    std::fprintf(stderr, "shrunk: %d inputs before, %d after (%s, %d runs tried, %s): %s\n", inputs(original),
                 inputs(best), want.c_str(), tries, now_s() >= deadline ? "stopped at the time bound" : "done", out);
    done(0);
}

}  // namespace qox1::detail
