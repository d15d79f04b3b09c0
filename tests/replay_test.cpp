// SPDX-License-Identifier: MIT
// Replays of recorded sessions: recordings made here the way the terminal
// host makes them (keys given at the program's waits), then replayed.
#include <qox1/replay.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef QOX1_TESTS_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif

#include <qox1/golden.h>
#include <qox1/qox1.h>
#include <qox1/script.h>
#include "session_recorder.h"

int app_main();

namespace {

// Each test runs in a process of its own, and several at once: the name
// carries the process, so that two tests never share a file.
std::string temp_path(const char *name) {
    return std::string(::testing::TempDir()) + "qox1-" + std::to_string(getpid()) + "-" + name;
}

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

// Clicks, the wheel and a paste, as the terminal host records them: into
// the numeric screen by a click, a name pasted with its line break, the
// question answered, back out through the action bar by a click, the bar
// moved by the wheel, and out.
const std::vector<uint16_t> mouse_session = {
    session_click(10, 12),
    KEY_PASTE_START,
    'v',
    'e',
    'g',
    'a',
    '\r',
    'y',
    KEY_PASTE_END,
    'y',
    KEY_ESC,
    session_click(24, 56),
    session_wheel_down(12, 40),
    session_click(12, 12),
};

TEST(replay, mouse_events_and_pastes_replay_exactly) {
    std::string text = record_session(app_main, mouse_session);
    ASSERT_FALSE(text.empty()) << "the recorded session did not end";
    EXPECT_NE(text.find("\nbuttons 2\n"), std::string::npos);
    EXPECT_NE(text.find(" 9 11 01 0\n"), std::string::npos) << "the click on the numeric item, 0-based";
    EXPECT_NE(text.find(" 11 39 00 1\n"), std::string::npos) << "the wheel's step";
    EXPECT_NE(text.find(" down fc 00\n"), std::string::npos) << "the paste's start, a key";
    std::string path = temp_path("mouse.rec");
    write(path, text);
    replay_result r = script_replay(path.c_str(), app_main);
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.keys, 14) << "keys pressed (the paste's marks among them), the clicks and the wheel's step";

    // The click on Exit moved to the menu's blank row: the replay does not
    // exit where the recording did.
    std::string missed = text;
    size_t at = missed.rfind(" 11 11 01 0\n");
    ASSERT_NE(at, std::string::npos);
    missed.replace(at, 12, " 12 11 01 0\n");
    missed.replace(missed.find(" 11 11 00 0\n", at), 12, " 12 11 00 0\n");
    write(path, missed);
    r = script_replay(path.c_str(), app_main);
    EXPECT_EQ(r.status, 1) << r.message;
}

// A recording from before the mouse (version 3: no buttons line, no mouse
// lines) still replays, on the replaying host's own mouse.
TEST(replay, a_recording_from_before_the_mouse_still_replays) {
    std::string text = record_session(app_main, session);
    std::string old;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("buttons ", 0) != 0) old += l + "\n";
    old.replace(0, old.find('\n'), "qox1-recording 3");
    ASSERT_EQ(old.find("mouse "), std::string::npos);
    std::string path = temp_path("old.rec");
    write(path, old);
    replay_result r = script_replay(path.c_str(), app_main);
    EXPECT_EQ(r.status, 0) << r.message;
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
// an event came at, a clock read the program no longer makes, the point and
// the tick the program ended at, the final screen's cursor shape.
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
             // Ticks never go back, so every event from there on moves.
             for (size_t at = s.rfind("\nseen "); at < s.find("\nscreen\n"); at = s.find('\n', at + 1)) {
                 if (s.compare(at, 7, "\ncells ") == 0 || s.compare(at, 8, "\ncursor ") == 0) continue;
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
        {"the exit line's point",
         [](std::string s) { return s.insert(s.find("\nexit ") + 6, "1"); },  // ten times as far, and more
         "; the replay ended at point "},
        {"the exit line's tick",
         [](std::string s) {
             size_t tick = s.find(' ', s.find("\nexit ") + 6) + 1;
             return s.replace(tick, 1, "9");
         },
         ", tick 9; the replay ended at point "},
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

// A break request (SIGINT, SIGTERM, SIGHUP, q at the too-small notice) at
// any wait, with nothing else to give the program there: the wait returns
// for it, and the program ends as it did.
TEST(replay, a_break_at_any_wait_replays) {
    const std::vector<uint16_t> sessions[] = {
        {session_break},                        // at the main menu
        {'c', 'a', 'b', session_break},         // typing a field
        {'c', 'a', KEY_ENTER, session_break},   // at the question after it
        {'n', KEY_F1, session_break},           // at a help panel
        {'c', KEY_ESC, KEY_ESC, session_break}  // at the action bar
    };
    std::string path = temp_path("break.rec");
    for (const auto &keys : sessions) {
        std::string text = record_session(app_main, keys);
        ASSERT_NE(text, "") << "the break did not end the recorded run after " << keys.size() - 1 << " keys";
        size_t exit = text.find("\nexit ") + 1;
        std::string exit_line = text.substr(exit, text.find('\n', exit) - exit);
        EXPECT_EQ(exit_line.substr(exit_line.rfind(' ')), " 130") << exit_line;
        write(path, text);
        replay_result r = script_replay(path.c_str(), app_main);
        EXPECT_EQ(r.status, 0) << keys.size() - 1 << " keys, then a break: " << r.message;
    }
}

// The first difference at a wait where keys went in shows the screen the
// person saw, which the recording holds as changes from one wait to the
// next, beside the replay's; the replay's screen there is the last one
// handed to on_screen.
TEST(replay, a_difference_at_a_wait_shows_the_recorded_and_the_replayed_screen) {
    const std::string text = record_session(app_main, session);
    std::string path = temp_path("seen.rec");
    write(path, text);
    static screen_image before_third;
    static std::vector<int> screened;
    replay_options o;
    o.on_screen = [](int keys, void *) {
        screened.push_back(keys);
        if (keys == 2) before_third = script_capture();
    };
    ASSERT_EQ(script_replay(path.c_str(), app_main, o).status, 0);
    const screen_image recorded = before_third;  // what the person saw before the third key

    std::string other = text;  // 'b' for the first 'a' of "ada"
    size_t at = other.find("down 1e 61");
    other.replace(at, 10, "down 30 62");
    other.replace(other.find("up 1e 61", at), 8, "up 30 62");
    write(path, other);
    screened.clear();
    replay_result r = script_replay(path.c_str(), app_main, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.has_screens);
    EXPECT_EQ(r.keys, 2);
    EXPECT_TRUE(r.expected == recorded) << screen_diff(recorded, r.expected);
    EXPECT_TRUE(r.replayed == script_capture());
    EXPECT_EQ(screened, (std::vector<int>{0, 1, 2}));
    EXPECT_NE(r.message.find("the screen before key 3 differs from the recorded one (point "), std::string::npos);
    EXPECT_NE(r.message.find("\nrow 5 text:\n  expected |║     First Name:  A  "), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("\n  actual   |║     First Name:  B  "), std::string::npos) << r.message;

    // A recording of the first format has the digests alone.
    std::string digests;
    std::istringstream lines(other);
    for (std::string l; std::getline(lines, l) && l != "screen";)
        if (l.rfind("cells ", 0) != 0 && l.rfind("cursor ", 0) != 0 && l.rfind("buttons ", 0) != 0) digests += l + "\n";
    digests += other.substr(other.find("\nscreen\n") + 1);
    write(path, digests.replace(0, digests.find('\n'), "qox1-recording 1"));
    r = script_replay(path.c_str(), app_main);
    EXPECT_EQ(r.status, 1) << r.message;
    EXPECT_FALSE(r.has_screens);
    EXPECT_NE(r.message.find("the screen before key 3 differs from the recorded one (point "), std::string::npos);
    EXPECT_NE(r.message.find("; the recording holds only its digest"), std::string::npos) << r.message;
}

#ifdef QOX1_TESTS_SANITIZED
// A replay that stops at a difference leaves the program suspended on the
// script host's stack for good; nothing of its own that owns memory may be
// on that stack then, or the next program run over it leaks it.
TEST(replay, a_replay_that_stops_at_a_difference_leaves_no_memory_behind) {
    const std::string text = record_session(app_main, session);
    // Stopped at a wait's screen, at a wait the program does not make, at a
    // clock read it does not make there.
    std::string other_key = text, early_wait = text, early_clock = text;
    size_t at = other_key.find("down 1e 61");
    other_key.replace(at, 10, "down 30 62").replace(other_key.find("up 1e 61", at), 8, "up 30 62");
    early_wait.insert(early_wait.find("\nnow ") + 1, "seen 5 0 00000000\n");
    early_clock.insert(early_clock.find("\nnow ") + 1, "now 2 0 1990-03-07 14:05:09.00 3\n");
    std::string path = temp_path("leak.rec");
    for (const std::string &edited : {other_key, early_wait, early_clock}) {
        write(path, edited);
        replay_result r = script_replay(path.c_str(), app_main);
        EXPECT_EQ(r.status, 1) << r.message;
    }
    script_power_on();
    script_start([] {
        volatile char over[1 << 16];
        for (auto &c : over)
            c = 0;
    });
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif

// A recording that went through Windows, or an editor that marks UTF-8,
// is the same recording.
TEST(replay, crlf_line_ends_and_a_byte_order_mark_are_read_as_the_plain_file) {
    const std::string text = record_session(app_main, session);
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string path = temp_path("windows.rec");
    for (const std::string &variant : {"\xEF\xBB\xBF" + text, crlf, "\xEF\xBB\xBF" + crlf}) {
        write(path, variant);
        replay_result r = script_replay(path.c_str(), app_main);
        EXPECT_EQ(r.status, 0) << r.message;
    }
}

// A recording is read from a file or a pipe, and only as far as a
// recording can go; anything else is refused before a line is read.
TEST(replay, only_a_file_or_a_pipe_of_a_recordings_size_is_read) {
    char name[] = "/tmp/qox1-replay-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string dir = name, fifo = dir + "/fifo.rec";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A writer at the other end of the FIFO: the text, then more of it for
    // ever when `endless` is given, until the reader goes.
    auto feed = [&](const std::string &text, const std::string &endless) {
        pid_t pid = fork();
        if (pid == 0) {
            signal(SIGPIPE, SIG_DFL);
            int fd = open(fifo.c_str(), O_WRONLY);
            bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            while (ok && !endless.empty())
                ok = ::write(fd, endless.data(), endless.size()) == ssize_t(endless.size());
            _exit(ok ? 0 : 1);
        }
        return pid;
    };
    pid_t writer = feed(record_session(app_main, session), "");
    replay_result r = script_replay(fifo.c_str(), app_main);
    EXPECT_EQ(r.status, 0) << "through a FIFO: " << r.message;
    waitpid(writer, nullptr, 0);

    std::string cells = "cells 1 1 " + std::string(320, '7') + "\n";
    writer = feed(head + "seen 5 0 00000000\n", cells);
    r = script_replay(fifo.c_str(), app_main);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.message.find(": the file goes on past 64 MiB: not a recording"), std::string::npos) << r.message;
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);

    struct {
        std::string path;
        const char *says;
    } refused[] = {
        {dir, ": is a directory, not a recording"},
        {"/dev/null", ": is not a file or a pipe (a device or a socket), not a recording"},
        {dir + "/missing.rec", ": cannot be read: No such file or directory"},
    };
    for (const auto &c : refused) {
        r = script_replay(c.path.c_str(), app_main);
        EXPECT_EQ(r.status, 2) << c.path;
        EXPECT_EQ(r.message, c.path + c.says);
    }
    std::remove(fifo.c_str());
    rmdir(name);
}

// Recordings the replay cannot use, each with the line and reason its
// message must give (status 2).
struct bad_recording {
    std::string text;
    const char *line_and_reason;
};

void expect_refused(const std::vector<bad_recording> &cases) {
    std::string path = temp_path("bad.rec");
    for (const bad_recording &c : cases) {
        write(path, c.text);
        replay_options o;
        o.program = "qox1demo";
        replay_result r = script_replay(path.c_str(), app_main, o);
        EXPECT_EQ(r.status, 2) << c.line_and_reason;
        EXPECT_NE(r.message.find(std::string("bad.rec") + c.line_and_reason), std::string::npos)
            << "got: " << r.message;
    }
}

TEST(replay, a_recording_that_cannot_be_used_is_refused_with_its_line) {
    // A line after the final screen: the recording's line count goes on
    // through the screen.
    const std::string blank = screen_format(screen_image{});
    std::string after_blank = ":";
    after_blank.append(std::to_string(7 + std::count(blank.begin(), blank.end(), '\n'))).append(": nothing may follow");
    expect_refused({
        {"", ":1: the recording ends within its head"},
        {"hello\n", ":1: not a QOX1 session recording"},
        {"qox1-recording 6\n", ":1: format version 6 is newer than this replay reads (5)"},
        {recording_head("other", script_setup{}) + "exit 0 0 0\nscreen\n" + screen_format(screen_image{}),
         ":2: a recording of 'other', not of 'qox1demo'"},
        {"qox1-recording 1\nprogram qox1demo\nadapter 5\n", ":3: expected: adapter 3 or adapter 7"},
        {"qox1-recording 1\nprogram qox1demo\nadapter 3\nstart 1990-13-07 14:05:09.00 3\n", ":4: expected: start"},
        {head + "tick 5 0 1\nkey 4 1 down 1e 61\n", ":6: points and ticks must not go back"},
        {head + "key 5 0 sideways 1e 61\n", ":5: expected: key POINT TICK down|up"},
        {head + "jump 5 0\n", ":5: unknown event 'jump'"},
        {head + "tick 5 0 1 2\n", ":5: unexpected text at the end of the line"},
        {head + "tick 5 0 1\ntick 5 0 1\n", ":6: a second tick line at point 5"},
        {head + "seen 5 0 00000000\ncursor 1 1 6 7\nseen 5 0 00000000\n", ":7: a second seen line at point 5"},
        {head + "tick 5 0 1\n", ":5: the recording is cut off after this line (point 5, tick 0)"},
        {head + "exit 9 0 0\n", ":6: the recording ends before its final screen"},
        {head + "exit 9 0 0\nfinal 00000000\n", ":6: expected: screen"},
        {head + "exit 9 0 0\nscreen\nnonsense\n", ":7: not a screen file"},
        {head + "exit 9 0 0\nscreen\n" + blank + "more\n", after_blank.c_str()},
        // Cut off, or not text at all.
        {head + std::string("tick 5 0 1\0 2\n", 15), ":5: a NUL byte: not a line of a recording"},
        {head + "tick 5 0 1\nkey 6 0 do", ":6: the recording is cut off in the middle of this line"},
        {head + "tick 5 0 1\nkey 6 0 down 1e 61\n", ":6: the recording is cut off after this line (point 6, tick 0)"},
        {head + std::string(5000, 'x') + "\n", ":5: a line of over 4096 bytes: not a recording"},
        {head + "exit 9 0 0\ntick 10 0 1\n", ":6: expected: screen"},
    });
    replay_result r = script_replay(temp_path("missing.rec").c_str(), app_main);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.message.find("cannot be read"), std::string::npos) << r.message;
}

// Each field as the terminal host writes it, and nothing else: no number
// past its range, no sign, no other width, no second space, no date that
// is not one; the screen a wait showed only after its seen line, inside
// the page, and only in a recording of the format that has it.
TEST(replay, each_field_is_read_as_the_terminal_host_writes_it) {
    expect_refused({
        {head + "tick 5 0 4294967297\n", ":5: expected: tick POINT TICK COUNT"},
        {head + "tick 5 4294967296 1\n", ":5: expected: EVENT POINT TICK"},
        {head + "tick 5  0 1\n", ":5: expected: EVENT POINT TICK"},
        {head + "tick +5 0 1\n", ":5: expected: EVENT POINT TICK"},
        {head + "key 5 0 down 1e 6\n", ":5: expected: key POINT TICK down|up SCAN CHAR"},
        {head + "break 5 0 256\n", ":5: expected: break POINT TICK STATUS"},
        {head + "seen 5 0 1234567\n", ":5: expected: seen POINT TICK DIGEST"},
        {head + "now 5 0 1990-02-29 14:05:09.00 3\n", ":5: expected: now POINT TICK"},
        {head + "now 5 0 1990-03-07 14:05:09.00 3 \n", ":5: unexpected text at the end of the line"},
        {std::string(head).replace(head.find("start ") + 6, 10, "1990-3-07 "), ":4: expected: start"},
        {head + "cells 1 1 2007\n", ":5: a cells line belongs after a seen line"},
        {head + "tick 5 0 1\ncursor 1 1 6 7\n", ":6: a cursor line belongs after a seen line"},
        {head + "seen 5 0 00000000\ncells 1 80 20072007\n", ":6: expected: cells ROW COLUMN HEX"},
        {head + "seen 5 0 00000000\ncells 26 1 2007\n", ":6: expected: cells ROW COLUMN HEX"},
        {head + "seen 5 0 00000000\ncells 1 1 200\n", ":6: expected: cells ROW COLUMN HEX"},
        {head + "seen 5 0 00000000\ncursor 0 1 6 7\n", ":6: expected: cursor ROW COLUMN START END"},
        {"qox1-recording 1" + head.substr(head.find('\n')) + "seen 5 0 00000000\ncells 1 1 2007\n",
         ":6: unknown event 'cells'"},
        // The mouse: a cell of the page, three buttons at most, a wheel of
        // 127 steps either way; the machine's mouse once, before the events.
        {head + "mouse 5 0 25 0 01 0\n", ":5: expected: mouse POINT TICK ROW COLUMN BUTTONS WHEEL"},
        {head + "mouse 5 0 0 80 01 0\n", ":5: expected: mouse POINT TICK ROW COLUMN BUTTONS WHEEL"},
        {head + "mouse 5 0 0 0 08 0\n", ":5: expected: mouse POINT TICK ROW COLUMN BUTTONS WHEEL"},
        {head + "mouse 5 0 0 0 1 0\n", ":5: expected: mouse POINT TICK ROW COLUMN BUTTONS WHEEL"},
        {head + "mouse 5 0 0 0 00 -128\n", ":5: expected: mouse POINT TICK ROW COLUMN BUTTONS WHEEL"},
        {head + "mouse 5 0 0 0 00 +1\n", ":5: expected: mouse POINT TICK ROW COLUMN BUTTONS WHEEL"},
        {head + "mouse 5 0 0 0 00 1 2\n", ":5: unexpected text at the end of the line"},
        {head + "buttons 4\n", ":5: expected: buttons COUNT (0 to 3)"},
        {head + "buttons 2\nbuttons 2\n", ":6: one buttons line belongs before the first event"},
        {head + "tick 5 0 1\nbuttons 2\n", ":6: one buttons line belongs before the first event"},
        {"qox1-recording 3" + head.substr(head.find('\n')) + "mouse 5 0 0 0 01 0\n", ":5: unknown event 'mouse'"},
        {"qox1-recording 3" + head.substr(head.find('\n')) + "buttons 2\n", ":5: unknown event 'buttons'"},
    });
}

}  // namespace

// The working directory's files come after the head, before the first
// event: each file line's data lines hold its size exactly, and a name is
// one of the directory's own.
TEST(replay, the_files_of_a_recording_are_read_whole_before_its_events) {
    const std::string v2 = "qox1-recording 2" + head.substr(head.find('\n'));
    expect_refused({
        {head + "data 00\n", ":5: a data line belongs after a file line"},
        {head + "file 2 a\ndata 00\ntick 5 0 1\n", ":7: the file before has less data than its size"},
        {head + "file 2 a\ndata 00\nfile 1 b\n", ":7: the file before has less data than its size"},
        {head + "file 1 a\ndata 0000\n", ":6: more data than the file line's size"},
        {head + "file 1 a\ndata 0\n", ":6: expected: data HEX"},
        {head + "file 1 ../a\n", ":5: not a file name of the working directory"},
        {head + "absent 1 ..\n", ":5: not a file name of the working directory"},
        {head + "file 1\n", ":5: expected: file SIZE NAME"},
        {head + "absent x a\n", ":5: expected: absent SIZE NAME"},
        {head + "tick 5 0 1\nfile 0 a\n", ":6: a file line belongs before the first event"},
        {v2 + "file 0 a\n", ":5: unknown event 'file'"},
        {head + "crash 9 0 SIGSEGV\nscreen\n", ":6: nothing follows a crash line"},
        {head + "crash 9 0 SIGKILL\n", ":5: unknown crash 'SIGKILL'"},
    });
}

// A crash line names its code point (version 5) as OBJECT+0xOFFSET in
// lower-case hex, or none (a crash its program could not place, or one
// whose unwinding faulted after the line up to its signal was written); a
// recording of an earlier version names none.
TEST(replay, a_crash_line_names_its_code_point_as_the_crashing_program_writes_it) {
    const std::string v4 = "qox1-recording 4" + head.substr(head.find('\n'));
    const char *form = ":5: expected: crash POINT TICK SIGNAL [OBJECT+0xOFFSET]";
    expect_refused({
        {head + "crash 9 0 SIGSEGV tally\n", form},
        {head + "crash 9 0 SIGSEGV tally+0x\n", form},
        {head + "crash 9 0 SIGSEGV +0x1f\n", form},
        {head + "crash 9 0 SIGSEGV tally+0x1F\n", form},
        {head + "crash 9 0 SIGSEGV tally+0x1g\n", form},
        {head + "crash 9 0 SIGSEGV tally+0x10000000000000000\n", form},
        {head + "crash 9 0 SIGSEGV tally+0x1f more\n", ":5: unexpected text at the end of the line"},
        {v4 + "crash 9 0 SIGSEGV tally+0x1f\n", ":5: unexpected text at the end of the line"},
    });
    // Read whole: the script host leaves a crash to the program's own replay.
    for (const std::string &text : {head + "crash 1 0 SIGABRT libqox1-x.so.1+0x9e0f\n", head + "crash 1 0 SIGABRT\n",
                                    v4 + "crash 1 0 SIGABRT\n"}) {
        std::string path = temp_path("crash.rec");
        write(path, text);
        replay_result r = script_replay(path.c_str(), app_main);
        EXPECT_EQ(r.status, 2) << r.message;
        EXPECT_NE(
            r.message.find("crash.rec: a recording of a program that crashed (SIGABRT): replay it through the program"),
            std::string::npos)
            << r.message;
        std::remove(path.c_str());
    }
}

// Asked to, the replay lays the recording's files out in the current
// directory before the program starts, leaving one already there as it is;
// a name the recording holds only the size of is named at a difference.
TEST(replay, the_recorded_files_are_laid_out_where_none_is_there_already) {
    std::string text = record_session(app_main, session);
    const std::string files = "file 3 carried.txt\ndata 616263\nfile 4 kept.txt\ndata 6e657721\nfile 0 empty\n";
    text.insert(head.size(), files);
    std::string dir = temp_path("laid-out-XXXXXX");
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    write(dir + "/kept.txt", "mine");
    write(dir + "/session.rec", text);
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    replay_options o;
    o.files = true;
    replay_result r = script_replay("session.rec", app_main, o);
    auto read = [](const char *name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(read("carried.txt"), "abc");
    EXPECT_EQ(read("kept.txt"), "mine");
    struct stat st;
    EXPECT_TRUE(stat("empty", &st) == 0 && st.st_size == 0);

    // Not asked to: nothing is laid out.
    ASSERT_EQ(std::remove("carried.txt"), 0);
    EXPECT_EQ(script_replay("session.rec", app_main).status, 0);
    EXPECT_NE(stat("carried.txt", &st), 0);

    // Only the name and size, and a difference: the message names the file.
    std::string absent = text;
    absent.replace(absent.find("file 3 carried.txt\ndata 616263\n"), 31, "absent 3000000 big.dat\n");
    absent.replace(absent.find("exit "), 5, "exit 1");
    write("absent.rec", absent);
    r = script_replay("absent.rec", app_main, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.message.find("past its bound for files (QOX1_RECORD_FILES)"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("\n  big.dat (3000000 bytes)"), std::string::npos) << r.message;
    ASSERT_EQ(chdir(before), 0);
}
