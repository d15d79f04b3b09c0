// SPDX-License-Identifier: MIT
// The flight recorder (QOX1_FLIGHT=DIR): the session is recorded as with
// QOX1_RECORD, but into memory, and written to a file in DIR only when the
// program fails: a fatal signal it raised (SIGSEGV, SIGABRT, SIGFPE,
// SIGBUS, SIGILL), std::terminate, or a status other than 0. Past
// flight_memory bytes the recording goes on in its file in DIR, which a
// clean end removes.
#pragma once

#include <cstddef>

namespace qox1::detail {

constexpr size_t flight_memory = size_t(8) << 20;

// The recording's descriptor (in memory), or -1 when QOX1_FLIGHT is not set
// or names no folder to write in.
int flight_open(const char *program);
bool flight_on();
// At each wait: past the bound the recording moves to its file; the
// descriptor to go on writing to.
int flight_check(int fd);
// The end is written to `fd`; the file, if the status says so, comes
// after the terminal is back (flight_finish).
void flight_end(int fd, int status);
void flight_finish();
// From a signal handler, with system calls alone: the lines still in
// memory and the crash line, the whole recording to its file. The stack is
// unwound for the code point only once the rest is in the file, so a fault
// while unwinding loses the code point alone.
void flight_crash(int fd, const char *pending, size_t used, int sig);
// The same for any recording: the lines still in memory and the crash line
// (SIGNAL, or "terminate" after record_terminating()), its code point
// written last; false for a signal that is not a crash's.
bool crash_write(int fd, const char *pending, size_t used, int sig);
// std::terminate is on its way to abort(): where it was called is noted,
// as the code point of the crash to come.
void record_terminating();

// Where a crash came from, as "OBJECT+0xOFFSET": the file name of the
// program or library that holds the instruction, and the instruction's
// address less the object's load bias (from where a position-independent
// object was loaded; the address itself without PIE), the same in every
// run of one build whatever the addresses are, and the one addr2line takes. From a signal handler of the crash
// (the first frame, from the interrupted instruction outwards, that is not
// the C library's: abort() and raise() are their callers'), or after
// record_terminating() the caller of std::terminate or the throw that found
// no handler. The length written (with no NUL), 0 when it cannot be found.
size_t crash_code_point(char *out, size_t cap);

// The name a crash of signal `sig` is recorded under (SIGSEGV, SIGABRT,
// SIGFPE, SIGBUS, SIGILL), nullptr for any other signal; and `v` in decimal
// into buf from n on, as far as cap. Both safe in a signal handler.
const char *fatal_signal_name(int sig);
void put_number(char *buf, size_t &n, size_t cap, unsigned long long v);

}  // namespace qox1::detail
