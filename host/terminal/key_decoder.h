// SPDX-License-Identifier: MIT
// The terminal's key bytes as PC keys.
//
// A terminal sends a key as one byte, a UTF-8 character or an escape
// sequence (xterm, tmux, rxvt, the Linux console, and whatever terminfo
// names). The decoder turns them into the key codes of the PC keyboard:
// 1-255 a character, 0F00h | scan code an extended key. It is a pure state
// machine: bytes in, keys out, and "the escape delay passed" as an input of
// its own, so that a lone Esc and a sequence that stops short can be told
// apart without a clock. A key it cannot name is dropped whole, and so is
// a control string (OSC, DCS, APC, ...: a terminal's answer to a query).
//
// Besides keys it gives the terminal's mouse reports (SGR, ESC [ < b ; x ; y
// M or m, and the legacy ESC [ M and three bytes), once told to, and the
// marks of a bracketed paste (ESC [ 200 ~ ... ESC [ 201 ~), between which
// every byte is text: an Esc there opens no sequence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qox1::detail {

// A key that a terminal's description (terminfo) may name, by capability:
// the key table's, in the order they are looked up. The list ends with a
// null capability.
struct terminfo_key {
    const char *cap;
    uint16_t key;
};
extern const terminfo_key *const terminfo_keys;

// What the decoder gives: a key, a mouse report, or a paste's mark.
struct decoded {
    enum kind_t : uint8_t { key, mouse, paste_start, paste_end };
    enum action_t : uint8_t { press, release, move, wheel_up, wheel_down };
    kind_t kind = key;
    uint16_t code = 0;  // a key's code
    // A mouse report: the terminal's cell, 1-based; the button (0 left, 1
    // middle, 2 right, 3 none: the legacy form's release says no button,
    // a move none held) and what it did.
    int row = 0, col = 0;
    uint8_t button = 0;
    action_t action = press;
    bool operator==(const decoded &) const = default;
};

class key_decoder {
public:
    key_decoder();

    // The byte the terminal's own Backspace sends (terminfo kbs): that one
    // is Backspace (8), the other of 08h and 7Fh is Ctrl+Backspace (127).
    void set_backspace(uint8_t byte);
    // UTF-8 locale: bytes 80h and up are UTF-8. Otherwise each is a
    // character of a single-byte locale, looked up in the byte map.
    void set_utf8(bool utf8);
    // Unicode of the bytes 80h-FFh in a single-byte locale (128 entries;
    // 0 where a byte stands for nothing). Latin-1 until set.
    void set_byte_map(const char32_t *map);
    // A sequence the terminal's description names (starting with Esc); it
    // wins over the built-in reading of the same bytes. False if it cannot
    // be told apart by its own bytes or the table is full.
    bool add_sequence(const char *seq, uint16_t key);
    // Mouse reports are decoded while on (the terminal was asked for them);
    // off (initially), they are dropped as a key that has no name is.
    void set_mouse(bool on);

    // One byte from the terminal.
    void feed(uint8_t byte);
    // The escape delay passed with no further byte: what is pending ends
    // here (a lone Esc is Esc, a broken sequence is dropped).
    void timeout();
    // True while a sequence is incomplete: call timeout() when no byte
    // follows within the escape delay. Inside a paste nothing waits: its
    // end comes whatever the delay.
    bool waiting() const { return !pasting_ && state_ != state::ground; }
    // Between a paste's start and its end.
    bool pasting() const { return pasting_; }

    // The next event, oldest first; false when there is none. Events beyond
    // the queue's room (taking fewer than one per byte fed) are lost.
    bool take(decoded &event);
    // The next key, passing over mouse reports and paste marks.
    bool take(uint16_t &key);

private:
    enum class state : uint8_t { ground, esc, csi, csi_linux, ss3, utf8, skip_final, skip_bytes, string, string_esc };

    void start(uint8_t b);
    void start_char(char32_t u);
    void feed_esc(uint8_t b);
    void feed_sequence(uint8_t b);
    void feed_utf8(uint8_t b);
    void feed_skip(uint8_t b);
    void feed_string(uint8_t b);
    void restart(uint8_t b);
    bool push(uint8_t b);
    void finish();
    bool finish_mouse(uint8_t final);
    void legacy_mouse();
    void feed_paste(uint8_t b);
    void paste_text(uint8_t b);
    void emit_char(char32_t u);
    void emit(uint16_t key);
    void emit(const decoded &event);
    uint16_t plain_key(uint8_t b) const;
    uint16_t alt_key(uint8_t b) const;

    state state_ = state::ground;
    std::array<uint8_t, 32> seq_{};  // the pending sequence's bytes
    size_t seq_len_ = 0;
    bool intermediate_ = false;
    char32_t cp_ = 0, cp_min_ = 0;
    int need_ = 0;           // UTF-8 continuation bytes or mouse bytes still to come
    size_t string_len_ = 0;  // bytes of a control string so far
    uint8_t last_ = 0;       // the byte before, inside a control string
    bool c1_ = false;        // the pending sequence opened with a C1 code
    bool mouse_ = false;
    std::array<uint8_t, 3> mouse_bytes_{};  // the legacy report's button, column and row
    bool pasting_ = false;
    size_t end_matched_ = 0;  // bytes of the paste's end seen so far

    uint8_t backspace_ = 0x7F;
    bool utf8_ = true;
    std::array<char32_t, 128> byte_map_{};

    struct entry {
        std::array<uint8_t, 16> bytes{};
        size_t len = 0;
        uint16_t key = 0;
    };
    std::array<entry, 64> entries_{};
    size_t entry_count_ = 0;

    std::array<decoded, 256> out_{};
    size_t out_head_ = 0, out_count_ = 0;
};

// Which of 08h and 7Fh the terminal's Backspace key sends: the terminal's
// own erase character where it is one of them (terminfo's kbs is often
// wrong, as with vt100 under a terminal that sends 7Fh), else terminfo's.
// erase is the termios VERASE (0 when unset), terminfo the kbs byte.
uint8_t backspace_byte(uint8_t erase, uint8_t terminfo);

}  // namespace qox1::detail
