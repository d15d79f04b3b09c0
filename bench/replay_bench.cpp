// SPDX-License-Identifier: MIT
// How long a replay of a 1,000-key session takes on the script host: the
// session is recorded here (keys at the program's waits, as a person types),
// written to a file and replayed several times.
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include <qox1/qox1.h>
#include <qox1/replay.h>
#include "session_recorder.h"

int app_main();

int main() {
    // Into the character screen; 995 keys of typing and rubbing out in the
    // first field, a letter left in it; out again (the question answered)
    // and exit.
    std::vector<uint16_t> keys = {'c'};
    while (keys.size() < 996)
        for (uint16_t k : {uint16_t('a'), uint16_t('b'), KEY_BS, KEY_BS})
            keys.push_back(k);
    keys.resize(995);
    keys.insert(keys.end(), {'a', KEY_ESC, 'y', 'Q', 'e'});
    // The demonstration's closing text is not the report.
    FILE *report = fdopen(dup(1), "w");
    if (!report || !std::freopen("/dev/null", "w", stdout)) return 1;
    std::string text = record_session(app_main, keys);
    if (text.empty()) {
        std::fprintf(stderr, "the recorded session did not end\n");
        return 1;
    }
    const char *path = "/tmp/qox1-replay-bench.rec";
    std::ofstream(path) << text;

    std::vector<double> ms;
    for (int i = 0; i < 7; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        replay_result r = script_replay(path, app_main);
        auto t1 = std::chrono::steady_clock::now();
        if (r.status != 0) {
            std::fprintf(stderr, "replay: %s\n", r.message.c_str());
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::fprintf(report, "replay of a %zu-key recording (%zu bytes): median %.1f ms, min %.1f ms, max %.1f ms\n",
                 keys.size(), text.size(), ms[ms.size() / 2], ms.front(), ms.back());
    std::remove(path);
    return 0;
}
