// SPDX-License-Identifier: MIT
// The replay of a recorded session on any file: read, checked, and, when it
// reads, run against a small program that waits for keys, reads the clock
// and writes what it got. Whatever the file, the replay gives status 0
// ("identical"), 1 or 2 with a message that begins with the file's name (and
// a line of the file), does the same the second time, and does the same
// with the file's line ends turned into CR LF.
//
// Input: the recording's bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <qox1/qox1.h>
#include <qox1/replay.h>
#include "support.h"

namespace {

// Waits for keys until Esc; each key goes on the screen with the time it
// came at, and the count of keys is the exit status.
int small_program() {
    scr_clear();
    for (int n = 0;; ++n) {
        int key = key_wait();
        if (key == 27) return n & 0xFF;
        qox1::pc::regs r;
        r.ah = 0x2C;  // DOS: the time
        qox1::pc::int86(0x21, r);
        scr_goto(2 + n % 20, 1);
        scr_putc(key & 0xFF);
        scr_putc('0' + r.dh % 10);
    }
}

// The input as a file of its own, by name.
std::string as_file(const std::string &bytes) {
    static int fd = memfd_create("recording", MFD_CLOEXEC);
    fuzz_check(fd >= 0 && ftruncate(fd, 0) == 0 && pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()),
               "cannot write the recording");
    return "/proc/self/fd/" + std::to_string(fd);
}

// The number after "NAME:" at the start of a message, or -1.
long line_of(const std::string &message, const std::string &name) {
    if (message.compare(0, name.size() + 1, name + ":") != 0) return -1;
    const char *at = message.c_str() + name.size() + 1;
    char *end;
    long n = std::strtol(at, &end, 10);
    return end > at && *end == ':' ? n : -1;
}

replay_result replay(const std::string &bytes, const std::string &path) {
    as_file(bytes);
    replay_result r = script_replay(path.c_str(), small_program);
    fuzz_check(r.status >= 0 && r.status <= 2, "a status other than 0, 1 and 2");
    fuzz_check((r.status == 0) == (r.message == "identical"), "identical is not status 0");
    fuzz_check(r.status == 0 || r.message.compare(0, path.size(), path) == 0, "the message does not name the file");
    fuzz_check(!r.has_screens || r.status == 1, "screens of a difference with no difference");
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const std::string path = as_file("");
    replay_result first = replay(bytes, path);
    if (first.status == 2) {
        // The line at fault is one of the file's, or the one after the last.
        long line = line_of(first.message, path), lines = 1;
        for (char c : bytes)
            lines += c == '\n';
        fuzz_check(line == -1 || (line >= 1 && line <= lines + 1), "a line the file does not have");
        fuzz_check(line != -1 || first.message.compare(path.size(), 2, ": ") == 0, "a refusal that names no line");
    }
    replay_result again = replay(bytes, path);
    fuzz_check(again.status == first.status && again.message == first.message, "a second replay differs");
    if (bytes.find('\r') == std::string::npos && size > 0) {
        std::string crlf;
        for (char c : bytes)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        replay_result windows = replay(crlf, path);
        fuzz_check(windows.status == first.status && windows.message == first.message,
                   "CR LF line ends read otherwise");
    }
    return 0;
}
