// SPDX-License-Identifier: MIT
// Makes the README's pictures of the demonstration on the script host, so
// that they always show the program as it is.
//
//   qox1-screenshots DIR           writes DIR/NAME.svg
//   qox1-screenshots --check DIR   status 1, naming each picture in DIR that
//                                  the program no longer draws so
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <qox1/qox1.h>
#include <qox1/screenshot.h>
#include <qox1/script.h>

#include "app/screens.h"

int app_main();

namespace {

// One field's text, Enter, and the answer to its question.
void field(const char *keys, const char *answer = "y") {
    script_type(keys);
    script_key(KEY_ENTER);
    script_type(answer);
}

void character_screen() {
    script_start(character_demo);
    field("grace");
    field("hopper");
    field("1 harbor way");
    field("arlington");
    field("va", "");
    field("222011234");
    script_type("703555");
    script_run();
}

void numeric_screen() {
    script_start(numeric_demo);
    field("alpha centauri");
    field("3");
    field("1519");
    field("1519");
    script_type("5790");
    script_run();
}

void question() {
    script_start(numeric_demo);
    script_type("sirius");
    script_key(KEY_ENTER);
    script_run();
}

void main_menu() {
    static std::function<void()> run = [] { app_main(); };
    script_start(run);
    script_ticks(18);  // the clock shows once a second has passed
}

struct picture {
    const char *name;
    void (*make)();
} const pictures[] = {
    {"main-menu", main_menu},
    {"character-screen", character_screen},
    {"numeric-screen", numeric_screen},
    {"question", question},
};

std::string file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char **argv) {
    bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: qox1-screenshots [--check] DIR\n");
        return 2;
    }
    std::string dir = argv[argc - 1];
    int status = 0;
    for (const picture &p : pictures) {
        script_power_on();  // the machine and the library afresh
        p.make();
        std::string svg = screen_svg(script_capture());
        std::string path = dir + "/" + p.name + ".svg";
        if (check) {
            if (file_text(path) != svg) {
                std::fprintf(stderr, "%s: not what the program draws now; run tools/screenshots.sh\n", path.c_str());
                status = 1;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary);
        out << svg;
        out.close();
        if (!out) {
            std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
            return 1;
        }
    }
    return status;
}
