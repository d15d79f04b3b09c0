// SPDX-License-Identifier: MIT
// Standard output held while the terminal host's screen is up: each way of
// holding it keeps what is written until the release, then writes it out
// whole; failed writes are noted with their cause.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/terminal/output.h"

using namespace qox1::detail;

namespace {

// fd 1 of the test process pointed at `fd` for the test's length.
struct stdout_to {
    int saved;
    explicit stdout_to(int fd) {
        std::fflush(stdout);
        saved = dup(1);
        dup2(fd, 1);
    }
    ~stdout_to() {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

std::string drain(int fd) {
    std::string got;
    char buf[256];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        got.append(buf, size_t(n));
    return got;
}

// A terminal's output arrives at its master side a moment later.
std::string drain_terminal(int master) {
    std::string got;
    char buf[256];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    return got;
}

TEST(terminal_output_test, each_way_holds_until_released) {
    char dir[] = "/tmp/qox1-output-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const struct {
        output_hold way;
        bool raw_writes;  // writes to fd 1 itself are held too
    } cases[] = {
        {output_hold::memory_file, true},
        {output_hold::unnamed_file, true},
        {output_hold::named_file, true},
        {output_hold::buffer, false},
    };
    for (const auto &c : cases) {
        int p[2];
        ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
        output_hold got;
        std::string before, after;
        int error;
        ssize_t raw = 4;
        {
            stdout_to redirect(p[1]);
            got = output_start(true, dir, -1, c.way);
            std::fputs("first line\n", stdout);
            std::fflush(stdout);
            if (c.raw_writes) raw = write(1, "raw\n", 4);
            std::fputs("last", stdout);
            output_flush();
            before = drain(p[0]);
            output_release();
            after = drain(p[0]);
            error = output_error();
        }
        close(p[0]);
        close(p[1]);
        EXPECT_EQ(got, c.way) << int(c.way);
        EXPECT_EQ(raw, 4) << int(c.way);
        EXPECT_EQ(before, "") << int(c.way);
        EXPECT_EQ(after, c.raw_writes ? "first line\nraw\nlast" : "first line\nlast") << int(c.way);
        EXPECT_EQ(error, 0) << int(c.way);
    }
    // The named file went at once: nothing is left in the folder.
    EXPECT_EQ(rmdir(dir), 0) << std::strerror(errno);
}

TEST(terminal_output_test, a_missing_folder_still_holds) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
    output_hold got;
    std::string after;
    {
        stdout_to redirect(p[1]);
        got = output_start(true, "/nonexistent/qox1", -1, output_hold::unnamed_file);
        std::fputs("text\n", stdout);
        output_flush();
        output_release();
        after = drain(p[0]);
    }
    close(p[0]);
    close(p[1]);
    EXPECT_NE(got, output_hold::none);
    EXPECT_EQ(after, "text\n");
}

// The stream's bytes wait in memory; writes to descriptor 1 made in between
// still come out in the order they were made, small or past the memory's
// size.
TEST(terminal_output_test, direct_writes_keep_their_place) {
    const std::string big(3 << 20, 'x');
    for (output_hold way : {output_hold::memory_file, output_hold::unnamed_file}) {
        FILE *out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        std::string want;
        {
            stdout_to redirect(fileno(out));
            output_start(true, nullptr, -1, way);
            auto through_stream = [&](const std::string &t) {
                std::fwrite(t.data(), 1, t.size(), stdout);
                want += t;
            };
            auto direct = [&](const std::string &t) {
                EXPECT_EQ(write(1, t.data(), t.size()), ssize_t(t.size()));
                want += t;
            };
            direct("zero\n");
            through_stream("one\n");
            direct("two\n");
            through_stream("three\n");
            direct("four\n");
            direct("five\n");
            through_stream(big);
            direct("six\n");
            through_stream(std::string(600 << 10, 'y'));
            through_stream(std::string(600 << 10, 'z'));
            through_stream("seven");
            output_flush();
            output_release();
        }
        std::string got;
        std::rewind(out);
        got = drain(fileno(out));
        std::fclose(out);
        EXPECT_EQ(got.size(), want.size()) << int(way);
        EXPECT_TRUE(got == want) << int(way) << ": " << got.substr(0, 40);
        EXPECT_EQ(output_error(), 0);
    }
}

// At the end the start of what was held goes out with the screen's last
// bytes, in the same write, when standard output is that very terminal;
// the release then writes only the rest.
TEST(terminal_output_test, a_peek_shares_the_last_write) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int tty = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    int p[2];
    ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
    const std::string text = "held, then written out";
    const struct {
        output_hold way;
        size_t room;     // what the peek may take
        size_t written;  // what of that went out with the screen
    } cases[] = {
        {output_hold::memory_file, 64, text.size()},
        {output_hold::memory_file, 8, 8},
        {output_hold::memory_file, 8, 3},
        {output_hold::memory_file, 64, 0},
        {output_hold::buffer, 64, text.size()},
        {output_hold::buffer, 8, 3},
    };
    for (const auto &c : cases) {
        size_t peeked, on_a_pipe;
        std::string took, after;
        {
            // Held for a screen on another terminal (a pipe here), nothing
            // is peeked.
            stdout_to redirect(tty);
            output_start(true, nullptr, p[1], c.way);
            std::fputs(text.c_str(), stdout);
            output_flush();
            char buf[64];
            on_a_pipe = output_peek(buf, sizeof buf);
            output_release();
            after = drain_terminal(master);
        }
        EXPECT_EQ(after, text) << int(c.way);
        {
            stdout_to redirect(tty);
            output_start(true, nullptr, tty, c.way);
            std::fputs(text.c_str(), stdout);
            output_flush();
            char buf[64];
            peeked = output_peek(buf, c.room);
            took.assign(buf, peeked);
            output_release(c.written);
            after = drain_terminal(master);
        }
        EXPECT_EQ(on_a_pipe, 0u) << int(c.way);
        EXPECT_EQ(took, text.substr(0, std::min(c.room, text.size()))) << int(c.way) << " " << c.room;
        EXPECT_EQ(after, text.substr(c.written)) << int(c.way) << " " << c.room << " " << c.written;
        EXPECT_EQ(output_error(), 0);
    }
    close(p[0]), close(p[1]), close(tty), close(master);
}

// A full device: the cause is kept, and whether the program saw it (its own
// flush failed) or only the host did (writing out what was held).
TEST(terminal_output_test, failed_writes_keep_their_cause) {
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    int error;
    bool seen;
    {
        stdout_to redirect(full);
        output_start(false, nullptr);
        std::fputs("text\n", stdout);
        int flushed = std::fflush(stdout);
        error = output_error();
        seen = output_error_seen_by_program();
        EXPECT_NE(flushed, 0);
    }
    EXPECT_EQ(error, ENOSPC);
    EXPECT_TRUE(seen);

    for (output_hold way : {output_hold::memory_file, output_hold::buffer}) {
        {
            stdout_to redirect(full);
            output_start(true, nullptr, -1, way);
            std::fputs("text\n", stdout);
            output_flush();
            output_release();
            error = output_error();
            seen = output_error_seen_by_program();
        }
        EXPECT_EQ(error, ENOSPC) << int(way);
        EXPECT_FALSE(seen) << int(way);
    }
    close(full);
}

}  // namespace
