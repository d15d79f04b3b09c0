// SPDX-License-Identifier: MIT
// Replays of recorded sessions: recordings made here the way the terminal
// host makes them (keys given at the program's waits), then replayed.
#include <qox1/replay.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <qox1/golden.h>
#include <qox1/qox1.h>
#include <qox1/script.h>
#include "session_recorder.h"

int app_main();

namespace {

std::string temp_path(const char *name) { return std::string(::testing::TempDir()) + name; }

void write(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

const std::string head = recording_head("qox1demo", script_setup{});

// Into the character screen, a name typed and confirmed, back out, and exit.
const std::vector<uint16_t> session = {'c', 'a', 'd', 'a', KEY_ESC, 'y', 'Q', 'e'};

TEST(replay, a_recorded_session_replays_identically_and_calls_back_at_each_wait) {
    std::string path = temp_path("session.rec");
    write(path, record_session(app_main, session));
    static int calls, last_keys;
    calls = 0, last_keys = -1;
    replay_options o;
    o.program = "qox1demo";
    o.on_screen = [](int keys, void *) { ++calls, last_keys = keys; };
    replay_result r = script_replay(path.c_str(), app_main, o);
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.message, "identical");
    EXPECT_EQ(calls, int(session.size()) + 1);  // before each key, and at the end
    EXPECT_EQ(last_keys, int(session.size()));
}

TEST(replay, the_first_difference_names_its_line) {
    std::string text = record_session(app_main, session);
    // A different letter typed: the screen before the next key differs.
    std::string other = text;
    size_t at = other.find("down 1e 61");  // the first 'a'
    ASSERT_NE(at, std::string::npos);
    other.replace(at, 10, "down 30 62");
    size_t up = other.find("up 1e 61", at);
    other.replace(up, 8, "up 30 62");
    std::string path = temp_path("edited.rec");
    write(path, other);
    replay_result r = script_replay(path.c_str(), app_main);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.message.find("edited.rec:"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("the screen before key 3 differs"), std::string::npos) << r.message;

    // Another exit status recorded.
    std::string status = text;
    at = status.find("\nexit ");
    size_t eol = status.find('\n', at + 1);
    status[eol - 1] = '7';
    write(path, status);
    r = script_replay(path.c_str(), app_main);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.message.find("exit status 7 recorded, 0 replayed"), std::string::npos) << r.message;

    // Another final screen recorded: the difference shows the row.
    std::string screen = text;
    at = screen.find("|                                                                                |",
                     screen.find("\nscreen\n"));
    ASSERT_NE(at, std::string::npos);
    screen[at + 1] = 'X';
    write(path, screen);
    r = script_replay(path.c_str(), app_main);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.message.find("the final screen differs from the recorded one"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("X"), std::string::npos) << r.message;
}

// Each thing the replay compares, changed in the recording alone: the tick
// an event came at, a clock read the program no longer makes, the final
// screen's cursor shape.
TEST(replay, every_compared_part_of_the_recording_is_checked) {
    const std::string text = record_session(app_main, session);
    struct edit {
        const char *what;
        std::string (*change)(std::string);
        const char *message;
    };
    const edit edits[] = {
        {"the ticks of the last key on",
         [](std::string s) {
             // Ticks never go back, so every line from there on moves.
             for (size_t at = s.rfind("\nseen "); at < s.find("\nscreen\n"); at = s.find('\n', at + 1)) {
                 size_t tick = s.find(' ', s.find(' ', at) + 1) + 1;  // after "KIND POINT "
                 s.replace(tick, 1, "5");
             }
             return s;
         },
         "recorded at tick 5, replayed at point "},
        {"a clock read at the end",
         [](std::string s) {
             size_t exit = s.find("\nexit ") + 1;
             std::string point = s.substr(exit + 5, s.find(' ', exit + 5) - exit - 5);
             return s.insert(exit, "now " + point + " 0 1990-03-07 14:05:09.00 3\n");
         },
         "the recorded program read the clock here; the replay did not"},
        {"the final cursor shape",
         [](std::string s) {
             size_t shape = s.find("\nshape ", s.find("\nscreen\n")) + 1;
             return s.replace(shape, s.find('\n', shape) - shape, "shape 0 7");
         },
         "cursor shape: expected 0 7, actual "},
    };
    std::string path = temp_path("changed.rec");
    for (const edit &e : edits) {
        std::string changed = e.change(text);
        ASSERT_NE(changed, text) << e.what;
        write(path, changed);
        replay_result r = script_replay(path.c_str(), app_main);
        EXPECT_EQ(r.status, 1) << e.what << ": " << r.message;
        EXPECT_NE(r.message.find(e.message), std::string::npos) << e.what << ": " << r.message;
    }
    write(path, text);
    EXPECT_EQ(script_replay(path.c_str(), app_main).status, 0);  // unchanged, it replays
}

TEST(replay, a_recording_that_cannot_be_used_is_refused_with_its_line) {
    // A line after the final screen: the recording's line count goes on
    // through the screen.
    const std::string blank = screen_format(screen_image{});
    std::string after_blank = ":";
    after_blank.append(std::to_string(7 + std::count(blank.begin(), blank.end(), '\n'))).append(": nothing may follow");
    struct bad {
        std::string text;
        const char *line_and_reason;
    } cases[] = {
        {"", ":1: the recording ends within its head"},
        {"hello\n", ":1: not a QOX1 session recording"},
        {"qox1-recording 2\n", ":1: format version 2 is newer"},
        {recording_head("other", script_setup{}) + "exit 0 0 0\nscreen\n" + screen_format(screen_image{}),
         ":2: a recording of 'other', not of 'qox1demo'"},
        {"qox1-recording 1\nprogram qox1demo\nadapter 5\n", ":3: expected: adapter 3 or adapter 7"},
        {"qox1-recording 1\nprogram qox1demo\nadapter 3\nstart 1990-13-07 14:05:09.00 3\n", ":4: expected: start"},
        {head + "tick 5 0 1\nkey 4 1 down 1e 61\n", ":6: points and ticks must not go back"},
        {head + "key 5 0 sideways 1e 61\n", ":5: expected: key POINT TICK down|up"},
        {head + "jump 5 0\n", ":5: unknown event 'jump'"},
        {head + "tick 5 0 1 2\n", ":5: unexpected text at the end of the line"},
        {head + "tick 5 0 1\n", ":6: the recording ends before the program did"},
        {head + "exit 9 0 0\n", ":6: the recording ends before its final screen"},
        {head + "exit 9 0 0\nfinal 00000000\n", ":6: expected: screen"},
        {head + "exit 9 0 0\nscreen\nnonsense\n", ":7: not a screen file"},
        {head + "exit 9 0 0\nscreen\n" + blank + "more\n", after_blank.c_str()},
    };
    std::string path = temp_path("bad.rec");
    for (const bad &c : cases) {
        write(path, c.text);
        replay_options o;
        o.program = "qox1demo";
        replay_result r = script_replay(path.c_str(), app_main, o);
        EXPECT_EQ(r.status, 2) << c.line_and_reason;
        EXPECT_NE(r.message.find(std::string("bad.rec") + c.line_and_reason), std::string::npos)
            << "got: " << r.message;
    }
    replay_result r = script_replay(temp_path("missing.rec").c_str(), app_main);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.message.find("cannot be read"), std::string::npos) << r.message;
}

}  // namespace
