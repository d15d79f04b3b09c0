// SPDX-License-Identifier: MIT
// Shrinking a failing recording. Each candidate is the recording with some
// of its inputs left out; a child process of the program runs it, its
// inputs given at the program's waits in their order, and records the run
// anew (QOX1_REPLAY_RECORD). A recording that ends failing (a crash, a
// status other than 0) is matched by a run recorded anew that ends the same
// way. A recording that replays with a difference is matched otherwise: its
// expectation where the difference showed (the screen at that wait, the
// final screen or the exit status) is put into the run recorded anew, and a
// second child replays that; it must stop at the same kind of difference,
// in the same cells. What is kept is the candidate as recorded anew (and so
// put together), and the search goes on from it. A crash, a hang or a run
// that ends otherwise ends only the child.
#include "host/terminal/shrink.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <qox1/golden.h>

#include "host/replay_engine.h"
#include "host/session_format.h"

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

// The lines of a text, without their line ends (\n, or \r\n as a replay
// takes them too).
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

lines_of split(const std::string &text) {
    lines_of r;
    r.raw = text;
    int n = 0;
    bool ended = false;
    for (const std::string &l : lines(text)) {
        ++n;
        if (ended) {
            r.end += l + "\n";
        } else if (n <= 4 || starts(l, "file ") || starts(l, "data ") || starts(l, "absent ")) {
            r.head.push_back(l);
        } else if (starts(l, "exit ") || starts(l, "crash ")) {
            r.end = l + "\n";
            ended = true;
        } else if (starts(l, "tick ") || starts(l, "key ") || starts(l, "mouse ") || starts(l, "break ") ||
                   starts(l, "now ")) {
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

// How a run ended: "crash NAME AT" (AT the code point, where the line has
// one), "exit STATUS", or "" for a clean end or none.
std::string ending(const lines_of &r) {
    std::istringstream in(r.end);
    std::string kind, point, tick, what, at;
    in >> kind >> point >> tick >> what >> at;
    if (kind == "crash") return "crash " + what + (at.empty() ? "" : " " + at);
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

// Made on first use: the search runs from the terminal host's start-up,
// before this file's own static objects would be made.
struct shrink_state {
    std::string work;  // the folder of the candidates
    std::vector<std::string> args;
};
shrink_state &ss() {
    static shrink_state s;
    return s;
}
double deadline = 0;
int tries = 0;

// Runs the program on `text` in a child: recorded anew into work/anew.rec
// (`anew`), or replayed, its verdict into work/verdict. False when it could
// not be run or was still running at the deadline.
bool run_child(const std::string &text, bool anew) {
    if (now_s() >= deadline) return false;
    ++tries;
    std::string in = ss().work + "/candidate.rec", out = ss().work + "/anew.rec", verdict = ss().work + "/verdict";
    {
        std::ofstream f(in, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f) return false;
    }
    std::remove(out.c_str());
    std::remove(verdict.c_str());
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) dup2(null, 0), dup2(null, 1), dup2(null, 2);
        setenv("QOX1_REPLAY", in.c_str(), 1);
        setenv(anew ? "QOX1_REPLAY_RECORD" : "QOX1_SHRINK_VERDICT", anew ? out.c_str() : verdict.c_str(), 1);
        unsetenv(anew ? "QOX1_SHRINK_VERDICT" : "QOX1_REPLAY_RECORD");
        unsetenv("QOX1_SHRINK");
        unsetenv("QOX1_REPLAY_SCREENS");
        unsetenv("QOX1_REPLAY_SVG");
        std::vector<char *> argv;
        for (std::string &a : ss().args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    // A child that hangs is given up at the deadline.
    int status = 0;
    for (;;) {
        pid_t w = waitpid(child, &status, WNOHANG);
        if (w == child) return true;
        if (w < 0 && errno != EINTR) return false;
        if (now_s() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        timespec nap{0, 2'000'000};
        nanosleep(&nap, nullptr);
    }
}

// A replay's verdict: "identical", a difference's kind ("screen", "crash",
// ... as replay_verdict's), its line and its detail.
struct verdict {
    std::string kind, detail;
    int line = 0;
};

bool verdict_of(verdict &v) {
    std::string text;
    if (!read_text(ss().work + "/verdict", text) || text.empty() || text.back() != '\n') return false;
    text.pop_back();
    size_t a = text.find(' ');
    if (a == std::string::npos) return false;
    size_t b = text.find(' ', a + 1);
    v.kind = text.substr(0, a);
    v.line = std::atoi(text.c_str() + a + 1);
    v.detail = b == std::string::npos ? "" : text.substr(b + 1);
    return true;
}

// The way a candidate must fail.
struct goal {
    std::string ending;        // as FILE ends: "crash NAME AT" or "exit STATUS"; "" for a difference
    std::string kind, detail;  // FILE's first difference (a verdict's)
    // What FILE expected there: the screen before the inputs of a group
    // (its digest, then its lines), the final screen, or the exit status.
    std::string expected;
    size_t group = 0;  // "screen": the group of inputs, in the best recording so far
};
goal &wanted() {
    static goal g;
    return g;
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

// The group holds a key press or a mouse event: a run recorded anew notes
// the screen before it.
bool presses(const lines_of &r, const std::vector<size_t> &group) {
    for (size_t i : group)
        if (starts(r.events[i], "mouse ") ||
            (starts(r.events[i], "key ") && r.events[i].find(" down ") != std::string::npos))
            return true;
    return false;
}

// A run recorded anew, with FILE's expectation where its difference showed:
// "" when the run has no such place. `group` is the difference's group of
// inputs in `got` (a screen's).
std::string graft(const lines_of &got, size_t group) {
    std::vector<std::string> l = lines(got.raw);
    std::string out;
    if (wanted().kind == "screen") {
        // Before the keys of that group: a run recorded anew has a seen
        // line before each group of inputs with a key press or a mouse event.
        auto g = groups_of(got);
        if (group >= g.size() || !presses(got, g[group])) return "";
        size_t nth = 0;
        for (size_t k = 0; k <= group; ++k)
            nth += presses(got, g[k]);
        size_t i = 0;
        for (; i < l.size() && !(starts(l[i], "seen ") && --nth == 0); ++i)
            out += l[i] + "\n";
        if (i == l.size()) return "";
        out += l[i].substr(0, l[i].rfind(' ') + 1) + wanted().expected;
        for (++i; i < l.size() && (starts(l[i], "cells ") || starts(l[i], "cursor ")); ++i) {
        }
        for (; i < l.size(); ++i)
            out += l[i] + "\n";
        return out;
    }
    for (size_t i = 0; i < l.size(); ++i) {
        if (starts(l[i], "exit ") && wanted().kind == "exit-status") {
            out += l[i].substr(0, l[i].rfind(' ') + 1) + wanted().expected + "\n";
        } else if (l[i] == "screen" && wanted().kind == "final-screen") {
            return out + "screen\n" + wanted().expected;
        } else {
            out += l[i] + "\n";
        }
    }
    return wanted().kind == "exit-status" ? out : "";
}

// Runs `text` recorded anew; true, with the recording kept in `got`, when it
// fails as wanted. `group`: the difference's group of inputs in `text`.
bool fails_the_same(const std::string &text, size_t group, lines_of &got) {
    std::string anew;
    if (!run_child(text, true) || !read_text(ss().work + "/anew.rec", anew)) return false;
    got = split(anew);
    if (!wanted().ending.empty()) {
        // A crash line without a code point (before version 5) is matched
        // by the signal alone.
        std::string end = ending(got), &want = wanted().ending;
        return end == want ||
               (starts(want, "crash ") && want.find(' ', 6) == std::string::npos && end.rfind(want + " ", 0) == 0);
    }
    std::string grafted = graft(got, group);
    verdict v;
    if (grafted.empty() || !run_child(grafted, false) || !verdict_of(v)) return false;
    if (v.kind != wanted().kind || v.detail != wanted().detail) return false;
    got = split(grafted);
    return true;
}

int remove_entry(const char *p, const struct stat *, int, struct FTW *) { return std::remove(p); }

[[noreturn]] void done(int status) {
    if (!ss().work.empty()) nftw(ss().work.c_str(), remove_entry, 8, FTW_DEPTH | FTW_PHYS);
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
        ss().args.push_back(cmdline.substr(at, nul - at));
        at = nul + 1;
    }
    const char *tmp = std::getenv("TMPDIR");
    ss().work = std::string(tmp && *tmp ? tmp : "/tmp") + "/qox1-shrink-XXXXXX";
    if (!mkdtemp(ss().work.data())) {
        ss().work = "/tmp/qox1-shrink-XXXXXX";
        if (!mkdtemp(ss().work.data())) {
            ss().work.clear();
            std::fprintf(stderr, "%s: cannot shrink: no scratch directory: %s\n", program_invocation_short_name,
                         std::strerror(errno));
            done(2);
        }
    }
}

// Groups of inputs left out, halves first, then smaller pieces; never the
// group a screen's difference comes before.
void leave_out_groups(lines_of &best) {
    for (size_t parts = 2; now_s() < deadline;) {
        auto g = groups_of(best);
        if (g.empty()) break;
        parts = std::min(parts, g.size());
        bool kept = false;
        size_t size = (g.size() + parts - 1) / parts;
        for (size_t from = 0; from < g.size() && now_s() < deadline; from += size) {
            size_t to = std::min(g.size(), from + size);
            bool holds = wanted().kind == "screen" && wanted().group >= from && wanted().group < to;
            size_t group = wanted().group >= to ? wanted().group - (to - from) : wanted().group;
            lines_of got;
            lines_of c = without(best, g, from, to);
            if (!holds && inputs(c) < inputs(best) && fails_the_same(join(c), group, got) &&
                inputs(got) < inputs(best)) {
                best = got;
                wanted().group = group;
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
void shorten_ticks(lines_of &best) {
    for (size_t i = 0; i < best.events.size() && now_s() < deadline; ++i) {
        const std::string &l = best.events[i];
        if (!starts(l, "tick ")) continue;
        size_t sp = l.rfind(' ');
        unsigned n = unsigned(std::strtoul(l.c_str() + sp + 1, nullptr, 10));
        if (n < 2) continue;
        lines_of c = best, got;
        c.events[i] = l.substr(0, sp + 1) + std::to_string(n / 2);
        if (fails_the_same(join(c), wanted().group, got)) best = got, --i;
    }
}

// The way FILE fails, from its end or from its replay's first difference;
// ends the process when it does not fail, or not in a way a shorter
// recording can carry.
void find_goal(const std::string &recording, const std::string &text, const lines_of &original) {
    verdict v;
    if (!run_child(text, false) || !verdict_of(v)) {
        std::fprintf(stderr, "%s: cannot shrink: its replay in a child process said nothing\n", recording.c_str());
        done(2);
    }
    if (v.kind == "identical" || v.kind == "reproduced") {
        // The program fails as recorded, or does not fail at all.
        wanted().ending = ending(original);
        if (!wanted().ending.empty()) return;
        std::fprintf(stderr, "%s: the program replays it identically and ends with status 0: nothing to shrink\n",
                     recording.c_str());
        done(1);
    }
    wanted().kind = v.kind, wanted().detail = v.detail;
    if (v.kind == "crash") {
        // The program crashes where the recording did not: a shorter run
        // that crashes so.
        wanted().ending = "crash " + v.detail, wanted().kind.clear();
        return;
    }
    if (v.kind == "exit-status") wanted().expected = v.detail.substr(0, v.detail.find(' '));
    if (v.kind == "final-screen") {
        size_t at = original.end.find("\nscreen\n");
        if (at == std::string::npos) {
            std::fprintf(stderr, "%s: cannot shrink: no final screen after its exit line\n", recording.c_str());
            done(2);
        }
        wanted().expected = original.end.substr(at + 8);
    }
    screen_image e;
    if (v.kind == "screen" && v.detail != "digest" && replay_expected_at(v.line, e)) {
        char digest[16];
        std::snprintf(digest, sizeof digest, "%08x\n",
                      unsigned(screen_digest(e.cells, e.cursor_row, e.cursor_col, e.shape_start, e.shape_end)));
        wanted().expected = digest + screen_lines(e.cells, e.cursor_row, e.cursor_col, e.shape_start, e.shape_end);
        std::vector<std::string> l = lines(text);
        std::string point = point_of(l[size_t(v.line) - 1]);
        auto g = groups_of(original);
        while (wanted().group < g.size() && point_of(original.events[g[wanted().group][0]]) != point)
            ++wanted().group;
        if (wanted().group == g.size()) wanted().expected.clear();
    }
    if (wanted().expected.empty()) {
        std::fprintf(stderr,
                     "%s: cannot shrink: its first difference (%s, line %d) is not one a shorter recording carries\n",
                     recording.c_str(), v.kind.c_str(), v.line);
        done(2);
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
    lines_of original = split(text), best;
    find_goal(recording, text, original);
    if (!fails_the_same(text, wanted().group, best)) {
        std::fprintf(stderr,
                     "%s: cannot shrink: its run with its inputs at the program's waits does not fail the same way\n",
                     recording.c_str());
        done(2);
    }
    leave_out_groups(best);
    shorten_ticks(best);
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    f << best.raw;
    f.close();
    if (!f) {
        std::fprintf(stderr, "%s: cannot be written: %s\n", out, std::strerror(errno));
        done(2);
    }
    std::string how =
        !wanted().ending.empty() ? wanted().ending : "difference: " + wanted().kind + " " + wanted().detail;
    std::fprintf(stderr, "shrunk: %d inputs before, %d after (%s, %d runs tried, %s): %s\n", inputs(original),
                 inputs(best), how.c_str(), tries, now_s() >= deadline ? "stopped at the time bound" : "done", out);
    done(0);
}

}  // namespace qox1::detail
