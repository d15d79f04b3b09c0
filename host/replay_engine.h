// SPDX-License-Identifier: MIT
// The replay of a recorded session (docs/recordings.md), apart from how the
// program is run: the recording is read and checked whole, then each call
// of the machine to its host (replay_point, replay_now) raises the recorded
// events there and checks what the program did against the recording. The
// script host runs the program on a fiber of its own (script_replay); the
// terminal host runs main itself on the replay's machine (QOX1_REPLAY).
// One replay at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <qox1/golden.h>
#include <qox1/pc.h>

namespace qox1::detail {

// A file of the working directory as recording began: its bytes, or, past
// the recording's bound for files, its name and size alone.
struct replay_file {
    std::string name;
    uint64_t size = 0;
    bool carried = false;
    std::string bytes;
};

// What the recording says before its events, and how it ended.
struct replay_head {
    std::string program;
    int version = 0;
    int mode = 3;
    pc::pc_datetime start{};
    int keys = 0;  // key presses, with the mouse's presses and wheel turns
    // The machine's mouse: its buttons, 0 for none; -1 where the recording
    // does not say (before version 4): the replaying host's own mouse.
    int mouse_buttons = -1;
    std::vector<replay_file> files;
    // A flight recording of a program that crashed: the signal (its number;
    // 0 for none) and the point where it came, its name as written, and
    // where in the program it came from ("OBJECT+0xOFFSET"; "" in a
    // recording before version 5, or when the crashing program could not
    // find it).
    int crash_signal = 0;
    uint64_t crash_point = 0;
    std::string crash_name, crash_at;
    int events = 0;  // event lines, screens aside
};

// How the run is driven.
struct replay_engine_hooks {
    // A difference was found (replay_stopped() now says so): stop the
    // program where it is. The script host leaves it suspended; a process
    // of its own ends.
    void (*halt)() = nullptr;
    // A recorded break request.
    void (*brk)(int status) = nullptr;
    // The screen at each wait where keys went in, and at the end.
    void (*on_screen)(int keys, void *ctx) = nullptr;
    void *ctx = nullptr;
};

// Reads and checks the recording at `path`; false with `why`, naming the
// file and the line at fault.
bool replay_load(const char *path, std::string &why);
const replay_head &replay_loaded();

// The machine is powered on with the recording's adapter: the run begins.
void replay_begin(const replay_engine_hooks &hooks);
// Each call of the machine to its host (idle: a wait for a key), first.
void replay_point(bool idle);
// Each reading of the wall clock.
void replay_now(pc::pc_datetime &t);
// A difference was found.
bool replay_stopped();
// Points counted so far.
uint64_t replay_points();

// The end of the run: the program ended with `status` (ended), or waits
// for a key with nothing more to come (not ended).
struct replay_verdict {
    int status = 2;
    std::string message;
    // A difference's kind, with the recording's line and what tells it
    // from another of its kind: "screen" (at a wait; the cells that
    // differ, or "digest" where the recording holds no picture),
    // "final-screen" (the cells), "exit-status" (recorded and replayed),
    // "not-waiting", "waits", "ended", "ended-before", "not-crashed",
    // "end-point", "tick" or "clock".
    std::string kind;
    int line = 0;
    std::string detail;
    int keys = 0;
    bool has_screens = false;
    screen_image expected, replayed;
};
replay_verdict replay_finish(const char *path, bool ended, int status);

// The screen the recording shows at its seen line `line`; false when that
// is no seen line, or the recording holds its digest alone there.
bool replay_expected_at(int line, screen_image &out);

// The recording's inputs without their points, for a run that gives them
// at the program's waits in their order and records it anew (a recording
// brought up to date with the program, or one with inputs left out): the
// ticks, key events and break requests the recording raised at one point.
struct replay_input {
    enum kind_t : uint8_t { tick, key, mouse, brk } kind;
    unsigned value = 0;  // ticks, or a break's status
    uint8_t scan = 0, ch = 0;
    bool release = false;
    int16_t row = 0, col = 0;  // a mouse event, as pc_mouse_event takes it
    uint8_t buttons = 0;
    int8_t wheel = 0;
};
// The next point's inputs; false when none is left.
bool replay_next_inputs(std::vector<replay_input> &out);
// The recorded clock readings in their order, the last again past them
// (the start before any).
void replay_next_now(pc::pc_datetime &t);

// Lays the recording's files out in the current directory, leaving a file
// already there as it is; false with `why`.
bool replay_lay_out_files(std::string &why);

}  // namespace qox1::detail
