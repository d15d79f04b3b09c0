// SPDX-License-Identifier: MIT
// The mouse and its driver: events queued by the host and raised as
// interrupt 74h, where the driver keeps the position, the buttons and their
// press and release counts and calls the program's event handler; and the
// driver's functions on interrupt 33h. Positions are the driver's pixels of
// a text mode, eight to a cell each way. The machine draws no pointer: a
// display shows its own.
#include "pc/machine.h"

namespace qox1::pc {

using namespace machine;

namespace {

constexpr int buttons_max = 3;
constexpr int x_max = (screen_cols - 1) * mouse_cell_pixels;
constexpr int y_max = (screen_rows - 1) * mouse_cell_pixels;

struct mouse_event {
    int16_t row, col;
    uint8_t buttons;
    int8_t wheel;
    uint32_t number;  // in the order of all input events
};
std::array<mouse_event, 64> events;
size_t event_oldest = 0, events_queued = 0;
mouse_event port{};

// What the driver keeps.
struct mouse_driver_state {
    int fitted = 0;        // buttons of the mouse plugged in; 0 for none
    bool enabled = false;  // reset by the program and not disabled since
    int x = 0, y = 0;
    uint8_t held = 0;
    int show_count = -1;  // the pointer is shown at 0
    int wheel = 0;        // steps since the position was last asked for
    std::array<uint16_t, buttons_max> presses{}, releases{};
    std::array<int16_t, buttons_max> press_x{}, press_y{}, release_x{}, release_y{};
    uint16_t mask = 0;
    isr handler = nullptr;
};
mouse_driver_state m;

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The driver's text-mode positions fall on a cell's top left pixel.
int cell_pixel(int v, int max) { return clamp(v, 0, max) / mouse_cell_pixels * mouse_cell_pixels; }

// Function 00h and 21h: the driver as after loading, its handler gone, the
// pointer hidden in the middle of the screen.
void reset_driver() {
    int fitted = m.fitted;
    uint8_t held = m.held;
    m = mouse_driver_state{};
    m.fitted = fitted;
    m.held = held;
    m.enabled = true;
    m.x = cell_pixel(x_max / 2 + mouse_cell_pixels / 2, x_max);
    m.y = cell_pixel(y_max / 2 + mouse_cell_pixels / 2, y_max);
}

// Function 05h and 06h: one button's count and where it last happened.
void button_data(regs &r, std::array<uint16_t, buttons_max> &counts, const std::array<int16_t, buttons_max> &xs,
                 const std::array<int16_t, buttons_max> &ys) {
    int b = r.bx();
    r.ax(m.held);
    if (b < 0 || b >= buttons_max) {
        r.bx(0), r.cx(0), r.dx(0);
        return;
    }
    r.bx(counts[size_t(b)]);
    r.cx(uint16_t(xs[size_t(b)]));
    r.dx(uint16_t(ys[size_t(b)]));
    counts[size_t(b)] = 0;
}

}  // namespace

namespace machine {

void mouse_power_on() {
    event_oldest = events_queued = 0;
    port = {};
    m = mouse_driver_state{};
}

bool mouse_next(uint32_t &number) {
    if (events_queued == 0) return false;
    number = events[event_oldest].number;
    return true;
}

bool mouse_event_ready() { return events_queued > 0 && bda.kcount < int(bda.kbuf.size()); }

void mouse_event_to_port() {
    port = events[event_oldest];
    event_oldest = (event_oldest + 1) % events.size();
    --events_queued;
}

void mouse_irq(regs &) {
    if (m.fitted == 0) return;
    uint16_t happened = 0;
    int x = cell_pixel(port.col * mouse_cell_pixels, x_max), y = cell_pixel(port.row * mouse_cell_pixels, y_max);
    if (x != m.x || y != m.y) happened |= mouse_moved;
    m.x = x, m.y = y;
    uint8_t now = uint8_t(port.buttons & ((1 << m.fitted) - 1));
    // Bit b of the buttons, and the two event bits for it.
    static constexpr uint16_t pressed_bit[buttons_max] = {mouse_left_pressed, mouse_right_pressed,
                                                          mouse_middle_pressed};
    // Written with the bits changed, not as "was == is" of two bools, which
    // GCC 12 at -O2 compiles as though it were "!was".
    unsigned changed = unsigned(m.held ^ now);
    for (int b = 0; b < buttons_max; ++b) {
        unsigned bit = 1u << b;
        if (!(changed & bit)) continue;
        size_t i = size_t(b);
        if (now & bit) {
            happened |= pressed_bit[b];
            ++m.presses[i];
            m.press_x[i] = int16_t(x), m.press_y[i] = int16_t(y);
        } else {
            happened |= uint16_t(pressed_bit[b] << 1);
            ++m.releases[i];
            m.release_x[i] = int16_t(x), m.release_y[i] = int16_t(y);
        }
    }
    m.held = now;
    if (port.wheel != 0) {
        happened |= mouse_wheel_moved;
        m.wheel = clamp(m.wheel + port.wheel, -128, 127);
    }
    if (!m.enabled || !m.handler || !(happened & m.mask)) return;
    regs r;
    r.ax(uint16_t(happened & m.mask));
    r.bl = m.held;
    r.bh = uint8_t(port.wheel);
    r.cx(uint16_t(m.x));
    r.dx(uint16_t(m.y));
    m.handler(r);
}

void mouse_driver(regs &r) {
    uint16_t function = r.ax();
    if (m.fitted == 0) {
        // No mouse: the reset says so, and nothing else has an effect.
        if (function == mouse_driver_reset) r.ax(0), r.bx(0);
        return;
    }
    switch (function) {
    case mouse_driver_reset:
    case mouse_driver_soft_reset:
        reset_driver();
        r.ax(0xFFFF);
        r.bx(uint16_t(m.fitted));
        break;
    case mouse_driver_show:
        if (m.show_count < 0) ++m.show_count;
        break;
    case mouse_driver_hide: --m.show_count; break;
    case mouse_driver_position:
        r.bl = m.held;
        r.bh = uint8_t(int8_t(m.wheel));
        m.wheel = 0;
        r.cx(uint16_t(m.x));
        r.dx(uint16_t(m.y));
        break;
    case mouse_driver_move_to:
        m.x = cell_pixel(int16_t(r.cx()), x_max);
        m.y = cell_pixel(int16_t(r.dx()), y_max);
        break;
    case mouse_driver_presses: button_data(r, m.presses, m.press_x, m.press_y); break;
    case mouse_driver_releases: button_data(r, m.releases, m.release_x, m.release_y); break;
    case mouse_driver_set_handler:
        m.mask = r.cx();
        m.handler = r.vec;
        break;
    case mouse_driver_wheel_api:
        r.ax(0x574D);
        r.bx(0);
        r.cx(1);
        break;
    case mouse_driver_disable:
        m.enabled = false;
        r.ax(mouse_driver_disable);
        r.vec = mouse_driver;
        break;
    case mouse_driver_enable:
        m.enabled = true;
        r.ax(mouse_driver_enable);
        break;
    default:
        if (host.unknown_service) host.unknown_service(vec_mouse, function);
        break;
    }
}

}  // namespace machine

void pc_mouse_attach(int buttons) {
    m.fitted = clamp(buttons, 0, buttons_max);
    m.held = 0;
    if (m.fitted == 0) m.enabled = false;
}

bool pc_mouse_event(int row, int col, uint8_t buttons, int wheel) {
    if (events_queued == events.size()) return false;
    mouse_event e{int16_t(clamp(row, 0, screen_rows - 1)), int16_t(clamp(col, 0, screen_cols - 1)), buttons,
                  int8_t(clamp(wheel, -127, 127)), input_number()};
    events[(event_oldest + events_queued) % events.size()] = e;
    ++events_queued;
    return true;
}

size_t pc_mouse_events_pending() { return events_queued; }
size_t pc_mouse_room() { return events.size() - events_queued; }
bool pc_mouse_active() { return m.fitted > 0 && m.enabled; }

}  // namespace qox1::pc
