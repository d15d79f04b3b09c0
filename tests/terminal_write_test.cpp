// SPDX-License-Identifier: MIT
// Writes to the terminal that the terminal does not take at once: each is
// made again or waited for, and a frame that did not go out whole is not
// taken for drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/terminal/output.h"
#include "host/terminal/render.h"

using namespace qox1::detail;

namespace {

// A terminal whose writes go as a script says: each step takes up to so
// many bytes (-1: all there are), or fails with an error.
struct step {
    int take;
    int error = 0;
};
constexpr step all{-1};
step fails(int e) { return {0, e}; }

struct fake_terminal {
    std::vector<step> script;
    size_t next = 0;
    std::string got;  // what it took, in order
    int polls = 0;
    short polled_for = 0;
} term;

void script(const std::vector<step> &steps) {
    term = fake_terminal{};
    term.script = steps;
}

ssize_t fake_writev(int, const iovec *parts, int count) {
    step s = term.next < term.script.size() ? term.script[term.next++] : all;
    if (s.error) {
        errno = s.error;
        return -1;
    }
    size_t room = s.take < 0 ? size_t(-1) : size_t(s.take), took = 0;
    for (int i = 0; i < count && took < room; ++i) {
        size_t n = std::min(parts[i].iov_len, room - took);
        term.got.append(static_cast<const char *>(parts[i].iov_base), n);
        took += n;
    }
    return ssize_t(took);
}

int fake_poll(pollfd *fds, nfds_t, int timeout) {
    ++term.polls;
    term.polled_for = fds[0].events;
    EXPECT_EQ(timeout, -1) << "a terminal held up is waited for, however long";
    fds[0].revents = POLLOUT;
    return 1;
}

const output_calls fake{fake_writev, fake_poll};

TEST(terminal_write_test, each_write_is_made_again_or_waited_for_until_it_fails) {
    struct {
        const char *what;
        std::vector<step> script;
        size_t sent;  // of "ahead" + "the frame"
        int polls;
        int error;
    } cases[] = {
        {"taken at once", {all}, 14, 0, 0},
        {"interrupted", {fails(EINTR), fails(EINTR), all}, 14, 0, 0},
        {"held up", {fails(EAGAIN), all}, 14, 1, 0},
        {"held up again and again",
         {fails(EAGAIN), {3}, fails(EWOULDBLOCK), fails(EINTR), {2}, fails(EAGAIN), all},
         14,
         3,
         0},
        {"taken a byte at a time", {{1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}}, 14, 0, 0},
        {"taken to the end of the first part", {{5}, all}, 14, 0, 0},
        {"failing at once", {fails(EIO)}, 0, 0, EIO},
        {"failing in the first part", {{3}, fails(EIO)}, 3, 0, EIO},
        {"failing in the second part", {{7}, fails(EAGAIN), fails(ENOSPC)}, 7, 1, ENOSPC},
        {"taking nothing", {{0}}, 0, 0, EIO},
    };
    for (auto &k : cases) {
        script(k.script);
        char a[] = "ahead", b[] = "the frame";
        iovec parts[2] = {{a, 5}, {b, 9}};
        errno = 0;
        size_t sent = output_write(7, parts, 2, fake);
        int error = errno;
        EXPECT_EQ(sent, k.sent) << k.what;
        EXPECT_EQ(term.got, std::string("aheadthe frame").substr(0, k.sent)) << k.what;
        EXPECT_EQ(term.polls, k.polls) << k.what;
        if (k.polls) {
            EXPECT_EQ(term.polled_for, POLLOUT) << k.what;
        }
        if (k.error) {
            EXPECT_EQ(error, k.error) << k.what;
        }
    }
}

// A page of text, cell by cell, for the renderer.
std::vector<uint8_t> page_with(const char *top, const char *bottom) {
    std::vector<uint8_t> page(4000, 0);
    for (int i = 0; i < 2000; ++i)
        page[2 * i] = ' ', page[2 * i + 1] = 0x1F;
    for (int i = 0; top[i]; ++i)
        page[(2 * 80 + 10 + i) * 2] = uint8_t(top[i]);
    for (int i = 0; bottom[i]; ++i)
        page[(22 * 80 + 10 + i) * 2] = uint8_t(bottom[i]);
    return page;
}

void plain_terminal() {
    rcaps = render_caps{};
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            std::snprintf(rcaps.cup[r][c], sizeof rcaps.cup[r][c], "\x1b[%d;%dH", r + 1, c + 1);
    std::strcpy(rcaps.sgr0, "\x1b[m");
    for (int n = 0; n < 16; ++n)
        std::snprintf(rcaps.setaf[n], sizeof rcaps.setaf[n], "\x1b[%dm", n < 8 ? 30 + n : 90 + n - 8);
    for (int n = 0; n < 8; ++n)
        std::snprintf(rcaps.setab[n], sizeof rcaps.setab[n], "\x1b[%dm", 40 + n);
    rcaps.colour = true;
    rcaps.colours = 16;
    for (int c = 0; c < 256; ++c)
        rglyphs[c] = {{char(c >= 0x20 && c < 0x7F ? c : '?')}, 1, false};
    render_forget(true);
}

std::string frame_of(const std::vector<uint8_t> &page) {
    size_t len;
    const char *bytes = render_frame(page.data(), 3, 0, 25, 0, 0, cursor_hidden, len);
    return {bytes, len};
}

// After a frame that went out whole, the same page needs nothing; after one
// that fell short, the next frame draws the page again, all of it, whatever
// part of it the lost frame held.
TEST(terminal_write_test, a_frame_that_did_not_go_out_is_drawn_again) {
    struct {
        const char *what;
        std::vector<step> script;
        bool whole;
    } cases[] = {
        {"taken whole", {all}, true},
        {"taken after an interruption and a wait", {fails(EINTR), {10}, fails(EAGAIN), all}, true},
        {"lost at once", {fails(EIO)}, false},
        {"cut part way", {{8}, fails(EIO)}, false},
    };
    for (auto &k : cases) {
        plain_terminal();
        std::vector<uint8_t> first = page_with("FIRST", "PAGE");
        std::string drawn = frame_of(first);
        script({});
        ASSERT_TRUE(render_send(7, "", 0, drawn.data(), drawn.size(), fake));

        // A change on one row only: the frame holds that row, not the other.
        std::vector<uint8_t> second = page_with("FIRST", "EDGE");
        std::string change = frame_of(second);
        ASSERT_EQ(change.find("FIRST"), std::string::npos) << k.what;
        script(k.script);
        EXPECT_EQ(render_send(7, "\x1b[?25l", 6, change.data(), change.size(), fake), k.whole) << k.what;

        std::string next = frame_of(second);
        if (k.whole) {
            EXPECT_EQ(next, "") << k.what;
        } else {
            EXPECT_NE(next.find("FIRST"), std::string::npos) << k.what << ": the row that did not change";
            EXPECT_NE(next.find("EDGE"), std::string::npos) << k.what << ": the row that changed";
            // Every cell, blanks too: the terminal's contents are not known.
            EXPECT_GE(next.size(), 2000u) << k.what;
        }
    }
}

}  // namespace
