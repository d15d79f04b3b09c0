// SPDX-License-Identifier: MIT
// Replaying a recorded session on the script host: the program runs on the
// script host's fiber, and the replay engine follows every call of the
// machine to its host.
#include <qox1/golden.h>
#include <qox1/replay.h>
#include <qox1/script.h>

#include <string>

#include "host/replay_engine.h"
#include "host/script/observer.h"

using namespace qox1::detail;

namespace {

int (*entry)() = nullptr;
int returned = 0;

void run_entry() { returned = entry(); }

}  // namespace

replay_result script_replay(const char *path, int (*program)(), const replay_options &options) {
    replay_result result;
    if (!replay_load(path, result.message)) return result;
    const replay_head &head = replay_loaded();
    if (options.program && head.program != options.program) {
        result.message =
            std::string(path) + ":2: a recording of '" + head.program + "', not of '" + options.program + "'";
        return result;
    }
    if (head.crash_signal) {
        // The crash would end the replaying process with it.
        result.message = std::string(path) + ": a recording of a program that crashed (" + head.crash_name +
                         "): replay it through the program, with QOX1_REPLAY";
        return result;
    }
    if (options.files && !replay_lay_out_files(result.message)) return result;
    if (options.on_start) options.on_start(head.keys, options.ctx);
    entry = program;
    returned = 0;
    script_setup setup;
    setup.mode = head.mode;
    setup.now = head.start;
    if (head.mouse_buttons >= 0) setup.mouse_buttons = head.mouse_buttons;
    script_power_on(setup);
    replay_begin({script_yield, script_break, options.on_screen, options.ctx});
    script_observe({replay_point, replay_now});
    script_start(run_entry);
    int status = script_terminated() >= 0 ? script_terminated() : returned;
    replay_verdict v = replay_finish(path, script_done(), status);
    // Abandon whatever is still suspended; the machine is fresh for the caller.
    script_observe({});
    result.status = v.status;
    result.message = v.message;
    result.keys = v.keys;
    result.has_screens = v.has_screens;
    if (v.has_screens) result.expected = v.expected, result.replayed = v.replayed;
    return result;
}
