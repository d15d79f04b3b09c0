// SPDX-License-Identifier: MIT
// Replaying a recorded session on the script host: the recording is read
// whole and checked first; then the program runs, and every call of the
// machine to its host is matched against it.
#include <qox1/golden.h>
#include <qox1/replay.h>
#include <qox1/script.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "host/recording.h"
#include "host/script/observer.h"

using namespace qox1::detail;

using namespace qox1::pc;

namespace {

enum class kind { tick, key, brk, now, seen, exit };

struct event {
    kind what;
    int line;
    uint64_t point;
    uint32_t tick;
    unsigned value = 0;  // ticks raised, break or exit status, screen digest
    uint8_t scan = 0, ch = 0;
    bool release = false;
    pc_datetime when{};
};

struct recording {
    std::string program;
    int mode = 3;
    pc_datetime start{};
    std::vector<event> events;  // in order, the clock readings left out
    std::vector<event> nows;    // the clock readings, in order
    event exit{};
    screen_image final_screen;
    int screen_line = 0;  // the line of "screen", before the final screen
};

bool parse_datetime(const char *text, pc_datetime &t, int &used) {
    used = 0;
    int n = std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d.%2d %1d%n", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                        &t.second, &t.hundredths, &t.weekday, &used);
    return n == 8 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 &&
           t.second <= 59 && t.hundredths <= 99 && t.weekday <= 6 && t.year >= 0 && t.hour >= 0 && t.minute >= 0 &&
           t.second >= 0 && t.hundredths >= 0 && t.weekday >= 0;
}

bool rest_is_empty(const char *p) { return *p == 0; }

// Reads and checks the whole file; false with `why` naming the line at fault.
bool read_recording(const char *path, recording &rec, std::string &why) {
    std::ifstream in(path);
    if (!in) {
        why = std::string(path) + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    auto fail = [&](int line, const std::string &what) {
        why = std::string(path) + ":" + std::to_string(line) + ": " + what;
        return false;
    };
    std::string text;
    int line = 0;
    uint64_t last_point = 0;
    uint32_t last_tick = 0;
    bool have_exit = false, have_screen = false;
    std::string screen_text;
    while (std::getline(in, text)) {
        ++line;
        const char *s = text.c_str();
        int used = 0;
        if (line == 1) {
            char magic[32];
            int version;
            if (std::sscanf(s, "%31s %d%n", magic, &version, &used) != 2 || std::strcmp(magic, recording_magic) != 0 ||
                !rest_is_empty(s + used))
                return fail(line, "not a QOX1 session recording");
            if (version > recording_version)
                return fail(line, "format version " + std::to_string(version) + " is newer than this replay reads (" +
                                      std::to_string(recording_version) + ")");
            if (version < 1) return fail(line, "bad format version");
            continue;
        }
        if (line == 2) {
            if (text.rfind("program ", 0) != 0 || text.size() <= 8) return fail(line, "expected: program NAME");
            rec.program = text.substr(8);
            continue;
        }
        if (line == 3) {
            if (std::sscanf(s, "adapter %d%n", &rec.mode, &used) != 1 || !rest_is_empty(s + used) ||
                (rec.mode != 3 && rec.mode != 7))
                return fail(line, "expected: adapter 3 or adapter 7");
            continue;
        }
        if (line == 4) {
            if (text.rfind("start ", 0) != 0 || !parse_datetime(s + 6, rec.start, used) || !rest_is_empty(s + 6 + used))
                return fail(line, "expected: start YYYY-MM-DD hh:mm:ss.hh WEEKDAY");
            continue;
        }
        if (have_screen) {
            screen_text += text + "\n";
            continue;
        }
        if (have_exit) {
            if (text != "screen") return fail(line, "expected: screen, and the final screen after it");
            rec.screen_line = line;
            have_screen = true;
            continue;
        }
        char word[16];
        unsigned long long point;
        unsigned long tick;
        if (std::sscanf(s, "%15s %llu %lu%n", word, &point, &tick, &used) != 3)
            return fail(line, "expected: EVENT POINT TICK ...");
        const char *rest = s + used;
        if (*rest == ' ') ++rest;
        event e{};
        e.line = line;
        e.point = point;
        e.tick = uint32_t(tick);
        if (point < last_point || tick < last_tick || tick > 0xFFFFFFFFul)
            return fail(line, "points and ticks must not go back");
        last_point = point, last_tick = uint32_t(tick);
        int n = 0;
        if (std::strcmp(word, "tick") == 0) {
            e.what = kind::tick;
            // At most a day's ticks at once.
            if (std::sscanf(rest, "%u%n", &e.value, &n) != 1 || e.value == 0 || e.value > 1573040)
                return fail(line, "expected: tick POINT TICK COUNT (1 to 1573040)");
        } else if (std::strcmp(word, "key") == 0) {
            char dir[8];
            unsigned scan, ch;
            e.what = kind::key;
            if (std::sscanf(rest, "%7s %2x %2x%n", dir, &scan, &ch, &n) != 3 ||
                (std::strcmp(dir, "down") != 0 && std::strcmp(dir, "up") != 0))
                return fail(line, "expected: key POINT TICK down|up SCAN CHAR");
            e.release = dir[0] == 'u';
            e.scan = uint8_t(scan), e.ch = uint8_t(ch);
        } else if (std::strcmp(word, "break") == 0) {
            e.what = kind::brk;
            if (std::sscanf(rest, "%u%n", &e.value, &n) != 1 || e.value > 255)
                return fail(line, "expected: break POINT TICK STATUS");
        } else if (std::strcmp(word, "now") == 0) {
            e.what = kind::now;
            if (!parse_datetime(rest, e.when, n))
                return fail(line, "expected: now POINT TICK YYYY-MM-DD hh:mm:ss.hh D");
        } else if (std::strcmp(word, "seen") == 0) {
            e.what = kind::seen;
            if (std::sscanf(rest, "%8x%n", &e.value, &n) != 1) return fail(line, "expected: seen POINT TICK DIGEST");
        } else if (std::strcmp(word, "exit") == 0) {
            e.what = kind::exit;
            int status;
            if (std::sscanf(rest, "%d%n", &status, &n) != 1) return fail(line, "expected: exit POINT TICK STATUS");
            e.value = unsigned(status);
        } else {
            return fail(line, "unknown event '" + std::string(word) + "'");
        }
        if (!rest_is_empty(rest + n)) return fail(line, "unexpected text at the end of the line");
        if (e.what == kind::now)
            rec.nows.push_back(e);
        else if (e.what == kind::exit)
            rec.exit = e, have_exit = true;
        else
            rec.events.push_back(e);
    }
    if (line < 4) return fail(line + 1, "the recording ends within its head");
    if (!have_exit) return fail(line + 1, "the recording ends before the program did (no exit line)");
    if (!have_screen) return fail(line + 1, "the recording ends before its final screen");
    std::string error;
    if (!screen_parse(screen_text, rec.final_screen, error, "")) {
        // The screen reader counts from the screen's first line; the
        // recording's count goes on from its "screen" line.
        int at = std::atoi(error.c_str() + 1);
        size_t colon = error.find(':', 1);
        return fail(rec.screen_line + at, colon == std::string::npos ? error : error.substr(colon + 2));
    }
    return true;
}

// ---- the run ------------------------------------------------------------------

const recording *rec = nullptr;
const replay_options *opts = nullptr;
size_t next_event = 0, next_now = 0;
uint64_t point = 0;
int keys = 0;
std::string difference;

std::string at(const event &e) { return "line " + std::to_string(e.line) + ": "; }

void differ(const std::string &what) {
    if (difference.empty()) difference = what;
    script_yield();
}

std::string where() { return "point " + std::to_string(point) + ", tick " + std::to_string(pc_tick_count()); }

void on_point(bool idle) {
    ++point;
    if (!difference.empty()) return;
    const auto &events = rec->events;
    if (next_event == events.size() && point > rec->exit.point) {
        differ(at(rec->exit) + "the recorded program had ended by " + where());
        return;
    }
    for (; next_event < events.size() && events[next_event].point == point; ++next_event) {
        const event &e = events[next_event];
        if (e.tick != pc_tick_count()) {
            differ(at(e) + "recorded at tick " + std::to_string(e.tick) + ", replayed at " + where());
            return;
        }
        switch (e.what) {
        case kind::tick:
            for (unsigned i = 0; i < e.value; ++i)
                pc_timer_tick();
            break;
        case kind::key:
            pc_key_event(e.scan, e.ch, e.release);
            if (!e.release) ++keys;
            break;
        case kind::brk: pc_break(int(e.value)); break;
        case kind::seen:
            if (opts->on_screen) opts->on_screen(keys, opts->ctx);
            if (!idle) {
                differ(at(e) + "the program was waiting for a key here; in the replay it is not (" + where() + ")");
                return;
            }
            if (machine_screen_digest() != e.value) {
                differ(at(e) + "the screen before key " + std::to_string(keys + 1) +
                       " differs from the recorded one (" + where() + ")");
                return;
            }
            break;
        default: break;
        }
    }
}

void on_now(pc_datetime &t) {
    if (!difference.empty()) return;
    if (next_now < rec->nows.size() && rec->nows[next_now].point == point) {
        t = rec->nows[next_now++].when;
        return;
    }
    if (next_now < rec->nows.size())
        differ(at(rec->nows[next_now]) + "the recorded program read the clock at point " +
               std::to_string(rec->nows[next_now].point) + "; the replay reads it at " + where());
    else
        differ("the replay reads the clock at " + where() + "; the recorded program did not");
}

int (*entry)() = nullptr;
int returned = 0;

void run_entry() { returned = entry(); }

}  // namespace

replay_result script_replay(const char *path, int (*program)(), const replay_options &options) {
    replay_result result;
    recording r;
    if (!read_recording(path, r, result.message)) return result;
    if (options.program && r.program != options.program) {
        result.message = std::string(path) + ":2: a recording of '" + r.program + "', not of '" + options.program + "'";
        return result;
    }
    rec = &r;
    opts = &options;
    next_event = next_now = 0;
    point = 0;
    keys = 0;
    difference.clear();
    entry = program;
    returned = 0;

    script_setup setup;
    setup.mode = r.mode;
    setup.now = r.start;
    script_power_on(setup);
    script_observe({on_point, on_now});
    script_start(run_entry);

    result.status = 1;
    if (difference.empty() && !script_done()) {
        if (next_event < r.events.size())
            difference = at(r.events[next_event]) + "the replay waits for a key at " + where() +
                         "; the recording gives its next event at point " + std::to_string(r.events[next_event].point);
        else
            difference = at(r.exit) + "the recorded program ended; the replay waits for a key at " + where();
    }
    if (difference.empty()) {
        int status = script_terminated() >= 0 ? script_terminated() : returned;
        if (next_event < r.events.size())
            difference = at(r.events[next_event]) + "the replay ended (status " + std::to_string(status) + ") at " +
                         where() + "; the recording goes on";
        else if (status != int(r.exit.value))
            difference = at(r.exit) + "exit status " + std::to_string(int(r.exit.value)) + " recorded, " +
                         std::to_string(status) + " replayed";
        else if (!(script_capture() == r.final_screen))
            difference = "line " + std::to_string(r.screen_line) +
                         ": the final screen differs from the recorded one:\n" +
                         screen_diff(r.final_screen, script_capture());
        else if (next_now < r.nows.size())
            difference = at(r.nows[next_now]) + "the recorded program read the clock here; the replay did not";
    }
    if (difference.empty() && options.on_screen) options.on_screen(keys, options.ctx);
    // Abandon whatever is still suspended; the machine is fresh for the caller.
    script_observe({});
    rec = nullptr;
    opts = nullptr;
    if (difference.empty()) {
        result.status = 0;
        result.message = "identical";
    } else {
        // "line N: ..." reads as "path:N: ...", as compilers name a line.
        bool numbered = difference.rfind("line ", 0) == 0;
        result.message = path;
        result.message.append(numbered ? ":" : ": ").append(difference, numbered ? 5 : 0);
    }
    return result;
}
