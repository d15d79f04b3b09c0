// SPDX-License-Identifier: MIT
// The working directory's files for a recording.
#include "host/terminal/working_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qox1::detail {

namespace {

// Bytes of a data line: 2,048 hex digits, well inside a replay's lines.
constexpr size_t data_per_line = 1024;

// QOX1_RECORD_FILES: the bound in bytes (0 carries names and sizes alone).
uint64_t budget() {
    const char *v = std::getenv("QOX1_RECORD_FILES");
    if (!v || !*v) return recorded_files_budget;
    char *end;
    errno = 0;
    unsigned long long n = std::strtoull(v, &end, 10);
    if (*end || errno || v[0] == '-') return recorded_files_budget;
    return n;
}

// A name a recording's line can hold as it is.
bool plain_name(const char *name) {
    for (const char *c = name; *c; ++c)
        if (uint8_t(*c) < ' ' || *c == 0x7F) return false;
    return *name != 0;
}

// The whole file, or false when it cannot be read or changed size.
bool read_whole(const char *name, uint64_t size, std::string &out) {
    int fd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    out.resize(size_t(size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);  // read only: nothing to lose
    out.resize(done);
    return done == size;
}

}  // namespace

std::string working_files_lines(dev_t skip_dev, ino_t skip_ino) {
    struct entry {
        std::string name;
        uint64_t size;
    };
    std::vector<entry> files;
    if (DIR *d = opendir(".")) {
        while (dirent *e = readdir(d)) {
            struct stat st;
            if (!plain_name(e->d_name) || stat(e->d_name, &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (st.st_dev == skip_dev && st.st_ino == skip_ino) continue;
            files.push_back({e->d_name, uint64_t(st.st_size)});
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end(), [](const entry &a, const entry &b) { return a.name < b.name; });
    static const char hex[] = "0123456789abcdef";
    uint64_t left = budget();
    std::string out, bytes;
    for (const entry &f : files) {
        if (f.size > left || !read_whole(f.name.c_str(), f.size, bytes)) {
            out += "absent " + std::to_string(f.size) + " " + f.name + "\n";
            continue;
        }
        left -= f.size;
        out += "file " + std::to_string(f.size) + " " + f.name + "\n";
        for (size_t at = 0; at < bytes.size(); at += data_per_line) {
            out += "data ";
            for (size_t i = at; i < std::min(bytes.size(), at + data_per_line); ++i)
                out += hex[uint8_t(bytes[i]) >> 4], out += hex[uint8_t(bytes[i]) & 15];
            out += '\n';
        }
    }
    return out;
}

}  // namespace qox1::detail
