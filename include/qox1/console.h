// Console primitives: colour through a hook on the video service, cursor,
// character and string output, clearing, keyboard input and key hooks.
#pragma once

#include <cstdint>

#include <qox1/keys.h>
#include <qox1/pc.h>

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
// Back to the power-on values (no hook, attribute 0); touches no vector.
void scr_reset();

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
