// SPDX-License-Identifier: MIT
// qox1-replay: replays a session of the demonstration recorded with
// QOX1_RECORD=FILE and says whether the program did exactly the same.
//
//   qox1-replay [--dir DIR] [--screens DIR] [--svg DIR] RECORDING
//
// Prints "identical" (status 0) or the first difference (status 1); a
// recording it cannot use gives status 2. The program runs in a fresh
// empty directory unless --dir names one, so it never touches the user's
// record files.
#include <ftw.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <qox1/golden.h>
#include <qox1/replay.h>
#include <qox1/screenshot.h>
#include <qox1/script.h>

int app_main();

namespace {

const char *screens_dir = nullptr;
const char *svg_dir = nullptr;

int usage() {
    std::fprintf(stderr, "usage: qox1-replay [--dir DIR] [--screens DIR] [--svg DIR] RECORDING\n");
    return 2;
}

std::string absolute(const char *path) {
    if (path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

bool write_file(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

std::string screens_path, svg_path;
bool write_failed = false;

void on_screen(int keys, void *) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d", keys);
    screen_image now = script_capture();
    if (!screens_path.empty() && !write_file(screens_path + "/" + name + ".screen", screen_format(now)))
        write_failed = true;
    if (!svg_path.empty() && !write_file(svg_path + "/" + name + ".svg", screen_svg(now))) write_failed = true;
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return std::remove(path); }

}  // namespace

int main(int argc, char **argv) {
    const char *dir = nullptr, *recording = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if ((!std::strcmp(a, "--dir") || !std::strcmp(a, "--screens") || !std::strcmp(a, "--svg")) && i + 1 < argc) {
            const char *v = argv[++i];
            if (!std::strcmp(a, "--dir")) dir = v;
            if (!std::strcmp(a, "--screens")) screens_dir = v;
            if (!std::strcmp(a, "--svg")) svg_dir = v;
        } else if (a[0] == '-' || recording) {
            return usage();
        } else {
            recording = a;
        }
    }
    if (!recording) return usage();
    std::string path = absolute(recording);
    if (screens_dir) screens_path = absolute(screens_dir);
    if (svg_dir) svg_path = absolute(svg_dir);

    // The program's files go to a directory of its own.
    std::string scratch;
    if (dir) {
        if (chdir(dir) != 0) {
            std::fprintf(stderr, "qox1-replay: %s: %s\n", dir, std::strerror(errno));
            return 2;
        }
    } else {
        const char *tmp = std::getenv("TMPDIR");
        scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/qox1-replay-XXXXXX";
        if (!mkdtemp(scratch.data()) || chdir(scratch.c_str()) != 0) {
            std::fprintf(stderr, "qox1-replay: no scratch directory: %s\n", std::strerror(errno));
            return 2;
        }
    }

    // What the program writes on standard output (its closing text) is not
    // the replay's.
    std::fflush(stdout);
    int saved = dup(1);
    FILE *null = std::freopen("/dev/null", "w", stdout);
    replay_options options;
    options.program = "qox1demo";
    options.on_screen = on_screen;
    replay_result r = script_replay(path.c_str(), app_main, options);
    std::fflush(stdout);
    if (null && saved >= 0) {
        dup2(saved, 1);
        close(saved);
    }

    if (!scratch.empty()) {
        if (chdir("/") == 0) nftw(scratch.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    std::printf("%s\n", r.message.c_str());
    if (write_failed) std::fprintf(stderr, "qox1-replay: some screens could not be written\n");
    return r.status;
}
