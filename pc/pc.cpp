// The machine: vector table, BIOS video, DOS, keyboard, timer, interrupt flag.
#include <qox1/pc.h>
#include <qox1/services.h>

#include <array>
#include <cstring>

namespace {

constexpr uint32_t vid_base = 0xB0000;  // linear address of segment B000h
constexpr uint32_t vid_size = 0x10000;
constexpr int page_stride = 4096;  // one 80 x 25 text page, rounded up

std::array<isr, 256> vectors;
std::array<uint8_t, vid_size> video;
pc_host host;
bool if_flag = true;
bool in_delivery = false;
uint32_t screen_writes = 0;

// BIOS data area, only the fields the services here keep.
struct bios_data {
    uint8_t mode = 3;
    uint8_t page = 0;
    std::array<uint16_t, 8> cursor{};  // row << 8 | col, per page
    uint8_t shape_start = 6, shape_end = 7;
    uint32_t ticks = 0;
    std::array<uint16_t, 15> kbuf{};  // scan << 8 | char
    int khead = 0, kcount = 0;
} bda;

// Keys waiting to be raised as interrupt 09h, and the one being raised
// (the keyboard controller's data port).
struct key_event {
    uint8_t scan, ch;
    bool release;
};
std::array<key_event, 512> key_events;
size_t key_event_oldest = 0, key_events_queued = 0;
key_event kport{};

unsigned ticks_pending = 0;
int break_pending = -1;
uint8_t status_port = 0;
int idle_streak = 0;        // consecutive empty console status checks
int dos_scan_pending = -1;  // second byte of an extended key for DOS 07h

uint16_t video_seg() { return video_segment_of(bda.mode); }
uint16_t page_offset(int page) { return uint16_t(bda.mode >= mode_mono ? 0 : (page & 7) * page_stride); }

void cell_write(int page, int row, int col, uint8_t ch, int attr) {
    uint16_t off = uint16_t(page_offset(page) + row * row_bytes + col * cell_bytes);
    vid_poke(video_seg(), off, ch);
    if (attr >= 0) vid_poke(video_seg(), uint16_t(off + 1), uint8_t(attr));
}

// Scrolls the window (r1, c1)-(r2, c2) of the active page by n lines, up or
// down; n = 0 (or more than the window's height) blanks it.
void scroll(bool up, int n, uint8_t attr, int r1, int c1, int r2, int c2) {
    if (r2 > screen_rows - 1) r2 = screen_rows - 1;
    if (c2 > screen_cols - 1) c2 = screen_cols - 1;
    if (r1 > r2 || c1 > c2) return;
    int height = r2 - r1 + 1;
    if (n <= 0 || n > height) n = height;
    uint16_t seg = video_seg(), base = page_offset(bda.page);
    auto at = [&](int r, int c) { return uint16_t(base + r * row_bytes + c * cell_bytes); };
    for (int i = 0; i < height; ++i) {
        int r = up ? r1 + i : r2 - i;
        int src = up ? r + n : r - n;
        for (int c = c1; c <= c2; ++c) {
            bool keep = up ? src <= r2 : src >= r1;
            uint8_t ch = keep ? vid_peek(seg, at(src, c)) : ' ';
            uint8_t a = keep ? vid_peek(seg, uint16_t(at(src, c) + 1)) : attr;
            vid_poke(seg, at(r, c), ch);
            vid_poke(seg, uint16_t(at(r, c) + 1), a);
        }
    }
}

void set_mode(uint8_t mode) {
    ++screen_writes;
    bda.mode = mode == mode_mono ? mode_mono : mode_colour;
    bda.page = 0;
    bda.cursor.fill(0);
    bda.shape_start = bda.mode == mode_mono ? 12 : 6;
    bda.shape_end = bda.mode == mode_mono ? 13 : 7;
    uint16_t seg = video_seg();
    for (uint32_t off = 0; off < 0x8000; off += 2) {
        vid_poke(seg, uint16_t(off), ' ');
        vid_poke(seg, uint16_t(off + 1), 7);
    }
}

void teletype(uint8_t c) {
    int page = bda.page;
    int row = bda.cursor[page] >> 8, col = bda.cursor[page] & 0xFF;
    switch (c) {
    case 7:
        if (host.bell) host.bell();
        return;
    case 8:
        if (col > 0) --col;
        break;
    case 10: ++row; break;
    case 13: col = 0; break;
    default:
        // Like function 09h, nothing lands beyond the page's own cells.
        if (row * screen_cols + col < screen_cells) cell_write(page, row, col, c, -1);
        if (++col == screen_cols) col = 0, ++row;
    }
    // Only a line feed from the last row scrolls; a cursor already below
    // the screen just moves on, as the BIOS's 8-bit row does.
    if (row == screen_rows) {
        // The new line takes the attribute of the cell under the cursor.
        uint8_t attr =
            vid_peek(video_seg(), uint16_t(page_offset(page) + (screen_rows - 1) * row_bytes + col * cell_bytes + 1));
        scroll(true, 1, attr, 0, 0, screen_rows - 1, screen_cols - 1);
        row = screen_rows - 1;
    }
    bda.cursor[page] = uint16_t((row & 0xFF) << 8 | (col & 0xFF));
    ++screen_writes;
}

void bios_video(regs &r) {
    switch (r.ah) {
    case video_set_mode:  // AL mode; the screen cleared, the cursor home
        set_mode(r.al & 0x7F);
        break;
    case video_set_cursor_shape:  // CH start, CL end scan line; start bit 5 hides it
        bda.shape_start = r.ch, bda.shape_end = r.cl;
        ++screen_writes;
        break;
    case video_set_cursor:  // BH page, DH row, DL column
        bda.cursor[r.bh & 7] = r.dx();
        ++screen_writes;
        break;
    case video_read_cursor:  // BH page -> DH row, DL column, CH CL shape
        r.dx(bda.cursor[r.bh & 7]);
        r.ch = bda.shape_start, r.cl = bda.shape_end;
        break;
    case video_scroll_up:    // AL lines (0 blanks), BH blank attribute,
    case video_scroll_down:  // CH CL top left, DH DL bottom right
        scroll(r.ah == video_scroll_up, r.al, r.bh, r.ch, r.cl, r.dh, r.dl);
        break;
    case video_write_char_attr:  // AL char, BH page, BL attribute, CX count
    case video_write_char: {     // AL char, BH page, CX count; attributes kept
        int page = r.bh & 7;
        int row = bda.cursor[page] >> 8, col = bda.cursor[page] & 0xFF;
        // Repeated characters run on along the page from the cursor.
        for (int i = 0, n = r.cx(); i < n; ++i) {
            int cell = row * screen_cols + col + i;
            if (cell >= screen_cells) break;
            cell_write(page, 0, cell, r.al, r.ah == video_write_char_attr ? r.bl : -1);
        }
        break;
    }
    case video_teletype:  // AL char, written at the cursor, which moves on
        teletype(r.al);
        break;
    case video_get_mode:  // -> AL mode, AH columns, BH active page
        r.al = bda.mode, r.ah = screen_cols, r.bh = bda.page;
        break;
    default: break;
    }
}

// Empties the next BIOS buffer entry; returns scan << 8 | char.
uint16_t bios_key_take() {
    uint16_t k = bda.kbuf[bda.khead];
    bda.khead = (bda.khead + 1) % int(bda.kbuf.size());
    --bda.kcount;
    return k;
}

bool dos_key_ready() {
    if (dos_scan_pending >= 0 || bda.kcount > 0) return true;
    pc_deliver();
    return bda.kcount > 0;
}

// The program is waiting for input and nothing is there: let the host idle.
void idle_once() {
    if (host.idle) host.idle();
    pc_deliver();
}

uint8_t dos_read_char() {
    if (dos_scan_pending >= 0) {
        uint8_t s = uint8_t(dos_scan_pending);
        dos_scan_pending = -1;
        return s;
    }
    while (!dos_key_ready())
        idle_once();
    uint16_t k = bios_key_take();
    uint8_t ch = uint8_t(k), scan = uint8_t(k >> 8);
    if (ch == 0 || ch == 0xE0) {
        if (ch == 0xE0 && scan == 0) return ch;
        dos_scan_pending = scan;
        return 0;
    }
    return ch;
}

void dos(regs &r) {
    switch (r.ah) {
    case dos_console_output:  // DL char; only the bell has a sound here
        if (r.dl == 7 && host.bell) host.bell();
        break;
    case dos_read_key:  // -> AL char, waiting for one; no echo
        idle_streak = 0;
        r.al = dos_read_char();
        break;
    case dos_key_status:  // -> AL FFh when a key waits, else 0
        if (dos_key_ready()) {
            idle_streak = 0;
            r.al = 0xFF;
            break;
        }
        // The first empty answers come at once, so that a flush (or two in a
        // row) ends; asking again with still nothing there means the program
        // is waiting.
        if (idle_streak < 3) ++idle_streak;
        if (idle_streak == 3) {
            idle_once();
            if (dos_key_ready()) idle_streak = 0;
        }
        r.al = dos_key_ready() ? 0xFF : 0x00;
        break;
    case dos_set_vector:  // AL vector, vec handler
        vectors[r.al] = r.vec;
        break;
    case dos_get_vector:  // AL vector -> vec handler
        r.vec = vectors[r.al];
        break;
    case dos_get_date: {  // -> CX year, DH month, DL day, AL weekday
        pc_datetime t{1990, 1, 1, 1, 0, 0, 0, 0};
        if (host.now) host.now(t);
        r.cx(uint16_t(t.year));
        r.dh = uint8_t(t.month), r.dl = uint8_t(t.day), r.al = uint8_t(t.weekday);
        break;
    }
    case dos_get_time: {  // -> CH hour, CL minute, DH second, DL hundredths
        pc_datetime t{1990, 1, 1, 1, 0, 0, 0, 0};
        if (host.now) host.now(t);
        r.ch = uint8_t(t.hour), r.cl = uint8_t(t.minute);
        r.dh = uint8_t(t.second), r.dl = uint8_t(t.hundredths);
        break;
    }
    default: break;
    }
}

void bios_timer(regs &) {
    ++bda.ticks;
    regs r;
    vectors[vec_user_tick](r);
}

void bios_keyboard(regs &) {
    if (kport.release) return;
    if (bda.kcount >= int(bda.kbuf.size())) return;  // the BIOS beeps here
    int tail = (bda.khead + bda.kcount) % int(bda.kbuf.size());
    bda.kbuf[tail] = uint16_t(kport.scan << 8 | kport.ch);
    ++bda.kcount;
}

void empty_isr(regs &) {}

void dos_break(regs &r) {
    if (host.terminate) host.terminate(r.al);
}

void raise_hw(int n) {
    if_flag = false;
    regs r;
    vectors[n](r);
    if_flag = true;
}

}  // namespace

// ---- the library's side ------------------------------------------------------

void int86(int n, regs &r) {
    pc_deliver();
    vectors[uint8_t(n)](r);
}

void disable() { if_flag = false; }

void enable() {
    if_flag = true;
    pc_deliver();
}

bool interrupts_enabled() { return if_flag; }

isr getvect(int n) {
    regs r;
    r.ah = dos_get_vector;
    r.al = uint8_t(n);
    int86(vec_dos, r);
    return r.vec;
}

void setvect(int n, isr handler) {
    regs r;
    r.ah = dos_set_vector;
    r.al = uint8_t(n);
    r.vec = handler;
    int86(vec_dos, r);
}

uint8_t inportb(uint16_t port) {
    if (port != port_colour_status) return 0xFF;
    status_port ^= 0x09;
    return status_port;
}

uint16_t video_segment() {
    regs r;
    r.ah = video_get_mode;
    int86(vec_video, r);
    return video_segment_of(r.al);
}

uint8_t vid_peek(uint16_t seg, uint16_t off) {
    uint32_t a = uint32_t(seg) * 16 + off - vid_base;
    return a < vid_size ? video[a] : 0;
}

void vid_poke(uint16_t seg, uint16_t off, uint8_t value) {
    uint32_t a = uint32_t(seg) * 16 + off - vid_base;
    if (a < vid_size) video[a] = value;
    ++screen_writes;
}

void vid_read(uint16_t seg, uint16_t off, uint8_t *dst, size_t n) {
    for (size_t i = 0; i < n; ++i)
        dst[i] = vid_peek(seg, uint16_t(off + i));
}

void vid_write(uint16_t seg, uint16_t off, const uint8_t *src, size_t n) {
    uint32_t a = uint32_t(seg) * 16 + off - vid_base;
    if (a < vid_size && a + n <= vid_size && off + n <= 0x10000) {
        std::memcpy(&video[a], src, n);  // the common case: one block move
        ++screen_writes;
        return;
    }
    for (size_t i = 0; i < n; ++i)
        vid_poke(seg, uint16_t(off + i), src[i]);
}

// ---- the hosts' side ---------------------------------------------------------

void pc_power_on(int mode, const pc_host &h) {
    host = h;
    vectors.fill(empty_isr);
    vectors[vec_timer] = bios_timer;
    vectors[vec_keyboard] = bios_keyboard;
    vectors[vec_video] = bios_video;
    vectors[vec_dos] = dos;
    vectors[vec_break] = dos_break;
    video.fill(0);
    bda = bios_data{};
    set_mode(uint8_t(mode));
    key_event_oldest = key_events_queued = 0;
    kport = {};
    ticks_pending = 0;
    break_pending = -1;
    status_port = 0;
    idle_streak = 0;
    dos_scan_pending = -1;
    if_flag = true;
    in_delivery = false;
}

bool pc_key_event(uint8_t scan, uint8_t ch, bool release) {
    if (key_events_queued == key_events.size()) return false;
    key_events[(key_event_oldest + key_events_queued) % key_events.size()] = {scan, ch, release};
    ++key_events_queued;
    return true;
}

size_t pc_key_events_pending() { return key_events_queued; }

void pc_timer_tick() { ++ticks_pending; }
unsigned pc_ticks_pending() { return ticks_pending; }
void pc_break(int status) { break_pending = status; }

void pc_deliver() {
    if (in_delivery) return;
    in_delivery = true;
    if (host.poll) host.poll();
    while (if_flag) {
        if (ticks_pending > 0) {
            --ticks_pending;
            raise_hw(vec_timer);
        } else if (key_events_queued > 0 &&
                   (key_events[key_event_oldest].release || bda.kcount < int(bda.kbuf.size()))) {
            kport = key_events[key_event_oldest];
            key_event_oldest = (key_event_oldest + 1) % key_events.size();
            --key_events_queued;
            raise_hw(vec_keyboard);
        } else if (break_pending >= 0) {
            regs r;
            r.al = uint8_t(break_pending);
            break_pending = -1;
            in_delivery = false;
            vectors[vec_break](r);
            in_delivery = true;
        } else {
            break;
        }
    }
    in_delivery = false;
}

const uint8_t *pc_screen() {
    uint32_t a = uint32_t(video_seg()) * 16 + page_offset(bda.page) - vid_base;
    return &video[a];
}

int pc_mode() { return bda.mode; }

void pc_cursor(int &row, int &col) {
    row = bda.cursor[bda.page] >> 8;
    col = bda.cursor[bda.page] & 0xFF;
}

void pc_cursor_shape(int &start, int &end) {
    start = bda.shape_start;
    end = bda.shape_end;
}

int pc_bios_keys() { return bda.kcount; }
uint32_t pc_tick_count() { return bda.ticks; }
uint32_t pc_screen_writes() { return screen_writes; }
