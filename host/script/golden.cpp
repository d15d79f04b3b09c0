// SPDX-License-Identifier: MIT
// Comparing the script host's screen with a golden screen file, or writing
// the file when the user asks for it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <qox1/golden.h>

namespace {

bool updating() {
    const char *v = std::getenv("QOX1_UPDATE_GOLDEN");
    return v && std::strcmp(v, "1") == 0;
}

// A CI run compares, whatever its environment says: a golden file written
// there would make the comparison pass by definition.
bool in_ci() {
    const char *v = std::getenv("CI");
    return v && std::strcmp(v, "true") == 0;
}

bool give(bool ok, const std::string &text, std::string *report) {
    if (report)
        *report = text;
    else if (!ok)
        std::fprintf(stderr, "%s", text.c_str());
    return ok;
}

}  // namespace

bool script_golden(const char *path, std::string *report) {
    screen_image now = script_capture(), kept;
    std::string error;
    bool loaded = screen_load(path, kept, error);
    if (updating()) {
        if (loaded && kept == now) return give(true, "", report);
        if (in_ci())
            return give(
                false,
                "golden screen " + std::string(path) + ": not written: QOX1_UPDATE_GOLDEN=1 is refused where CI=true\n",
                report);
        if (!screen_save(path, now, error)) return give(false, error + "\n", report);
        std::fprintf(stderr, "%s: written (QOX1_UPDATE_GOLDEN=1)\n", path);
        return give(true, "", report);
    }
    if (!loaded) {
        std::string hint =
            std::strstr(error.c_str(), "cannot be read") ? "; run with QOX1_UPDATE_GOLDEN=1 to write it" : "";
        return give(false, "golden screen " + error + hint + "\n", report);
    }
    std::string diff = screen_diff(kept, now);
    if (diff.empty()) return give(true, "", report);
    return give(false, "golden screen " + std::string(path) + " differs from the screen:\n" + diff, report);
}
