// SPDX-License-Identifier: MIT
// A tally counter on the terminal host, with keys that fail on purpose:
// the program the recording, replay and flight recorder examples of
// docs/recordings.md run.
//
//   + and -   count up and down, by 1 or by TALLY_STEP from the
//             environment (a changed program, for the shrinking example),
//             taken from 1 to 1000: a value past either end counts by that
//             end, one that is not a number by 1
//   S, R      save the count to TALLY.DAT, recall it from there
//   Q, Esc    leave (status 0); X leaves with status 3
//   !         a deliberate fault: a write through a bad pointer (SIGSEGV)
//   1 to 5    the other ways to fail: abort() (SIGABRT), SIGFPE, SIGBUS,
//             an illegal instruction (SIGILL), std::terminate
//   6         the fault of ! from another place in the program: a read
//             through the same bad pointer (SIGSEGV again, elsewhere)
//   7         an illegal instruction run from an anonymous page, code no
//             loaded object holds (SIGILL with no code point)
#include <signal.h>
#include <sys/mman.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <qox1/qox1.h>

namespace {

const char *const file_name = "TALLY.DAT";

void show(int count, const char *note) {
    scr_color(15, 1);
    scr_clear_area(10, 20, 12, 60);
    scr_goto(10, 30);
    char text[40];
    std::snprintf(text, sizeof text, "Count: %6d", count);
    scr_puts(text);
    scr_goto(12, 30);
    scr_puts(note);
}

bool save(int count) {
    std::FILE *f = std::fopen(file_name, "w");
    if (!f) return false;
    bool ok = std::fprintf(f, "%d\n", count) > 0;
    return std::fclose(f) == 0 && ok;
}

bool recall(int &count) {
    std::FILE *f = std::fopen(file_name, "r");
    if (!f) return false;
    bool ok = std::fscanf(f, "%d", &count) == 1;
    std::fclose(f);
    return ok;
}

// The deliberate fault: an address no program may write to.
volatile std::uintptr_t bad_address = 8;

// Not folded into fail(): a place of its own.
[[gnu::noinline]] int peek() { return *reinterpret_cast<volatile int *>(bad_address); }

// An instruction no program or library holds: ud2 copied into a page of
// its own and run there (on x86; elsewhere, and if no such page can be
// had, the key aborts).
void run_from_anonymous_page() {
#if defined(__x86_64__) || defined(__i386__)
    const unsigned char code[] = {0x0f, 0x0b};
    void *page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;
    std::memcpy(page, code, sizeof code);
    if (mprotect(page, 4096, PROT_READ | PROT_EXEC) != 0) return;
    reinterpret_cast<void (*)()>(page)();
#endif
}

// TALLY_STEP, from 1 to 1000, so that counting never leaves an int.
int step_from_environment() {
    const char *text = std::getenv("TALLY_STEP");
    if (!text) return 1;
    char *end;
    long step = std::strtol(text, &end, 10);
    if (end == text) return 1;
    return int(step < 1 ? 1 : step > 1000 ? 1000 : step);
}

[[noreturn]] void fail(int key) {
    switch (key) {
    case '1': std::abort();
    case '2': raise(SIGFPE); break;
    case '3': raise(SIGBUS); break;
    case '4': __builtin_trap();
    case '5': std::terminate();
    case '6': std::exit(peek());
    case '7': run_from_anonymous_page(); break;
    default: *reinterpret_cast<volatile int *>(bad_address) = 1; break;
    }
    std::abort();
}

}  // namespace

int main() {
    scr_color(15, 1);
    scr_clear();
    scr_goto(2, 30);
    scr_puts("Tally");
    scr_goto(20, 10);
    scr_puts("+ - count   S save   R recall   Q quit   X quit with status 3");
    cursor_hide();
    const int step = step_from_environment();
    int count = 0;
    show(count, "");
    for (;;) {
        int key = key_wait();
        switch (key < 256 ? std::toupper(key) : key) {
        case '+': show(count += step, ""); break;
        case '-': show(count -= step, ""); break;
        case 'S': show(count, save(count) ? "Saved.           " : "Could not save."); break;
        case 'R': {
            // recall sets count: it must run before count is read for show.
            bool recalled = recall(count);
            show(count, recalled ? "Recalled.        " : "Nothing to recall.");
            break;
        }
        case 'Q':
        case KEY_ESC: scr_color(7, 0), scr_clear(); return 0;
        case 'X': scr_color(7, 0), scr_clear(); return 3;
        case '!':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7': fail(key);
        }
    }
}
