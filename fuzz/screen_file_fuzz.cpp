// SPDX-License-Identifier: MIT
// The screen-file reader on any text. A file it reads is written back as a
// file that reads as the same screen and writes back the same again; one
// it refuses is refused with "NAME:LINE: ", LINE one of the file's lines
// or the one after the last. CR LF line ends and a byte-order mark change
// nothing, and screen_load on the same bytes as a file says what
// screen_parse says, the file's name first.
//
// Input: the file's bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <qox1/golden.h>
#include "support.h"

namespace {

struct reading {
    bool ok;
    screen_image screen;
    std::string error;
};

reading parse(const std::string &text, const char *name) {
    reading r;
    r.ok = screen_parse(text, r.screen, r.error, name);
    return r;
}

bool same(const reading &a, const reading &b) {
    return a.ok == b.ok && (a.ok ? a.screen == b.screen : a.error == b.error);
}

void check_refusal(const std::string &text, const std::string &error) {
    long lines = 1;
    for (char c : text)
        lines += c == '\n';
    fuzz_check(error.compare(0, 5, "fuzz:") == 0, "a refusal that does not name the file");
    char *end;
    long line = std::strtol(error.c_str() + 5, &end, 10);
    fuzz_check(*end == ':' && line >= 1 && line <= lines + 1, "a refusal at a line the file does not have");
}

void check_written_back(const screen_image &s) {
    std::string text = screen_format(s);
    reading back = parse(text, "fuzz");
    fuzz_check(back.ok && back.screen == s, "a screen written back does not read as itself");
    fuzz_check(screen_format(back.screen) == text, "a screen written back writes otherwise");
    fuzz_check(screen_diff(s, back.screen).empty(), "a screen differs from itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    reading first = parse(text, "fuzz");
    if (first.ok)
        check_written_back(first.screen);
    else
        check_refusal(text, first.error);

    if (text.find('\r') == std::string::npos) {
        std::string crlf;
        for (char c : text)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        fuzz_check(same(parse(crlf, "fuzz"), first), "CR LF line ends read otherwise");
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") != 0)
        fuzz_check(same(parse("\xEF\xBB\xBF" + text, "fuzz"), first), "a byte-order mark reads otherwise");

    static int fd = memfd_create("screen", MFD_CLOEXEC);
    fuzz_check(fd >= 0 && ftruncate(fd, 0) == 0 && pwrite(fd, text.data(), size, 0) == ssize_t(size),
               "cannot write the file");
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    reading loaded;
    loaded.ok = screen_load(path.c_str(), loaded.screen, loaded.error);
    if (loaded.ok == first.ok && !first.ok) loaded.error.replace(0, path.size(), "fuzz");
    fuzz_check(same(loaded, first), "screen_load reads otherwise than screen_parse");
    return 0;
}
