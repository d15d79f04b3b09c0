// SPDX-License-Identifier: MIT
// qox1-replay: replays a session of the demonstration recorded with
// QOX1_RECORD=FILE and says whether the program did exactly the same.
//
//   qox1-replay [--dir DIR] [--screens DIR] [--svg DIR] RECORDING
//
// Prints "identical" (status 0) or the first difference (status 1); a
// recording it cannot use, or screens it cannot write, give status 2. The
// program runs in a fresh empty directory unless --dir names one, so it
// never touches the user's record files.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include <qox1/golden.h>
#include <qox1/replay.h>
#include <qox1/screenshot.h>
#include <qox1/script.h>

#include "host/screen_file.h"

int app_main();

namespace {

struct arguments {
    const char *dir = nullptr, *screens = nullptr, *svg = nullptr, *recording = nullptr;
};

int usage() {
    std::fprintf(stderr, "usage: qox1-replay [--dir DIR] [--screens DIR] [--svg DIR] RECORDING\n");
    return 2;
}

bool parse(int argc, char **argv, arguments &a) {
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const char **value = !std::strcmp(arg, "--dir")       ? &a.dir
                             : !std::strcmp(arg, "--screens") ? &a.screens
                             : !std::strcmp(arg, "--svg")     ? &a.svg
                                                              : nullptr;
        if (value && i + 1 < argc)
            *value = argv[++i];
        else if (arg[0] == '-' || a.recording)
            return false;
        else
            a.recording = arg;
    }
    return a.recording != nullptr;
}

std::string absolute(const char *path) {
    if (path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// A folder named for screens must be there to write in, before the replay
// runs: "" when it is, or why not.
std::string folder_fault(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "not a directory";
    if (access(path.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}

std::string screens_path, svg_path;
int name_digits = 4;
std::string write_fault;  // the first screen that could not be written, and why

// The first screen that could not be written is said at the end.
void write_file(const std::string &path, const std::string &text) {
    std::string why = qox1::detail::write_regular_file(path, text);
    if (!why.empty() && write_fault.empty()) write_fault = path + ": " + why;
}

// NNNN, as wide as the recording's count of keys needs, so that the names
// sort in the order of the session.
std::string name(int keys, const char *suffix) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%s", name_digits, keys, suffix);
    return text;
}

void write_screen(int keys, const screen_image &s, const char *kind) {
    if (!screens_path.empty()) write_file(screens_path + "/" + name(keys, kind) + ".screen", screen_format(s));
    if (!svg_path.empty()) write_file(svg_path + "/" + name(keys, kind) + ".svg", screen_svg(s));
}

void on_start(int keys, void *) {
    for (int n = keys; n > 9999; n /= 10)
        ++name_digits;
}

void on_screen(int keys, void *) { write_screen(keys, script_capture(), ""); }

int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return std::remove(path); }

// The program's files go to a directory of its own: `scratch`, made in
// $TMPDIR or else /tmp, or the one --dir names.
bool enter_folder(const char *dir, std::string &scratch) {
    if (dir) {
        if (chdir(dir) == 0) return true;
        std::fprintf(stderr, "qox1-replay: %s: %s\n", dir, std::strerror(errno));
        return false;
    }
    const char *tmp = std::getenv("TMPDIR");
    for (std::string base : {std::string(tmp && *tmp ? tmp : "/tmp"), std::string("/tmp")}) {
        scratch = base + "/qox1-replay-XXXXXX";
        if (mkdtemp(scratch.data()) && chdir(scratch.c_str()) == 0) return true;
    }
    std::fprintf(stderr, "qox1-replay: no scratch directory: %s\n", std::strerror(errno));
    scratch.clear();
    return false;
}

// What the program writes on standard output (its closing text) is not
// the replay's.
replay_result replay_quietly(const std::string &path) {
    std::fflush(stdout);
    int saved = dup(1);
    FILE *null = std::freopen("/dev/null", "w", stdout);
    replay_options options;
    options.program = "qox1demo";
    options.on_screen = on_screen;
    options.on_start = on_start;
    options.files = true;  // the files the session began with, where none is there already
    replay_result r = script_replay(path.c_str(), app_main, options);
    std::fflush(stdout);
    if (null && saved >= 0) {
        if (dup2(saved, 1) < 0) std::perror("qox1-replay: standard output cannot be given back");
        close(saved);  // a copy, now on descriptor 1 again
    }
    return r;
}

}  // namespace

int main(int argc, char **argv) {
    arguments a;
    if (!parse(argc, argv, a)) return usage();
    std::string path = absolute(a.recording);
    for (auto [option, dir, out] : {std::tuple{"--screens", a.screens, &screens_path}, {"--svg", a.svg, &svg_path}}) {
        if (!dir) continue;
        *out = absolute(dir);
        std::string fault = folder_fault(*out);
        if (fault.empty()) continue;
        std::fprintf(stderr, "qox1-replay: %s %s: %s\n", option, dir, fault.c_str());
        return 2;
    }
    std::string scratch;
    if (!enter_folder(a.dir, scratch)) return 2;
    replay_result r = replay_quietly(path);
    if (r.has_screens) write_screen(r.keys, r.expected, ".expected");
    if (!scratch.empty() && chdir("/") == 0) nftw(scratch.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    std::printf("%s\n", r.message.c_str());
    if (write_fault.empty()) return r.status;
    std::fprintf(stderr, "qox1-replay: screens could not be written: %s\n", write_fault.c_str());
    return 2;
}
