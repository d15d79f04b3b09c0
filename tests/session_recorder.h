// SPDX-License-Identifier: MIT
// Recordings made on the script host the way the terminal host makes them:
// the program runs, and each key goes in at a wait, one at a time, as a
// person types after seeing the screen (the seen line, with what changed on
// the screen since the last one). For tests and benchmarks of the replay.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <qox1/golden.h>
#include <qox1/script.h>
#include "host/key_events.h"
#include "host/script/observer.h"
#include "host/session_format.h"

using namespace qox1::detail;

using namespace qox1::pc;

inline std::string recording_datetime(const pc_datetime &t) {
    char when[64];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d.%02d %d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.hundredths, t.weekday);
    return when;
}

inline std::string recording_head(const char *program, const script_setup &setup) {
    return std::string(recording_magic) + " " + std::to_string(recording_version) + "\nprogram " + program +
           "\nadapter " + std::to_string(setup.mode) + "\nstart " + recording_datetime(setup.now) + "\n";
}

// In place of a key: a break request at that wait, as the terminal host
// raises one for SIGINT (status 130).
constexpr uint16_t session_break = 0;
// In place of a key: the left button pressed and released on (row, col), or
// the wheel turned a step down there (1-based), as the terminal host gives
// a click or a wheel turn.
constexpr uint16_t session_click(int row, int col) { return uint16_t(0x8000 | ((row - 1) * 80 + col - 1)); }
constexpr uint16_t session_wheel_down(int row, int col) { return uint16_t(0xC000 | ((row - 1) * 80 + col - 1)); }
// KEY_PASTE_START, the keys after it and KEY_PASTE_END go in at one wait,
// as the terminal host gives a paste.

struct session_recorder {
    static inline std::ostringstream out;
    static inline recorded_screen shown;
    static inline uint64_t point = 0;
    static inline std::vector<uint16_t> keys;
    static inline size_t next = 0;
    static inline int (*program)() = nullptr;
    static inline int status = 0;

    static void line(const char *kind, const std::string &rest) {
        out << kind << ' ' << point << ' ' << pc_tick_count() << ' ' << rest << '\n';
    }
    static std::string hex(uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", unsigned(v));
        return text;
    }
    static void on_point(bool idle) {
        ++point;
        if (!idle || next == keys.size()) return;
        if (keys[next] == session_break) {
            ++next;
            line("break", "130");
            script_break(130);
            return;
        }
        line("seen", hex(machine_screen_digest()));
        out << screen_changes(shown);
        if (keys[next] & 0x8000) {
            int cell = keys[next] & 0x7FF, row = cell / 80, col = cell % 80;
            bool wheel = keys[next++] & 0x4000;
            for (int buttons : wheel ? std::vector<int>{0} : std::vector<int>{1, 0}) {
                pc_mouse_event(row, col, uint8_t(buttons), wheel);
                line("mouse", std::to_string(row) + " " + std::to_string(col) + " 0" + std::to_string(buttons) + " " +
                                  (wheel ? "1" : "0"));
            }
            return;
        }
        bool paste = keys[next] == KEY_PASTE_START;
        do {
            uint8_t scan, ch;
            key_code_event(keys[next], scan, ch);
            for (bool up : {false, true}) {
                pc_key_event(scan, ch, up);
                char ev[32];
                std::snprintf(ev, sizeof ev, "%s %02x %02x", up ? "up" : "down", scan, ch);
                line("key", ev);
            }
        } while (paste && keys[next++] != KEY_PASTE_END && next < keys.size());
        if (!paste) ++next;
    }
    static void on_now(pc_datetime &t) { line("now", recording_datetime(t)); }
};

// Runs `program` from power-on with the keys typed at its waits; the
// recording of the run, or "" when the program did not end.
inline std::string record_session(int (*program)(), std::vector<uint16_t> typed, const char *name = "qox1demo") {
    using r = session_recorder;
    r::out.str("");
    r::out << recording_head(name, script_setup{}) << "buttons " << script_setup{}.mouse_buttons << '\n';
    r::point = 0, r::keys = std::move(typed), r::next = 0, r::program = program;
    r::shown = recorded_screen{};
    script_power_on();
    script_observe({r::on_point, r::on_now});
    script_start([] { r::status = r::program(); });
    if (!script_done()) return "";
    r::line("exit", std::to_string(script_terminated() >= 0 ? script_terminated() : r::status));
    r::out << "screen\n" << screen_format(script_capture());
    return r::out.str();
}
