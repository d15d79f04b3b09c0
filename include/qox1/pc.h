// SPDX-License-Identifier: MIT
// The stand-in for the PC that the library is written against: registers and
// software interrupts, the interrupt vector table, BIOS video over a BIOS data
// area, the few DOS services the library uses, the timer and keyboard
// interrupts, a mouse and its driver, text video memory, the CGA status port
// and the interrupt flag.
//
// Hosts (host/) power the machine on, feed it key and mouse events and timer ticks and
// read video memory back; the library talks to it only through int86(),
// the video memory accessors, inportb() and disable()/enable().
#pragma once

#include <cstddef>
#include <cstdint>

#pragma GCC visibility push(default)  // exported from a shared library

namespace qox1::pc {

struct regs;

// An interrupt routine. A vector is a pointer to one; two vectors are the
// same vector when the pointers are equal.
using isr = void (*)(regs &);

// The register file of a software interrupt call. The 8-bit halves are
// stored; the 16-bit views are read with ax() and written with ax(value).
// `vec` stands for the far pointer that DOS 25h/35h pass in DS:DX / ES:BX.
struct regs {
    uint8_t al = 0, ah = 0, bl = 0, bh = 0, cl = 0, ch = 0, dl = 0, dh = 0;
    uint16_t si = 0, di = 0, es = 0, ds = 0;
    bool cflag = false;
    isr vec = nullptr;

    uint16_t ax() const { return uint16_t(ah << 8 | al); }
    uint16_t bx() const { return uint16_t(bh << 8 | bl); }
    uint16_t cx() const { return uint16_t(ch << 8 | cl); }
    uint16_t dx() const { return uint16_t(dh << 8 | dl); }
    void ax(uint16_t v) { ah = uint8_t(v >> 8), al = uint8_t(v); }
    void bx(uint16_t v) { bh = uint8_t(v >> 8), bl = uint8_t(v); }
    void cx(uint16_t v) { ch = uint8_t(v >> 8), cl = uint8_t(v); }
    void dx(uint16_t v) { dh = uint8_t(v >> 8), dl = uint8_t(v); }
};

// ---- what the library calls -------------------------------------------------

// Calls interrupt vector n with the registers; a delivery point for pending
// hardware interrupts.
void int86(int n, regs &r);

// The interrupt flag. Pending timer and keyboard interrupts are delivered
// only while it is set: at each int86(), at enable() and while idling.
void disable();
void enable();
bool interrupts_enabled();

// Reading and setting an interrupt vector, through DOS 35h and 25h, as
// the compiler's run-time library offers them.
isr getvect(int n);
void setvect(int n, isr handler);

// I/O ports: only 3DAh (colour adapter status) answers; bit 0 (and bit 3)
// change at every read so that a retrace wait always ends.
uint8_t inportb(uint16_t port);

// Text video memory: one 64 KiB block for segments B000h-BFFFh. Every
// access is by segment and offset; whatever lands outside the block reads
// as 0 and is not written.
uint8_t vid_peek(uint16_t seg, uint16_t off);
void vid_poke(uint16_t seg, uint16_t off, uint8_t value);
void vid_read(uint16_t seg, uint16_t off, uint8_t *dst, size_t n);
void vid_write(uint16_t seg, uint16_t off, const uint8_t *src, size_t n);

// A handler on the user tick vector (1Ch) that knows when it next changes
// the screen says so, each time it runs and whenever that changes between
// ticks (it is installed, a key restarts a countdown): `self` is the
// handler, `ticks` how many ticks from the count now its next change is (1:
// the next tick), 0 for none until something else makes one (and it says so
// then), `next` the routine it passes each tick on to (nullptr for none).
// When every handler on 1Ch has said so, a host may sleep through the ticks
// in between (pc_next_change).
void pc_tick_hint(isr self, uint32_t ticks, isr next);

// ---- what the hosts call ----------------------------------------------------

// The wall clock as DOS 2Ah and 2Ch report it; weekday 0 is Sunday.
struct pc_datetime {
    int year, month, day, weekday;
    int hour, minute, second, hundredths;
};

// What the machine asks of its host; every hook may be null.
struct pc_host {
    // The program polls for a key and none is waiting: wait for input or
    // the next tick (terminal host), or hand control back (script host).
    void (*idle)() = nullptr;
    // DOS direct console output of the bell character.
    void (*bell)() = nullptr;
    // The wall clock for DOS 2Ah / 2Ch.
    void (*now)(pc_datetime &) = nullptr;
    // The machine's own break handler (vector 23h) ends the program with
    // this status; it does not return.
    void (*terminate)(int status) = nullptr;
    // Called at every delivery point, cheaply, so that a host can raise
    // timer ticks that fell due while the program was busy.
    void (*poll)() = nullptr;
    // The program called a BIOS video or DOS function (AH) that this
    // machine does not have; the call does nothing, as on a PC. The script
    // host fails the test with it, the terminal host names it on standard
    // error when the program has ended.
    void (*unknown_service)(int vector, int function) = nullptr;
};

// Resets everything: vectors to the machine's own routines, video memory
// cleared, BIOS data area for the given text mode (3 colour or 7 mono),
// empty keyboard buffer and queue, interrupt flag set.
void pc_power_on(int mode, const pc_host &host);

// One key press or release as the PC keyboard gives it: scan code and
// character (0 for extended keys). Events queue up and are raised as
// interrupt 09h, one at a time, while the BIOS keyboard buffer has room.
// Returns false when the queue is full and the event was dropped.
bool pc_key_event(uint8_t scan, uint8_t ch, bool release);
size_t pc_key_events_pending();  // events queued, not yet raised
// Events the queue can take now: a host with keys of its own waiting tops
// the queue up to this, a key being two events (press, release).
size_t pc_key_room();

// The mouse: power-on leaves none; a host plugs one in with the number of
// its buttons (1-3; 0 unplugs it). Without one the driver (interrupt 33h)
// answers that there is no mouse.
void pc_mouse_attach(int buttons);
// One mouse event, queued with the key events and raised in the order of
// both as interrupt 74h, which the driver handles: the cell (0-based) the
// pointer is on, the buttons held after the event (bit 0 left, 1 right, 2
// middle) and wheel steps (+ towards the user, - away). Events are raised
// only while the BIOS keyboard buffer has room, as key presses are, so a
// handler that stores a key for one finds room. False when the queue is
// full (64 events) and the event was dropped.
bool pc_mouse_event(int row, int col, uint8_t buttons, int wheel);
size_t pc_mouse_events_pending();  // events queued, not yet raised
size_t pc_mouse_room();            // events the queue can take now
// The program has the mouse on: it reset the driver and has not disabled it
// since. A terminal reports the mouse only while this holds.
bool pc_mouse_active();

// One timer tick (interrupt 08h, which chains to 1Ch), raised at the next
// delivery point.
void pc_timer_tick();
unsigned pc_ticks_pending();  // ticks not yet raised

// A break request from outside (a signal): at the next delivery point the
// program's break vector 23h runs with AL = status.
void pc_break(int status);

// Delivers what is pending and deliverable now.
void pc_deliver();

// What a display shows: the active page of the current mode, 4000 bytes.
const uint8_t *pc_screen();
int pc_mode();                               // 3 colour, 7 monochrome
void pc_cursor(int &row, int &col);          // 0-based, active page
void pc_cursor_shape(int &start, int &end);  // scan lines; start bit 5 hides it
// Number of keys waiting in the BIOS keyboard buffer (0-15).
int pc_bios_keys();
// The BIOS tick count (incremented by interrupt 08h).
uint32_t pc_tick_count();
// A count of writes to video memory, the cursor's position and shape and the
// mode, whether or not they changed anything: a display compares the
// screen with what it shows only when this has moved.
uint32_t pc_screen_writes();
// The ticks from the count now until a tick handler next changes the screen
// (1: the next tick), 0 for none to come, as the handlers on 1Ch said with
// pc_tick_hint. False when that is not known: a handler on 1Ch said nothing,
// or what it said is past, or 08h is not the machine's own.
bool pc_next_change(uint32_t &ticks);

}  // namespace qox1::pc

#pragma GCC visibility pop
