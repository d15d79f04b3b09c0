// SPDX-License-Identifier: MIT
// The key decoder: terminal bytes to PC key codes.
#include "host/terminal/key_decoder.h"

#include <cstring>

#include <qox1/keys.h>

#include "host/cp437.h"
#include "host/key_table.h"

namespace qox1::detail {

namespace {

constexpr uint8_t esc = 0x1B;

// Modifier bits as xterm counts them (its parameter is 1 + these).
constexpr int mod_shift = 1, mod_alt = 2, mod_ctrl = 4, mod_meta = 8;

// The code of a key with xterm's modifier bits: Alt (or Meta) before Ctrl
// before Shift, as the PC keyboard has one code for each.
uint16_t pc_key(const key_row *r, int mods) {
    if (!r) return 0;
    key_mod m = (mods & (mod_alt | mod_meta)) ? key_mod::alt
                : (mods & mod_ctrl)           ? key_mod::ctrl
                : (mods & mod_shift)          ? key_mod::shift
                                              : key_mod::alone;
    return code_of(*r, m);
}

// The numbers of a parameter string "n;n;n". False for private forms
// ('<', '?', ...), sub-parameters and numbers past any key's.
struct params {
    int n = 0;
    int v[4] = {0, 0, 0, 0};
};
bool parse_params(const uint8_t *p, size_t len, params &out) {
    if (len == 0) return true;
    out.n = 1;
    for (size_t i = 0; i < len; ++i) {
        uint8_t c = p[i];
        if (c == ';') {
            if (out.n == 4) return false;
            ++out.n;
        } else if (c >= '0' && c <= '9') {
            int &v = out.v[out.n - 1];
            v = v * 10 + (c - '0');
            if (v > 9999) return false;
        } else {
            return false;
        }
    }
    return true;
}

// xterm's modifier parameter: 1 + the modifier bits; absent means none.
int mods_of(int param) { return param >= 1 && param <= 16 ? param - 1 : -1; }

// ESC [ X, ESC [ 1 X or ESC [ 1 ; m X, by the kind of key X names.
uint16_t decode_csi_letter(const key_row &r, const params &p) {
    if (r.kind == key_kind::typing) return p.n == 0 ? code_of(r, key_mod::shift) : 0;  // back tab
    // F1-F4 come this way only with a modifier: ESC [ P alone is no key.
    bool fkey = r.kind == key_kind::function;
    if (p.n == 0) return fkey ? 0 : pc_key(&r, 0);
    if (p.n == 1) return (!fkey && p.v[0] <= 1) ? pc_key(&r, 0) : 0;
    if (p.n != 2 || p.v[0] > 1) return 0;
    int m = mods_of(p.v[1]);
    return m < 0 ? 0 : pc_key(&r, m);
}

uint16_t decode_csi(const params &p, uint8_t final) {
    if (const key_row *r = key_by_final(&key_row::csi, final)) return decode_csi_letter(*r, p);
    if (const key_row *r = key_by_final(&key_row::rxvt, final))  // rxvt: Shift + arrow
        return p.n == 0 ? pc_key(r, mod_shift) : 0;
    if (final != '~' && final != '^' && final != '$' && final != '@') return 0;
    // rxvt marks Ctrl, Shift and both with the final instead.
    if (p.n < 1 || p.n > 2) return 0;
    int m = p.n == 2 ? mods_of(p.v[1]) : 0;
    if (m < 0) return 0;
    if (final == '^') m |= mod_ctrl;
    if (final == '$') m |= mod_shift;
    if (final == '@') m |= mod_ctrl | mod_shift;
    return pc_key(key_by_tilde(p.v[0]), m);
}

uint16_t decode_ss3(const params &p, uint8_t final) {
    // Old xterms put the modifier alone before the final: ESC O 5 D.
    int m = 0;
    if (p.n == 1) m = mods_of(p.v[0]);
    if (p.n == 2) m = p.v[0] <= 1 ? mods_of(p.v[1]) : -1;
    if (p.n > 2 || m < 0) return 0;
    if (const key_row *r = key_by_final(&key_row::ss3, final)) {
        // The keypad in application mode types its characters, unmodified.
        if (r->kind == key_kind::keypad) return p.n == 0 ? code_of(*r, key_mod::alone) : 0;
        return pc_key(r, m);
    }
    if (const key_row *r = key_by_final(&key_row::rxvt, final))  // rxvt: Ctrl + arrow
        return p.n == 0 ? pc_key(r, mod_ctrl) : 0;
    return 0;
}

bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool is_param(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }

// Whether the bytes form one whole sequence the way the decoder splits the
// stream, so that a terminfo string added can ever match.
bool whole_sequence(const uint8_t *s, size_t len) {
    if (len < 3 || s[0] != esc || (s[1] != '[' && s[1] != 'O')) return false;
    if (!is_final(s[len - 1])) return false;
    if (s[1] == '[' && s[2] == '[') return false;
    for (size_t i = 2; i + 1 < len; ++i)
        if (!is_param(s[i]) && !(s[1] == '[' && is_intermediate(s[i]))) return false;
    return true;
}

// The key table's terminfo capabilities, in the order they are looked up.
// Where a description gives two the same string the later one wins: kind by
// kind, the keys' capabilities alone come before those with a modifier.
constexpr size_t terminfo_count = [] {
    size_t n = 0;
    for (const key_row &r : key_table)
        for (const char *c : r.cap)
            n += c != nullptr;
    return n;
}();

constexpr std::array<terminfo_key, terminfo_count + 1> terminfo_list = [] {
    std::array<terminfo_key, terminfo_count + 1> list{};
    size_t n = 0;
    for (key_kind kind : {key_kind::function, key_kind::cursor, key_kind::typing, key_kind::keypad})
        for (bool modified : {false, true})
            for (const key_row &r : key_table)
                for (size_t m = 0; m < r.cap.size(); ++m)
                    if (r.kind == kind && (m != 0) == modified && r.cap[m]) list[n++] = {r.cap[m], r.code[m]};
    list[n] = {nullptr, 0};
    return list;
}();

}  // namespace

const terminfo_key *const terminfo_keys = terminfo_list.data();

key_decoder::key_decoder() {
    for (int i = 0; i < 128; ++i)
        byte_map_[size_t(i)] = char32_t(0x80 + i);
}

void key_decoder::set_backspace(uint8_t byte) { backspace_ = byte; }
void key_decoder::set_utf8(bool utf8) { utf8_ = utf8; }
void key_decoder::set_mouse(bool on) { mouse_ = on; }

void key_decoder::set_byte_map(const char32_t *map) {
    for (size_t i = 0; i < 128; ++i)
        byte_map_[i] = map[i];
}

bool key_decoder::add_sequence(const char *seq, uint16_t key) {
    size_t len = std::strlen(seq);
    entry e;
    if (key == 0 || len > e.bytes.size() || len > seq_.size()) return false;
    std::memcpy(e.bytes.data(), seq, len);
    if (!whole_sequence(e.bytes.data(), len)) return false;
    e.len = len;
    e.key = key;
    for (size_t i = 0; i < entry_count_; ++i)
        if (entries_[i].len == len && std::memcmp(entries_[i].bytes.data(), seq, len) == 0) {
            entries_[i] = e;
            return true;
        }
    if (entry_count_ == entries_.size()) return false;
    entries_[entry_count_++] = e;
    return true;
}

bool key_decoder::take(decoded &event) {
    if (out_count_ == 0) return false;
    event = out_[out_head_];
    out_head_ = (out_head_ + 1) % out_.size();
    --out_count_;
    return true;
}

bool key_decoder::take(uint16_t &key) {
    for (decoded e; take(e);)
        if (e.kind == decoded::key) {
            key = e.code;
            return true;
        }
    return false;
}

void key_decoder::emit(const decoded &event) {
    if (out_count_ == out_.size()) return;
    out_[(out_head_ + out_count_) % out_.size()] = event;
    ++out_count_;
}

void key_decoder::emit(uint16_t key) {
    if (key == 0) return;
    decoded e;
    e.code = key;
    emit(e);
}

// A character: its code page byte, or KEY_UNMAPPED for one the code page
// lacks (a C1 control is no character).
void key_decoder::emit_char(char32_t u) {
    // A character the code page lacks still came from a key: the program
    // hears of it, and can refuse it aloud.
    uint8_t b = cp437_from_unicode(u);
    emit(b ? b : u >= 0xA0 ? KEY_UNMAPPED : 0);
}

bool key_decoder::push(uint8_t b) {
    if (seq_len_ == seq_.size()) return false;
    seq_[seq_len_++] = b;
    return true;
}

uint16_t key_decoder::plain_key(uint8_t b) const {
    if (b == backspace_) return KEY_BS;
    if (b == 0x08 || b == 0x7F) return KEY_CTRL_BS;
    if (b == 0) return KEY_CTRL_2;
    return b;
}

// Esc then a byte within the escape delay: the terminal's way of sending
// Alt with a key, here the key that types the byte, alone or with Shift.
uint16_t key_decoder::alt_key(uint8_t b) const {
    if (b == backspace_ || b == 0x7F) b = KEY_BS;  // either Backspace byte
    const key_row *r = typing_key(b, key_mod::alone);
    if (!r) r = typing_key(b, key_mod::shift);
    return r ? code_of(*r, key_mod::alt) : 0;
}

// A byte with nothing pending.
void key_decoder::start(uint8_t b) {
    seq_len_ = 0;
    intermediate_ = false;
    c1_ = false;
    if (b == esc) {
        push(b);
        state_ = state::esc;
        return;
    }
    state_ = state::ground;
    if (b < 0x80) {
        emit(plain_key(b));
        return;
    }
    if (!utf8_) {
        start_char(byte_map_[b - 0x80]);
        return;
    }
    if (b >= 0xC2 && b <= 0xDF)
        need_ = 1, cp_ = b & 0x1F, cp_min_ = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        need_ = 2, cp_ = b & 0x0F, cp_min_ = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        need_ = 3, cp_ = b & 0x07, cp_min_ = 0x10000;
    else
        return;  // not a lead byte
    state_ = state::utf8;
}

// A byte that cannot continue the pending sequence: that one is dropped,
// and the byte starts afresh.
void key_decoder::restart(uint8_t b) {
    state_ = state::ground;
    start(b);
}

// A whole character from the terminal. The C1 codes that open sequences
// (CSI, SS3, and those of control strings) stand for their Esc forms.
void key_decoder::start_char(char32_t u) {
    switch (u) {
    case 0x9B:  // CSI
    case 0x8F:  // SS3
    case 0x90:  // DCS
    case 0x98:  // SOS
    case 0x9D:  // OSC
    case 0x9E:  // PM
    case 0x9F:  // APC
        seq_len_ = 0;
        intermediate_ = false;
        push(esc);
        push(uint8_t(u - 0x40));
        c1_ = true;
        state_ = u == 0x9B ? state::csi : u == 0x8F ? state::ss3 : state::string;
        string_len_ = 0;
        last_ = 0;
        return;
    default: emit_char(u); return;
    }
}

// Inside a control string: everything up to its terminator (ST as Esc \,
// BEL, or the C1 code 9Ch) is skipped; CAN and SUB cancel it.
void key_decoder::feed_string(uint8_t b) {
    if (state_ == state::string_esc) {
        if (b == '\\') {
            state_ = state::ground;
            return;
        }
        // No string after all: Esc, P and nothing more was Alt+P. Either
        // way this Esc begins something new.
        if (string_len_ == 0 && !c1_) emit(alt_key(seq_[1]));
        start(esc);
        feed(b);
        return;
    }
    bool c1_st = utf8_ ? (last_ == 0xC2 && b == 0x9C) : b == 0x9C;
    if (b == 0x07 || b == 0x18 || b == 0x1A || c1_st) {
        state_ = state::ground;
        return;
    }
    if (b == esc) {
        state_ = state::string_esc;
        return;
    }
    ++string_len_;
    last_ = b;
}

void key_decoder::finish() {
    state_ = state::ground;
    for (size_t i = 0; i < entry_count_; ++i)
        if (entries_[i].len == seq_len_ && std::memcmp(entries_[i].bytes.data(), seq_.data(), seq_len_) == 0) {
            emit(entries_[i].key);
            return;
        }
    uint8_t final = seq_[seq_len_ - 1];
    params p;
    if (!intermediate_ && seq_[1] == '[' && seq_len_ > 3 && seq_[2] == '<' && finish_mouse(final)) return;
    if (intermediate_ || !parse_params(&seq_[2], seq_len_ - 3, p)) return;
    if (seq_[1] == '[') {
        // A mouse report (X10 form) carries three raw bytes after it.
        if (final == 'M' && seq_len_ == 3) {
            need_ = 3;
            state_ = state::skip_bytes;
            return;
        }
        if (final == '~' && p.n == 1 && p.v[0] == 200) {
            pasting_ = true;
            end_matched_ = 0;
            decoded e;
            e.kind = decoded::paste_start;
            emit(e);
            return;
        }
        emit(decode_csi(p, final));
    } else {
        emit(decode_ss3(p, final));
    }
}

namespace {

// A report's button byte (less 32 in the legacy form) as the event it is;
// false for what is no event here (the wheel sideways, buttons 8-11).
bool mouse_action(int cb, bool sgr, bool released, decoded &e) {
    int b = cb & 3;
    if (cb & 128) return false;
    if (cb & 64) {
        if (b > 1 || released) return false;
        e.action = b == 0 ? decoded::wheel_up : decoded::wheel_down;
        e.button = 0;
        return true;
    }
    e.button = uint8_t(b);
    if (cb & 32)
        e.action = decoded::move;
    else if (sgr)
        e.action = released ? decoded::release : decoded::press;
    else
        e.action = b == 3 ? decoded::release : decoded::press;  // the legacy release names no button
    return sgr ? b != 3 || e.action == decoded::move : true;
}

}  // namespace

// ESC [ < b ; x ; y M (press, move, wheel) or m (release): true when the
// sequence was one, whether or not it made an event.
bool key_decoder::finish_mouse(uint8_t final) {
    if (final != 'M' && final != 'm') return false;
    params p;
    if (!parse_params(&seq_[3], seq_len_ - 4, p) || p.n != 3) return true;
    decoded e;
    e.kind = decoded::mouse;
    e.col = p.v[1];
    e.row = p.v[2];
    if (mouse_ && e.col >= 1 && e.row >= 1 && mouse_action(p.v[0], true, final == 'm', e)) emit(e);
    return true;
}

// ESC [ M and three bytes, each its value plus 32: the button, the column
// and the row. A position past what the form can say comes as a byte below
// 33, which is no cell.
void key_decoder::legacy_mouse() {
    decoded e;
    e.kind = decoded::mouse;
    e.col = mouse_bytes_[1] - 32;
    e.row = mouse_bytes_[2] - 32;
    if (mouse_ && e.col >= 1 && e.row >= 1 && mouse_bytes_[0] >= 32 &&
        mouse_action(mouse_bytes_[0] - 32, false, false, e))
        emit(e);
}

// Inside a paste: text up to ESC [ 201 ~, whatever else comes. An Esc that
// does not begin the end is text too.
void key_decoder::feed_paste(uint8_t b) {
    static constexpr uint8_t end[] = {esc, '[', '2', '0', '1', '~'};
    if (end_matched_ == 0 && b != esc) {
        paste_text(b);
        return;
    }
    if (b == end[end_matched_]) {
        if (++end_matched_ < sizeof end) return;
        end_matched_ = 0;
        pasting_ = false;
        state_ = state::ground;
        decoded e;
        e.kind = decoded::paste_end;
        emit(e);
        return;
    }
    size_t taken = end_matched_;
    end_matched_ = 0;
    for (size_t i = 0; i < taken; ++i)
        paste_text(end[i]);
    feed_paste(b);
}

// One byte of pasted text: a character, UTF-8 or the locale's, or a control
// byte as the key it is.
void key_decoder::paste_text(uint8_t b) {
    if (state_ == state::utf8) {
        if ((b & 0xC0) == 0x80) {
            feed_utf8(b);
            return;
        }
        state_ = state::ground;  // cut short: dropped
    }
    if (b < 0x80) {
        emit(plain_key(b));
    } else if (!utf8_) {
        emit_char(byte_map_[b - 0x80]);
    } else {
        bool lead = b >= 0xC2 && b <= 0xF4;
        need_ = b <= 0xDF ? 1 : b <= 0xEF ? 2 : 3;
        cp_ = b & (b <= 0xDF ? 0x1F : b <= 0xEF ? 0x0F : 0x07);
        cp_min_ = b <= 0xDF ? 0x80 : b <= 0xEF ? 0x800 : 0x10000;
        if (lead) state_ = state::utf8;
    }
}

// Bytes arrive in one of the state families below; each feeds its own.
void key_decoder::feed(uint8_t b) {
    if (pasting_) {
        feed_paste(b);
        return;
    }
    switch (state_) {
    case state::ground: start(b); return;
    case state::esc: feed_esc(b); return;
    case state::csi:
    case state::csi_linux:
    case state::ss3: feed_sequence(b); return;
    case state::utf8: feed_utf8(b); return;
    case state::skip_final:
    case state::skip_bytes: feed_skip(b); return;
    case state::string:
    case state::string_esc: feed_string(b); return;
    }
}

// After Esc: a control sequence or string opens, or Esc was Alt with a key.
void key_decoder::feed_esc(uint8_t b) {
    if (b == '[' || b == 'O') {
        push(b);
        state_ = b == '[' ? state::csi : state::ss3;
    } else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
        // OSC, DCS, SOS, PM, APC: a string follows, or (if nothing
        // follows within the escape delay) it was Alt with the key.
        push(b);
        state_ = state::string;
        string_len_ = 0;
        last_ = 0;
    } else if (b == esc) {
        emit(KEY_ESC);  // Esc, Esc: the first one stands alone
    } else if (b >= 0x80) {
        restart(b);
    } else {
        state_ = state::ground;
        emit(alt_key(b));
    }
}

// Inside a CSI or SS3 sequence: parameters and intermediates up to the
// final byte, which names the key.
void key_decoder::feed_sequence(uint8_t b) {
    if (state_ == state::csi_linux) {  // the Linux console's F1-F5: ESC [ [ A-E
        if (const key_row *r = key_by_final(&key_row::linux_console, b)) {
            state_ = state::ground;
            emit(code_of(*r, key_mod::alone));
        } else if (is_final(b) || is_param(b) || is_intermediate(b)) {
            state_ = state::ground;
        } else {
            restart(b);
        }
        return;
    }
    if (state_ == state::ss3) {
        if (is_final(b)) {
            push(b);
            finish();
        } else if (is_param(b)) {
            if (!push(b) || seq_len_ == seq_.size()) state_ = state::skip_final;
        } else {
            restart(b);
        }
        return;
    }
    if (seq_len_ == 2 && b == '[') {
        push(b);
        state_ = state::csi_linux;
    } else if (is_final(b) || (b == '$' && !intermediate_)) {
        push(b);
        finish();
    } else if (is_param(b) || is_intermediate(b)) {
        if (is_param(b) && intermediate_) {
            state_ = state::skip_final;
            return;
        }
        if (is_intermediate(b)) intermediate_ = true;
        if (!push(b) || seq_len_ == seq_.size()) state_ = state::skip_final;
    } else {
        restart(b);
    }
}

// A UTF-8 continuation byte; the character goes out when it is whole and
// valid.
void key_decoder::feed_utf8(uint8_t b) {
    if ((b & 0xC0) != 0x80) {
        restart(b);
        return;
    }
    cp_ = cp_ << 6 | (b & 0x3F);
    if (--need_ > 0) return;
    state_ = state::ground;
    if (cp_ < cp_min_ || cp_ > 0x10FFFF || (cp_ >= 0xD800 && cp_ <= 0xDFFF)) return;
    // Pasted, a C1 code is no sequence's opening.
    if (pasting_)
        emit_char(cp_);
    else
        start_char(cp_);
}

// Bytes that are not a key: a sequence too long to be one (up to its final
// byte) or a mouse report's raw bytes.
void key_decoder::feed_skip(uint8_t b) {
    if (state_ == state::skip_bytes) {
        mouse_bytes_[size_t(3 - need_)] = b;
        if (--need_ <= 0) {
            state_ = state::ground;
            legacy_mouse();
        }
        return;
    }
    if (is_final(b))
        state_ = state::ground;
    else if (!is_param(b) && !is_intermediate(b))
        restart(b);
}

void key_decoder::timeout() {
    if (pasting_) return;
    if (state_ == state::esc) emit(KEY_ESC);
    // Alt+[, Alt+O, Alt+] and the like are the openings of sequences and
    // strings that never came.
    bool opening = (state_ == state::csi || state_ == state::ss3)             ? seq_len_ == 2
                   : (state_ == state::string || state_ == state::string_esc) ? string_len_ == 0
                                                                              : false;
    if (opening && !c1_) emit(alt_key(seq_[1]));
    if (state_ == state::string_esc && string_len_ == 0 && !c1_) emit(KEY_ESC);
    state_ = state::ground;
    seq_len_ = 0;
}

uint8_t backspace_byte(uint8_t erase, uint8_t terminfo) {
    if (erase == 0x08 || erase == 0x7F) return erase;
    return terminfo == 0x08 ? 0x08 : 0x7F;
}

}  // namespace qox1::detail
