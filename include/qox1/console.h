// Console primitives: colour through a hook on the video service, cursor,
// character and string output, clearing, keyboard input and key hooks.
#pragma once

#include <cstdint>

#include <qox1/pc.h>

// ---- key codes ------------------------------------------------------------
// 0 no key; 1-255 a character; 0F00h | scan code an extended key.
constexpr uint16_t KEY_BS = 8;
constexpr uint16_t KEY_ENTER = 13;
constexpr uint16_t KEY_ESC = 27;
constexpr uint16_t KEY_CTRL_BS = 127;
constexpr uint16_t KEY_F1 = 0x0F3B;
constexpr uint16_t KEY_F2 = 0x0F3C;
constexpr uint16_t KEY_HOME = 0x0F47;
constexpr uint16_t KEY_UP = 0x0F48;
constexpr uint16_t KEY_PGUP = 0x0F49;
constexpr uint16_t KEY_LEFT = 0x0F4B;
constexpr uint16_t KEY_RIGHT = 0x0F4D;
constexpr uint16_t KEY_END = 0x0F4F;
constexpr uint16_t KEY_DOWN = 0x0F50;
constexpr uint16_t KEY_PGDN = 0x0F51;
constexpr uint16_t KEY_INS = 0x0F52;
constexpr uint16_t KEY_DEL = 0x0F53;
constexpr uint16_t KEY_CTRL_LEFT = 0x0F73;
constexpr uint16_t KEY_CTRL_RIGHT = 0x0F74;

// A key handler: when `key` is read where a hook list is consulted, the
// handler runs instead of the key's usual action.
struct key_hook {
    uint16_t key;
    void (*handler)();
};

// ---- the colour hook's state ------------------------------------------------
extern isr prev_video_vector;  // the video vector found when the hook went in
extern uint8_t cur_attr;       // the attribute the hook writes into requests
extern uint8_t colour_flag;    // 0 monochrome adapter, FFh colour adapter
void video_hook(regs &r);

// ---- screen -------------------------------------------------------------------
void scr_color(int fg, int bg);
void scr_goto(int row, int col);
int scr_where();
void scr_putc(int ch);
void scr_puts(const char *s);
void scr_clear();
void scr_clear_area(int r1, int c1, int r2, int c2);
void cursor_line();
void cursor_block();
void cursor_hide();

// ---- keyboard -----------------------------------------------------------------
int key_get();
void key_flush();
int key_wait();
int key_echo_upper();
int hook_dispatch(int key, key_hook *const *hooks);

// ---- buffers ------------------------------------------------------------------
void buf_clear(void *buf, int n);
void buf_fill(void *buf, int n, char ch);
