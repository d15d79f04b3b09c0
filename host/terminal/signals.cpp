// SPDX-License-Identifier: MIT
// Signals: the handlers only flag what came and wake the idle loop, which
// acts on it (stop, resume, resize, the break to the machine); a crash puts
// the terminal back from the handler and lets the signal take its course.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include <qox1/pc.h>
#include "host/terminal/host.h"
#include "host/terminal/session_writer.h"
#include "host/terminal/terminal_screen.h"

namespace qox1::detail {

using namespace qox1::pc;

namespace terminal_host {

int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t sig_end = 0;
volatile sig_atomic_t any_signal = 0;
bool break_new = false;

}  // namespace terminal_host

using namespace terminal_host;

namespace {

volatile sig_atomic_t sig_stop = 0, sig_cont = 0, sig_winch = 0;
bool break_sent = false;  // the break request went to the machine

void wake() {
    any_signal = 1;
    int saved = errno;
    // A full pipe holds a wake-up already; no other failure is one a
    // signal handler could do anything about.
    ssize_t w = write(wake_pipe[1], "", 1);
    (void)w;
    errno = saved;
}

void on_signal(int sig) {
    switch (sig) {
    case SIGTSTP: sig_stop = 1; break;
    case SIGCONT: sig_cont = 1; break;
    case SIGWINCH: sig_winch = 1; break;
    default:
        // A second request while the first is still on its way: the
        // program is not listening, so end it here.
        if (sig_end != 0) {
            emergency_restore();
            _exit(128 + sig);
        }
        sig_end = sig;
        break;
    }
    wake();
}

struct sigaction crash_previous[32];

void on_crash(int sig, siginfo_t *info, void *ctx) {
    emergency_restore();
    // The program's own fault, or its own abort() or raise(): not a kill
    // from outside.
    if (info && (info->si_code > 0 || info->si_pid == getpid())) record_crash(sig);
    // Whoever watched for this before (a sanitizer's report) goes next;
    // then the signal takes its course.
    const struct sigaction &prev = crash_previous[sig];
    if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction)
        prev.sa_sigaction(sig, info, ctx);
    else if (!(prev.sa_flags & SA_SIGINFO) && prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN)
        prev.sa_handler(sig);
    signal(sig, SIG_DFL);
    raise(sig);
}

// sigaction and sigprocmask fail only for a signal that does not exist or
// cannot be caught, or a request that is no request; the ones here are
// neither, so their results go unchecked.
void catch_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH})
        sigaction(sig, &sa, nullptr);

    struct sigaction crash {};
    crash.sa_sigaction = on_crash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(sig, &crash, &crash_previous[sig]);

    // The other signals that end a process on the spot (SIGPIPE when the
    // closing text goes to a pipe nobody reads, kill -QUIT, ...) take their
    // course too, once the terminal is back. Whatever someone else already
    // catches or ignores is left to them.
    for (int sig : {SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
            sigaction(sig, &crash, &crash_previous[sig]);
    }
}

// Stopped from outside (the shell's Ctrl-Z does not reach a raw terminal,
// but kill -TSTP does): the shell's terminal back while stopped.
void stop_self() {
    screen_suspend();
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued.
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &sa, nullptr);
    sig_cont = 1;
}

}  // namespace

namespace terminal_host {

bool signals_start() {
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    catch_signals();
    return true;
}

void handle_signals() {
    if (!any_signal) return;
    any_signal = 0;
    char buf[64];
    while (read(wake_pipe[0], buf, sizeof buf) > 0) {
    }
    if (sig_stop) {
        sig_stop = 0;
        stop_self();
    }
    if (sig_cont) {
        // The shell may have changed the modes while the process was stopped.
        sig_cont = 0;
        sig_winch = 0;
        screen_resume();
    }
    if (sig_winch) {
        sig_winch = 0;
        screen_resize();
    }
    if (sig_end && !break_sent) {
        break_sent = break_new = true;
        pc_break(128 + sig_end);
        record_break(128 + sig_end);
    }
}

}  // namespace terminal_host

}  // namespace qox1::detail
