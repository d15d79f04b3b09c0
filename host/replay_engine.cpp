// SPDX-License-Identifier: MIT
// The replay engine: the recording is read whole and checked first; then
// every call of the machine to its host is matched against it, however the
// program is run (docs/recordings.md).
#include "host/replay_engine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <qox1/golden.h>

#include "host/session_format.h"

namespace qox1::detail {

using namespace qox1::pc;

namespace {

enum class kind : uint8_t { tick, key, mouse, brk, seen, exit };

struct event {
    kind what;
    bool release = false;
    uint8_t scan = 0, ch = 0;
    // A mouse event: the cell (0-based), the buttons held after it, the wheel.
    int16_t row = 0, col = 0;
    uint8_t buttons = 0;
    int8_t wheel = 0;
    int line = 0;
    uint64_t point = 0;
    uint32_t tick = 0;
    unsigned value = 0;  // ticks raised, break or exit status, screen digest
    // A seen line's changes to the screen the recording shows.
    uint32_t first_patch = 0, patches = 0;
};

struct clock_read {
    int line;
    uint64_t point;
    pc_datetime when;
};

// Cells of the recorded screen from cell `at` on, or the cursor (at ==
// cursor_patch); the bytes are in recording::bytes.
constexpr uint16_t cursor_patch = 0xFFFF;
struct patch {
    uint16_t at, count;
    uint32_t bytes;
};

struct recording {
    std::string program;
    int version = 0;
    int mode = 3;
    pc_datetime start{};
    std::vector<event> events;  // in order, the clock readings left out
    std::vector<clock_read> nows;
    std::vector<patch> patches;
    std::vector<uint8_t> bytes;
    int keys = 0;  // key presses, with the mouse's presses and wheel turns
    int mouse_buttons = -1;
    event exit{};
    screen_image final_screen;
    int screen_line = 0;  // the line of "screen", before the final screen
    std::vector<replay_file> files;
    // A flight recording's crash line, in place of the exit line.
    int crash_signal = 0;
    std::string crash_name, crash_at;
    int event_lines = 0;
};

// ---- the lines of the file ------------------------------------------------------

// Past these a file is not a recording this replay takes: the terminal
// host's lines are under 400 bytes, and a day of running (a line for each
// of its 1.6 million ticks) comes to some 35 MiB, and 16 MiB of screens
// at most.
constexpr size_t line_limit = 4096;
constexpr uint64_t size_limit = uint64_t(64) << 20;

// The lines of a file or a pipe, one at a time, without their line ends
// (LF, or CR LF).
struct line_source {
    int fd = -1;
    std::vector<char> buf = std::vector<char>(1 << 16);
    size_t have = 0, at = 0;
    uint64_t total = 0;
    int error = 0;  // of a read that failed
    enum result { line, end, too_long, too_big, failed };

    // `ended` says whether the line had its line end.
    result next(std::string &out, bool &ended) {
        out.clear();
        for (;;) {
            if (at == have) {
                ssize_t n = read(fd, buf.data(), buf.size());
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return error = errno, failed;
                if (n == 0) return ended = false, out.empty() ? end : line;
                have = size_t(n), at = 0, total += have;
                if (total > size_limit) return too_big;
            }
            const char *nl = static_cast<const char *>(std::memchr(buf.data() + at, '\n', have - at));
            size_t take = nl ? size_t(nl - (buf.data() + at)) : have - at;
            if (out.size() + take > line_limit + 1) return too_long;  // one more for a CR
            out.append(buf.data() + at, take);
            at += take;
            if (nl) {
                ++at, ended = true;
                if (!out.empty() && out.back() == '\r') out.pop_back();
                return out.size() > line_limit ? too_long : line;
            }
        }
    }
};

// A recording is read from a file or a pipe (a shell's <(zcat ...)).
bool open_recording(const char *path, line_source &src, std::string &why) {
    src.fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (src.fd < 0) {
        why = std::string(path) + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    struct stat st;
    const char *refused = fstat(src.fd, &st) != 0 ? std::strerror(errno)
                          : S_ISDIR(st.st_mode)   ? "is a directory, not a recording"
                          : !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)
                              ? "is not a file or a pipe (a device or a socket), not a recording"
                              : nullptr;
    if (!refused) return true;
    why = std::string(path) + ": " + refused;
    close(src.fd);  // read only: nothing to lose
    return false;
}

// The fields of a line, one space apart.
struct fields {
    std::string_view s;
    size_t at = 0;

    bool end() const { return at == s.size(); }
    bool word(std::string_view &w) {
        if (at > 0 && (at >= s.size() || s[at++] != ' ')) return false;
        size_t from = at;
        while (at < s.size() && s[at] != ' ')
            ++at;
        w = s.substr(from, at - from);
        return !w.empty();
    }
    bool is(const char *want) {
        std::string_view w;
        return word(w) && w == want;
    }
    // Everything after the next space, spaces and all.
    bool rest(std::string_view &w) {
        if (at >= s.size() || s[at] != ' ') return false;
        w = s.substr(at + 1), at = s.size();
        return !w.empty();
    }
    template <class T>
    bool number(T &v, uint64_t max) {
        std::string_view w;
        uint64_t n;
        if (!word(w) || !decimal(w, max, n)) return false;
        v = T(n);
        return true;
    }
    // -limit to limit.
    bool signed_number(int &v, int limit) {
        std::string_view w;
        uint64_t n;
        if (!word(w)) return false;
        bool minus = w[0] == '-';
        if (!decimal(w.substr(minus), uint64_t(limit), n)) return false;
        v = minus ? -int(n) : int(n);
        return true;
    }
    // An int that may be negative, as main returns it.
    bool status(unsigned &v) {
        std::string_view w;
        uint64_t n;
        if (!word(w)) return false;
        bool minus = w[0] == '-';
        if (!decimal(w.substr(minus), minus ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX), n)) return false;
        v = minus ? unsigned(-int64_t(n)) : unsigned(n);
        return true;
    }
    static bool decimal(std::string_view w, uint64_t max, uint64_t &n) {
        n = 0;
        // A digit past max alone (a "4" where 3 is the most) is past it too.
        for (char c : w)
            if (c < '0' || c > '9' || uint64_t(c - '0') > max || n > (max - uint64_t(c - '0')) / 10)
                return false;
            else
                n = n * 10 + uint64_t(c - '0');
        return !w.empty();
    }
    // Exactly `digits` hex digits, or any even number of them into bytes.
    bool hex(unsigned &v, size_t digits);
    bool hex_bytes(std::vector<uint8_t> &out, size_t &count);
};

int hex_value(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

bool fields::hex(unsigned &v, size_t digits) {
    std::string_view w;
    if (!word(w) || w.size() != digits) return false;
    v = 0;
    for (char c : w) {
        if (hex_value(c) < 0) return false;
        v = v << 4 | unsigned(hex_value(c));
    }
    return true;
}

bool fields::hex_bytes(std::vector<uint8_t> &out, size_t &count) {
    std::string_view w;
    if (!word(w) || w.size() % 2 != 0) return false;
    for (size_t i = 0; i < w.size(); i += 2) {
        if (hex_value(w[i]) < 0 || hex_value(w[i + 1]) < 0) return false;
        out.push_back(uint8_t(hex_value(w[i]) << 4 | hex_value(w[i + 1])));
    }
    count = w.size() / 2;
    return true;
}

// n decimal digits of w from `from`.
bool digits(std::string_view w, size_t from, size_t n, int &v) {
    v = 0;
    for (size_t i = from; i < from + n; ++i) {
        if (i >= w.size() || w[i] < '0' || w[i] > '9') return false;
        v = v * 10 + (w[i] - '0');
    }
    return true;
}

int days_in(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return days[month - 1] + (month == 2 && leap);
}

// "YYYY-MM-DD hh:mm:ss.hh W", as the terminal host writes a clock reading.
bool datetime(fields &f, pc_datetime &t) {
    std::string_view d, h;
    if (!f.word(d) || !f.word(h) || d.size() != 10 || h.size() != 11) return false;
    if (!digits(d, 0, 4, t.year) || d[4] != '-' || !digits(d, 5, 2, t.month) || d[7] != '-' ||
        !digits(d, 8, 2, t.day) || !digits(h, 0, 2, t.hour) || h[2] != ':' || !digits(h, 3, 2, t.minute) ||
        h[5] != ':' || !digits(h, 6, 2, t.second) || h[8] != '.' || !digits(h, 9, 2, t.hundredths))
        return false;
    if (!f.number(t.weekday, 6)) return false;
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= days_in(t.year, t.month) && t.hour <= 23 &&
           t.minute <= 59 && t.second <= 59;
}

// ---- reading, line by line ------------------------------------------------------

struct parser {
    recording &rec;
    const char *path;
    std::string &why;
    int line = 0;
    uint64_t last_point = 0;
    uint32_t last_tick = 0;
    bool have_exit = false, in_screen = false, after_seen = false, have_crash = false;
    bool in_files = true;         // no event yet: the working directory's files may come
    replay_file *file = nullptr;  // the file whose data lines come
    bool have_buttons = false;    // the mouse's buttons line came
    uint8_t mouse_held = 0;       // the buttons held after the last mouse event
    // The host makes one call at a point, which raises ticks once and
    // records one seen line at most.
    uint64_t tick_point = UINT64_MAX, seen_point = UINT64_MAX;
    std::string screen_text;

    parser(recording &r, const char *file, std::string &error) : rec(r), path(file), why(error) {}
    bool fail_at(int n, const std::string &what) {
        why = std::string(path) + ":" + std::to_string(n) + ": " + what;
        return false;
    }
    bool fail(const std::string &what) { return fail_at(line, what); }
};

// What a line's reader made of it: a line of its kind, a line that is not
// (the table says what it should be), or one refused with its own reason.
enum class got { ok, malformed, refused };

got read_version(parser &p, fields &f) {
    unsigned version;
    if (!f.is(recording_magic) || !f.number(version, 1u << 30) || !f.end()) return got::malformed;
    if (version > unsigned(recording_version))
        return p.fail("format version " + std::to_string(version) + " is newer than this replay reads (" +
                      std::to_string(recording_version) + ")"),
               got::refused;
    if (version < 1) return p.fail("bad format version"), got::refused;
    p.rec.version = int(version);
    return got::ok;
}

got read_program(parser &p, fields &f) {
    std::string_view name;
    if (!f.is("program") || !f.rest(name)) return got::malformed;
    p.rec.program = std::string(name);
    return got::ok;
}

got read_adapter(parser &p, fields &f) {
    bool ok = f.is("adapter") && f.number(p.rec.mode, 7) && (p.rec.mode == 3 || p.rec.mode == 7) && f.end();
    return ok ? got::ok : got::malformed;
}

got read_start(parser &p, fields &f) {
    return f.is("start") && datetime(f, p.rec.start) && f.end() ? got::ok : got::malformed;
}

// The head: four lines, in this order.
struct head_line {
    got (*read)(parser &, fields &);
    const char *malformed;
};
const head_line head[] = {
    {read_version, "not a QOX1 session recording"},
    {read_program, "expected: program NAME"},
    {read_adapter, "expected: adapter 3 or adapter 7"},
    {read_start, "expected: start YYYY-MM-DD hh:mm:ss.hh WEEKDAY"},
};

got read_tick(parser &p, fields &f, event &e) {
    e.what = kind::tick;
    // At most a day's ticks at once.
    if (!f.number(e.value, 1573040) || e.value == 0) return got::malformed;
    if (e.point == p.tick_point) return p.fail("a second tick line at point " + std::to_string(e.point)), got::refused;
    p.tick_point = e.point;
    p.rec.events.push_back(e);
    return got::ok;
}

got read_key(parser &p, fields &f, event &e) {
    std::string_view dir;
    unsigned scan, ch;
    e.what = kind::key;
    if (!f.word(dir) || (dir != "down" && dir != "up") || !f.hex(scan, 2) || !f.hex(ch, 2)) return got::malformed;
    e.release = dir == "up";
    e.scan = uint8_t(scan), e.ch = uint8_t(ch);
    p.rec.keys += !e.release;
    p.rec.events.push_back(e);
    return got::ok;
}

// A mouse event as the host gave it: the page's cell (0-based), the buttons
// held after it (bit 0 left, 1 right, 2 middle) and the wheel's steps.
got read_mouse(parser &p, fields &f, event &e) {
    int row, col, wheel;
    unsigned buttons;
    e.what = kind::mouse;
    if (!f.number(row, screen_rows - 1) || !f.number(col, screen_cols - 1) || !f.hex(buttons, 2) || buttons > 7 ||
        !f.signed_number(wheel, 127))
        return got::malformed;
    e.row = int16_t(row), e.col = int16_t(col), e.buttons = uint8_t(buttons), e.wheel = int8_t(wheel);
    // A button going down or the wheel turning counts as a press.
    p.rec.keys += (e.buttons & ~p.mouse_held) != 0 || e.wheel != 0;
    p.mouse_held = e.buttons;
    p.rec.events.push_back(e);
    return got::ok;
}

got read_break(parser &p, fields &f, event &e) {
    e.what = kind::brk;
    if (!f.number(e.value, 255)) return got::malformed;
    p.rec.events.push_back(e);
    return got::ok;
}

got read_now(parser &p, fields &f, event &e) {
    clock_read c{e.line, e.point, {}};
    if (!datetime(f, c.when)) return got::malformed;
    p.rec.nows.push_back(c);
    return got::ok;
}

got read_seen(parser &p, fields &f, event &e) {
    e.what = kind::seen;
    if (!f.hex(e.value, 8)) return got::malformed;
    if (e.point == p.seen_point) return p.fail("a second seen line at point " + std::to_string(e.point)), got::refused;
    p.seen_point = e.point;
    e.first_patch = uint32_t(p.rec.patches.size());
    p.rec.events.push_back(e);
    p.after_seen = true;
    return got::ok;
}

// The status is main's or exit's int, as the program gave it.
got read_exit(parser &p, fields &f, event &e) {
    e.what = kind::exit;
    if (!f.status(e.value)) return got::malformed;
    p.rec.exit = e;
    p.have_exit = true;
    return got::ok;
}

// The signals a flight recording ends with, by the names it writes.
struct crash_kind {
    const char *name;
    int signal;
};
const crash_kind crash_kinds[] = {{"SIGSEGV", SIGSEGV}, {"SIGABRT", SIGABRT}, {"SIGFPE", SIGFPE},
                                  {"SIGBUS", SIGBUS},   {"SIGILL", SIGILL},   {"terminate", SIGABRT}};

// "OBJECT+0xOFFSET": a file name and a hex offset into it.
bool code_point(std::string_view w) {
    size_t plus = w.rfind("+0x");
    if (plus == 0 || plus == std::string_view::npos || plus + 3 == w.size() || w.size() - plus > 3 + 16) return false;
    for (char c : w.substr(plus + 3))
        if (hex_value(c) < 0 || (c >= 'A' && c <= 'F')) return false;
    return true;
}

// A flight recording of a program that crashed ends here, without a screen;
// from version 5 the crash's code point may follow its signal.
got read_crash(parser &p, fields &f, event &e) {
    std::string_view name, at;
    if (!f.word(name)) return got::malformed;
    for (const crash_kind &k : crash_kinds)
        if (name == k.name) p.rec.crash_signal = k.signal;
    if (!p.rec.crash_signal) return p.fail("unknown crash '" + std::string(name) + "'"), got::refused;
    if (p.rec.version >= 5 && !f.end() && (!f.word(at) || !code_point(at))) return got::malformed;
    p.rec.crash_at = std::string(at);
    e.what = kind::exit;
    p.rec.crash_name = std::string(name);
    p.rec.exit = e;
    p.have_exit = p.have_crash = true;
    return got::ok;
}

// A change to the screen of the seen line before: one more patch of it.
void add_patch(parser &p, uint16_t at, uint16_t count, uint32_t bytes) {
    p.rec.patches.push_back({at, count, bytes});
    ++p.rec.events.back().patches;
}

got read_cells(parser &p, fields &f, event &) {
    int row, col;
    size_t bytes = p.rec.bytes.size(), n = 0;
    if (!f.number(row, screen_rows) || row < 1 || !f.number(col, screen_cols) || col < 1 ||
        !f.hex_bytes(p.rec.bytes, n) || n == 0 || n % 2 != 0 || col - 1 + int(n / 2) > screen_cols) {
        p.rec.bytes.resize(bytes);
        return got::malformed;
    }
    add_patch(p, uint16_t((row - 1) * screen_cols + col - 1), uint16_t(n / 2), uint32_t(bytes));
    return got::ok;
}

got read_cursor(parser &p, fields &f, event &) {
    int v[4];
    if (!f.number(v[0], 256) || v[0] < 1 || !f.number(v[1], 256) || v[1] < 1 || !f.number(v[2], 255) ||
        !f.number(v[3], 255))
        return got::malformed;
    add_patch(p, cursor_patch, 0, uint32_t(p.rec.bytes.size()));
    for (int k = 0; k < 4; ++k)
        p.rec.bytes.push_back(uint8_t(k < 2 ? v[k] - 1 : v[k]));
    return got::ok;
}

// The lines after the head: events, which say at which point and tick they
// came, and the screen a seen line's wait showed.
struct body_line {
    const char *word;
    int since;   // the first format version that has it
    bool timed;  // POINT TICK follow the word
    got (*read)(parser &, fields &, event &);
    const char *form;
};
const body_line body[] = {
    {"tick", 1, true, read_tick, "tick POINT TICK COUNT (1 to 1573040)"},
    {"key", 1, true, read_key, "key POINT TICK down|up SCAN CHAR"},
    {"mouse", 4, true, read_mouse, "mouse POINT TICK ROW COLUMN BUTTONS WHEEL (0-24, 0-79, 00-07, -127 to 127)"},
    {"break", 1, true, read_break, "break POINT TICK STATUS"},
    {"now", 1, true, read_now, "now POINT TICK YYYY-MM-DD hh:mm:ss.hh D"},
    {"seen", 1, true, read_seen, "seen POINT TICK DIGEST"},
    {"exit", 1, true, read_exit, "exit POINT TICK STATUS"},
    {"cells", 2, false, read_cells, "cells ROW COLUMN HEX (four hex digits a cell, within the row)"},
    {"cursor", 2, false, read_cursor, "cursor ROW COLUMN START END (1-256, 1-256, 0-255, 0-255)"},
    {"crash", 3, true, read_crash, "crash POINT TICK SIGNAL [OBJECT+0xOFFSET]"},
};

// POINT TICK, which never go back.
bool read_when(parser &p, fields &f, event &e) {
    if (!f.number(e.point, UINT64_MAX >> 1) || !f.number(e.tick, 0xFFFFFFFFu))
        return p.fail("expected: EVENT POINT TICK ...");
    if (e.point < p.last_point || e.tick < p.last_tick) return p.fail("points and ticks must not go back");
    p.last_point = e.point, p.last_tick = e.tick;
    p.after_seen = false;
    return true;
}

// "file SIZE NAME" and its "data HEX" lines, or "absent SIZE NAME": the
// working directory's regular files, before the first event.
bool take_file(parser &p, fields &f, std::string_view word) {
    if (word == "data") {
        replay_file *file = p.file;
        size_t n = 0;
        std::vector<uint8_t> bytes;
        if (!file) return p.fail("a data line belongs after a file line");
        if (!f.hex_bytes(bytes, n) || n == 0 || !f.end()) return p.fail("expected: data HEX");
        if (file->bytes.size() + n > file->size) return p.fail("more data than the file line's size");
        file->bytes.append(bytes.begin(), bytes.end());
        return true;
    }
    if (p.file && p.file->bytes.size() != p.file->size) return p.fail("the file before has less data than its size");
    p.file = nullptr;
    uint64_t size;
    std::string_view name;
    if (!f.number(size, uint64_t(1) << 40) || !f.rest(name))
        return p.fail("expected: " + std::string(word) + " SIZE NAME");
    if (name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return p.fail("not a file name of the working directory");
    p.rec.files.push_back({std::string(name), size, word == "file", {}});
    if (word == "file") p.file = &p.rec.files.back();
    return true;
}

bool take_body(parser &p, const std::string &text) {
    fields f{text};
    std::string_view word;
    if (!f.word(word)) return p.fail("expected: EVENT POINT TICK ...");
    if (p.rec.version >= 3 && (word == "file" || word == "absent" || word == "data")) {
        if (!p.in_files) return p.fail("a " + std::string(word) + " line belongs before the first event");
        return take_file(p, f, word);
    }
    if (p.rec.version >= 4 && word == "buttons") {
        if (!p.in_files || p.have_buttons) return p.fail("one buttons line belongs before the first event");
        if (!f.number(p.rec.mouse_buttons, 3) || !f.end()) return p.fail("expected: buttons COUNT (0 to 3)");
        p.have_buttons = true;
        return true;
    }
    if (p.in_files && p.file && p.file->bytes.size() != p.file->size)
        return p.fail("the file before has less data than its size");
    p.in_files = false;
    p.file = nullptr;
    ++p.rec.event_lines;
    const body_line *kind = nullptr;
    for (const body_line &k : body)
        if (word == k.word && k.since <= p.rec.version) kind = &k;
    if (!kind) return p.fail("unknown event '" + std::string(word) + "'");
    event e{};
    e.line = p.line;
    if (kind->timed && !read_when(p, f, e)) return false;
    if (!kind->timed && !p.after_seen) return p.fail("a " + std::string(word) + " line belongs after a seen line");
    got g = kind->read(p, f, e);
    if (g == got::malformed) return p.fail(std::string("expected: ") + kind->form);
    if (g == got::ok && !f.end()) return p.fail("unexpected text at the end of the line");
    return g == got::ok;
}

bool take_line(parser &p, std::string &text, bool ended) {
    if (p.line == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // a UTF-8 byte-order mark
    if (text.find('\0') != std::string::npos) return p.fail("a NUL byte: not a line of a recording");
    if (p.in_screen) {
        p.screen_text.append(text).append("\n");
        return true;
    }
    if (!ended) return p.fail("the recording is cut off in the middle of this line");
    if (p.line <= 4) {
        fields f{text};
        got g = head[p.line - 1].read(p, f);
        return g == got::ok || (g == got::malformed && p.fail(head[p.line - 1].malformed));
    }
    if (!p.have_exit) return take_body(p, text);
    if (p.have_crash) return p.fail("nothing follows a crash line");
    if (text != "screen") return p.fail("expected: screen, and the final screen after it");
    p.rec.screen_line = p.line;
    p.in_screen = true;
    return true;
}

// The end of the file: the head, the events up to the exit line, the final
// screen, whole.
bool finish(parser &p) {
    if (p.line < 4) return p.fail_at(p.line + 1, "the recording ends within its head");
    if (!p.have_exit && p.line == 4) return p.fail_at(5, "the recording ends before the program did (no exit line)");
    if (!p.have_exit)
        return p.fail("the recording is cut off after this line (point " + std::to_string(p.last_point) + ", tick " +
                      std::to_string(p.last_tick) + "), before the program ended: it has no exit line");
    if (p.have_crash) return true;
    if (!p.in_screen) return p.fail_at(p.line + 1, "the recording ends before its final screen");
    std::string error;
    if (screen_parse(p.screen_text, p.rec.final_screen, error, "")) return true;
    // The screen reader counts from the screen's first line; the
    // recording's count goes on from its "screen" line.
    int at = std::atoi(error.c_str() + 1);
    size_t colon = error.find(':', 1);
    return p.fail_at(p.rec.screen_line + at, colon == std::string::npos ? error : error.substr(colon + 2));
}

// Reads and checks the whole file; false with `why` naming the line at fault.
bool read_recording(const char *path, recording &rec, std::string &why) {
    line_source src;
    if (!open_recording(path, src, why)) return false;
    parser p(rec, path, why);
    std::string text;
    bool ok = true, ended = false;
    for (line_source::result r; ok && (r = src.next(text, ended)) != line_source::end;) {
        ++p.line;
        if (r == line_source::failed)
            ok = p.fail(std::string("cannot be read: ") + std::strerror(src.error));
        else if (r == line_source::too_long)
            ok = p.fail("a line of over " + std::to_string(line_limit) + " bytes: not a recording");
        else if (r == line_source::too_big)
            ok = p.fail("the file goes on past " + std::to_string(size_limit >> 20) + " MiB: not a recording");
        else
            ok = take_line(p, text, ended);
    }
    close(src.fd);  // read only: nothing to lose
    return ok && finish(p);
}

// ---- the run ------------------------------------------------------------------

// The replay's state, made on first use: the terminal host replays from
// its start-up, before this file's own static objects are made.
struct run_state {
    recording loaded;
    replay_head head_of;
    replay_engine_hooks hooks;
    size_t next_event = 0, next_now = 0;
    uint64_t point = 0;
    int keys = 0;
    uint8_t mouse_held = 0;  // the buttons after the last mouse event raised
    std::string difference;
    const char *kind = "";       // the difference's kind (replay_verdict)
    std::string detail;          // and what more tells it from another of its kind
    screen_image expected;       // the screen as the recording shows it so far
    bool screened_here = false;  // on_screen was called where the replay stopped
    bool picture = false;        // and the recording showed the screen there
    screen_image replayed;       // the replay's screen there
};

run_state &st() {
    static run_state s;
    return s;
}

std::string at(int line) { return "line " + std::to_string(line) + ": "; }

std::string where() { return "point " + std::to_string(st().point) + ", tick " + std::to_string(pc_tick_count()); }

// The first st().difference. It is noted before the program is left where it
// is (halt): nothing that owns memory may stay on the program's stack,
// which is never unwound.
void note(const char *kind, std::string what) {
    if (!st().difference.empty()) return;
    st().difference = std::move(what);
    st().kind = kind;
}
void halt() {
    if (st().hooks.halt) st().hooks.halt();
}

void apply_patches(const event &e) {
    for (uint32_t k = e.first_patch; k < e.first_patch + e.patches; ++k) {
        const patch &c = st().loaded.patches[k];
        const uint8_t *b = st().loaded.bytes.data() + c.bytes;
        if (c.at == cursor_patch)
            st().expected.cursor_row = b[0], st().expected.cursor_col = b[1], st().expected.shape_start = b[2],
            st().expected.shape_end = b[3];
        else
            std::memcpy(st().expected.cells + c.at * 2, b, size_t(c.count) * 2);
    }
}

// The screen at a wait is not the one the person saw.
void screen_differs(const event &e) {
    st().replayed = script_capture();
    st().expected.mode = st().replayed.mode;
    st().picture = screen_digest(st().expected.cells, st().expected.cursor_row, st().expected.cursor_col,
                                 st().expected.shape_start, st().expected.shape_end) == e.value;
    std::string what = at(e.line) + "the screen before key " + std::to_string(st().keys + 1) +
                       " differs from the recorded one (" + where() + ")";
    note("screen", st().picture ? what + ":\n" + screen_diff(st().expected, st().replayed)
                                : what + "; the recording holds only its digest");
}

// A seen line: the wait the person saw, and the st().keys to come.
bool check_seen(const event &e, bool idle) {
    apply_patches(e);
    if (st().hooks.on_screen) st().hooks.on_screen(st().keys, st().hooks.ctx);
    st().screened_here = true;
    if (!idle) {
        note("not-waiting",
             at(e.line) + "the program was waiting for a key here; in the replay it is not (" + where() + ")");
        return false;
    }
    if (machine_screen_digest() == e.value) return !(st().screened_here = false);
    screen_differs(e);
    return false;
}

// How the run ended, against how the recording ends.
std::string judge_end(bool ended, int status, const char *&kind) {
    const recording &r = st().loaded;
    if (!ended) {
        kind = "waits";
        if (st().next_event < r.events.size())
            return at(r.events[st().next_event].line) + "the replay waits for a key at " + where() +
                   "; the recording gives its next event at point " + std::to_string(r.events[st().next_event].point);
        return at(r.exit.line) + (r.crash_signal
                                      ? "the recorded program crashed (" + r.crash_name + " at point " +
                                            std::to_string(r.exit.point) + "); the replay waits for a key at " + where()
                                      : "the recorded program ended; the replay waits for a key at " + where());
    }
    kind = "ended";
    if (st().next_event < r.events.size())
        return at(r.events[st().next_event].line) + "the replay ended (status " + std::to_string(status) + ") at " +
               where() + "; the recording goes on";
    kind = "not-crashed";
    if (r.crash_signal)
        return at(r.exit.line) + "the recorded program crashed (" + r.crash_name + " at point " +
               std::to_string(r.exit.point) + "); the replay ended with status " + std::to_string(status) + " at " +
               where();
    kind = "end-point";
    if (st().point != r.exit.point || pc_tick_count() != r.exit.tick)
        return at(r.exit.line) + "the recorded program ended at point " + std::to_string(r.exit.point) + ", tick " +
               std::to_string(r.exit.tick) + "; the replay ended at " + where();
    kind = "exit-status";
    st().detail = std::to_string(int(r.exit.value)) + " " + std::to_string(status);
    if (status != int(r.exit.value))
        return at(r.exit.line) + "exit status " + std::to_string(int(r.exit.value)) + " recorded, " +
               std::to_string(status) + " replayed";
    kind = "final-screen", st().detail.clear();
    if (script_capture() != r.final_screen) {
        st().picture = true, st().expected = r.final_screen, st().replayed = script_capture();
        return "line " + std::to_string(r.screen_line) + ": the final screen differs from the recorded one:\n" +
               screen_diff(r.final_screen, st().replayed);
    }
    kind = "clock";
    if (st().next_now < r.nows.size())
        return at(r.nows[st().next_now].line) + "the recorded program read the clock here; the replay did not";
    return "";
}

// Where two screens differ and what the second shows there: runs of cells
// as ROW.COL-ROW.COL=HEX (from 1; four hex digits a cell of `b`), one space
// apart, and "cursor=ROW.COL.START.END" when the cursor or its shape does.
std::string differing_cells(const screen_image &a, const screen_image &b) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    auto differs = [&](int k) { return std::memcmp(a.cells + k * 2, b.cells + k * 2, 2) != 0; };
    auto cell = [](int k) { return std::to_string(k / screen_cols + 1) + "." + std::to_string(k % screen_cols + 1); };
    for (int i = 0; i < screen_rows * screen_cols; ++i) {
        if (!differs(i)) continue;
        int last = i;
        while (last + 1 < screen_rows * screen_cols && differs(last + 1))
            ++last;
        out += (out.empty() ? "" : " ") + cell(i) + "-" + cell(last) + "=";
        for (int k = i * 2; k < (last + 1) * 2; ++k)
            out += hex[b.cells[k] >> 4], out += hex[b.cells[k] & 15];
        i = last;
    }
    if (a.cursor_row != b.cursor_row || a.cursor_col != b.cursor_col || a.shape_start != b.shape_start ||
        a.shape_end != b.shape_end)
        out += std::string(out.empty() ? "" : " ") + "cursor=" + std::to_string(b.cursor_row + 1) + "." +
               std::to_string(b.cursor_col + 1) + "." + std::to_string(b.shape_start) + "." +
               std::to_string(b.shape_end);
    return out;
}

// The files the recording names but does not hold, and are not here.
std::string missing_files() {
    std::string out;
    for (const replay_file &f : st().loaded.files) {
        struct stat st;
        if (f.carried || stat(f.name.c_str(), &st) == 0) continue;
        out += "\n  " + f.name + " (" + std::to_string(f.size) + " bytes)";
    }
    if (out.empty()) return out;
    return "\nthe recording holds only the names and sizes of these files of the working directory, which were past "
           "its bound for files (QOX1_RECORD_FILES); place them in the replay's directory (QOX1_REPLAY_DIR, "
           "qox1-replay --dir):" +
           out;
}

}  // namespace

bool replay_load(const char *path, std::string &why) {
    st().loaded = recording{};
    if (!read_recording(path, st().loaded, why)) return false;
    st().head_of = replay_head{};
    st().head_of.program = st().loaded.program;
    st().head_of.version = st().loaded.version;
    st().head_of.mode = st().loaded.mode;
    st().head_of.start = st().loaded.start;
    st().head_of.keys = st().loaded.keys;
    st().head_of.mouse_buttons = st().loaded.mouse_buttons;
    st().head_of.files = st().loaded.files;
    st().head_of.crash_signal = st().loaded.crash_signal;
    st().head_of.crash_point = st().loaded.crash_signal ? st().loaded.exit.point : 0;
    st().head_of.crash_name = st().loaded.crash_name;
    st().head_of.crash_at = st().loaded.crash_at;
    st().head_of.events = st().loaded.event_lines;
    return true;
}

const replay_head &replay_loaded() { return st().head_of; }

void replay_begin(const replay_engine_hooks &h) {
    st().hooks = h;
    st().next_event = st().next_now = 0;
    st().point = 0;
    st().keys = 0;
    st().difference.clear();
    st().kind = "";
    st().detail.clear();
    st().expected = screen_image{};
    st().expected.shape_start = st().expected.shape_end = 0;
    st().screened_here = st().picture = false;
}

void replay_point(bool idle) {
    ++st().point;
    if (!st().difference.empty()) return;
    const auto &events = st().loaded.events;
    if (st().next_event == events.size() && st().point > st().loaded.exit.point) {
        note("ended-before",
             at(st().loaded.exit.line) + (st().loaded.crash_signal ? "the recorded program had crashed by " + where()
                                                                   : "the recorded program had ended by " + where()));
        return halt();
    }
    for (; st().next_event < events.size() && events[st().next_event].point == st().point; ++st().next_event) {
        const event &e = events[st().next_event];
        if (e.tick != pc_tick_count()) {
            note("tick", at(e.line) + "recorded at tick " + std::to_string(e.tick) + ", replayed at " + where());
            return halt();
        }
        switch (e.what) {
        case kind::tick:
            for (unsigned i = 0; i < e.value; ++i)
                pc_timer_tick();
            break;
        case kind::key:
            pc_key_event(e.scan, e.ch, e.release);
            if (!e.release) ++st().keys;
            break;
        case kind::mouse:
            st().keys += (e.buttons & ~st().mouse_held) != 0 || e.wheel != 0;
            st().mouse_held = e.buttons;
            pc_mouse_event(e.row, e.col, e.buttons, e.wheel);
            break;
        case kind::brk:
            if (st().hooks.brk) st().hooks.brk(int(e.value));
            break;
        case kind::seen:
            if (!check_seen(e, idle)) return halt();
            break;
        case kind::exit: break;
        }
    }
}

void replay_now(pc_datetime &t) {
    if (!st().difference.empty()) return;
    if (st().next_now < st().loaded.nows.size() && st().loaded.nows[st().next_now].point == st().point) {
        t = st().loaded.nows[st().next_now++].when;
        return;
    }
    if (st().next_now < st().loaded.nows.size())
        note("clock", at(st().loaded.nows[st().next_now].line) + "the recorded program read the clock at point " +
                          std::to_string(st().loaded.nows[st().next_now].point) + "; the replay reads it at " +
                          where());
    else
        note("clock", "the replay reads the clock at " + where() + "; the recorded program did not");
    halt();
}

bool replay_stopped() { return !st().difference.empty(); }
uint64_t replay_points() { return st().point; }

replay_verdict replay_finish(const char *path, bool ended, int status) {
    if (st().difference.empty()) st().difference = judge_end(ended, status, st().kind);
    if (!st().screened_here && st().hooks.on_screen) st().hooks.on_screen(st().keys, st().hooks.ctx);
    st().screened_here = true;
    replay_verdict v;
    v.keys = st().keys;
    if (st().difference.empty()) {
        v.status = 0;
        v.message = "identical";
        return v;
    }
    v.status = 1;
    v.has_screens = st().picture;
    if (st().picture) v.expected = st().expected, v.replayed = st().replayed;
    v.kind = st().kind;
    v.line = st().difference.rfind("line ", 0) == 0 ? std::atoi(st().difference.c_str() + 5) : 0;
    v.detail = st().picture ? differing_cells(v.expected, v.replayed) : v.kind == "screen" ? "digest" : st().detail;
    // "line N: ..." reads as "path:N: ...", as compilers name a line.
    bool numbered = st().difference.rfind("line ", 0) == 0;
    v.message = path;
    v.message.append(numbered ? ":" : ": ").append(st().difference, numbered ? 5 : 0);
    v.message += missing_files();
    return v;
}

bool replay_expected_at(int line, screen_image &out) {
    screen_image shown{};
    shown.shape_start = shown.shape_end = 0;
    for (const event &e : st().loaded.events) {
        if (e.what != kind::seen) continue;
        for (uint32_t k = e.first_patch; k < e.first_patch + e.patches; ++k) {
            const patch &c = st().loaded.patches[k];
            const uint8_t *b = st().loaded.bytes.data() + c.bytes;
            if (c.at == cursor_patch)
                shown.cursor_row = b[0], shown.cursor_col = b[1], shown.shape_start = b[2], shown.shape_end = b[3];
            else
                std::memcpy(shown.cells + c.at * 2, b, size_t(c.count) * 2);
        }
        if (e.line != line) continue;
        out = shown;
        return screen_digest(shown.cells, shown.cursor_row, shown.cursor_col, shown.shape_start, shown.shape_end) ==
               e.value;
    }
    return false;
}

bool replay_next_inputs(std::vector<replay_input> &out) {
    out.clear();
    const auto &events = st().loaded.events;
    size_t &i = st().next_event;
    for (; i < events.size() && (events[i].what == kind::seen || events[i].what == kind::exit); ++i) {
    }
    if (i == events.size()) return false;
    for (uint64_t at = events[i].point; i < events.size() && events[i].point == at; ++i) {
        const event &e = events[i];
        replay_input in;
        switch (e.what) {
        case kind::tick: in.kind = replay_input::tick, in.value = e.value; break;
        case kind::key:
            in.kind = replay_input::key, in.scan = e.scan, in.ch = e.ch, in.release = e.release;
            if (!e.release) ++st().keys;
            break;
        case kind::mouse:
            in.kind = replay_input::mouse, in.row = e.row, in.col = e.col, in.buttons = e.buttons, in.wheel = e.wheel;
            st().keys += (e.buttons & ~st().mouse_held) != 0 || e.wheel != 0;
            st().mouse_held = e.buttons;
            break;
        case kind::brk: in.kind = replay_input::brk, in.value = e.value; break;
        case kind::seen:
        case kind::exit: continue;
        }
        out.push_back(in);
    }
    return true;
}

void replay_next_now(pc_datetime &t) {
    const auto &nows = st().loaded.nows;
    if (nows.empty()) {
        t = st().loaded.start;
        return;
    }
    size_t &i = st().next_now;
    t = nows[i < nows.size() ? i : nows.size() - 1].when;
    if (i < nows.size()) ++i;
}

bool replay_lay_out_files(std::string &why) {
    for (const replay_file &f : st().loaded.files) {
        if (!f.carried) continue;
        int fd = open(f.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;  // the user's own, kept
        bool ok = fd >= 0;
        for (size_t done = 0; ok && done < f.bytes.size();) {
            ssize_t n = write(fd, f.bytes.data() + done, f.bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            done += ok ? size_t(n) : 0;
        }
        int error = errno;
        if (fd >= 0 && close(fd) != 0 && ok) ok = false, error = errno;
        if (!ok) {
            why = f.name + ": cannot be laid out for the replay: " + std::strerror(error);
            return false;
        }
    }
    return true;
}

}  // namespace qox1::detail
