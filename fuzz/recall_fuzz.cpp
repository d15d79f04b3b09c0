// SPDX-License-Identifier: MIT
// Recall on both demonstration screens: a record file of 0-1000 random
// bytes, Recall from the action bar, then random keys through the screen,
// its menus, help and the line jump. A whole record comes back byte for
// byte, a short file clears the screen with a read error, and whatever the
// keys do the file afterwards is the old one, one whole record or gone.
//
// Input: a settings byte (which screen, adapter), the file's length (two
// bytes) and bytes, then keys.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <qox1/qox1.h>
#include <qox1/script.h>
#include "app/screens.h"
#include "support.h"

namespace {

void write_file(const char *name, const uint8_t *bytes, size_t n) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    fuzz_check(fd >= 0 && write(fd, bytes, n) == ssize_t(n) && close(fd) == 0, "cannot write the record file");
}

std::string message() { return script_row(24).substr(1, 30); }

}  // namespace

// Each run works in an empty directory of its own, in memory where there is
// one: the screens save and delete their files.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    static std::string dir = std::string(base) + "/qox1-recall-XXXXXX";
    fuzz_check(mkdtemp(dir.data()) && chdir(dir.c_str()) == 0, "cannot make a directory to work in");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input in{data, size};
    uint8_t settings = in.byte();
    bool numeric = settings & 1;
    const char *name = numeric ? "QOXNDEMO.DAT" : "QOXCDEMO.DAT";
    size_t record = numeric ? numeric_image_size : sizeof(character_record);

    size_t len = in.word() % 1001;
    if (len > size - in.at) len = size > in.at ? size - in.at : 0;
    const uint8_t *file = data + in.at;
    in.at += len;
    unlink(name);
    write_file(name, file, len);

    fuzz_power_on(settings & 4 ? 7 : 3);
    numeric_rec = {};
    character_rec = {};
    script_start(numeric ? numeric_demo : character_demo);
    script_key(KEY_ESC);  // out of the form, onto the action bar
    script_key('R');
    script_run();

    // The first field is being edited again, its bytes already put under its
    // picture; the rest of the record is as the file has it.
    uint8_t image[sizeof(character_record)];
    if (numeric)
        numeric_pack(image);
    else
        std::memcpy(image, &character_rec, sizeof character_rec);
    if (len >= record) {
        fuzz_check(std::memcmp(image + 21, file + 21, record - 21) == 0, "Recall did not bring the record back");
        for (size_t j = 0; j < 20; ++j) {
            uint8_t c = image[j];
            fuzz_check(c == 0 || pic_accept(c, '!') == c, "the first field holds what its picture refuses");
        }
    } else {
        fuzz_check(message() == "Read error, press any key...  ", "a short file gave no read error");
        uint8_t want[sizeof(character_record)] = {};
        if (numeric && len > 21) want[21] = file[21];  // the filler keeps a byte read there
        fuzz_check(std::memcmp(image, want, record) == 0, "a short file did not clear the record");
    }

    for (int typed = 0; !in.empty() && typed < 4000; ++typed)
        script_key(fuzz_key(in));
    script_run();

    struct stat st;
    if (stat(name, &st) == 0)
        fuzz_check(S_ISREG(st.st_mode) && (size_t(st.st_size) == len || size_t(st.st_size) == record),
                   "the record file is neither the old one nor one record");
    return 0;
}
