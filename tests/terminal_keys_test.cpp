// SPDX-License-Identifier: MIT
// The terminal host's key decoder: terminal bytes in, PC key codes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <qox1/keys.h>
#include "host/key_table.h"
#include "host/terminal/key_decoder.h"

using namespace qox1::detail;

namespace {

using keys = std::vector<uint16_t>;

// Empties the decoder's queue in the order the keys came out. A sequence still half read is not in
// that queue, so draining in the middle of one gives nothing and does not disturb it; the escape
// delay test relies on this.
keys drain(key_decoder &d) {
    keys out;
    // take() fills k and says whether there was a key, so the loop needs no step of its own and
    // ends at the first false.
    for (uint16_t k; d.take(k);)
        out.push_back(k);
    return out;
}

// Feeds each chunk in turn with the escape delay passing after each, as a
// person's keys arrive.
keys decode(std::initializer_list<std::string> chunks, uint8_t backspace = 0x7F) {
    // One decoder serves all chunks, so the state left by one chunk meets the next. A fresh one
    // per call keeps test cases from touching each other.
    key_decoder d;
    d.set_backspace(backspace);
    keys out;
    for (const std::string &chunk : chunks) {
        for (char c : chunk)
            d.feed(uint8_t(c));
        // Stands for the pause after the chunk. It settles what is still pending: a lone Esc
        // becomes KEY_ESC, Esc [ becomes Alt+[, and a sequence cut short is dropped. Since it runs
        // after the last chunk too, nothing is left undecided when decode() returns.
        d.timeout();
        keys got = drain(d);
        out.insert(out.end(), got.begin(), got.end());
    }
    return out;
}

// One row: bytes fed in one go, followed by the escape delay, must give exactly the keys in want.
// An empty want says that the bytes are swallowed without any key.
struct key_case {
    const char *what;
    // A std::string, not a character pointer, so that a row can hold a NUL byte: the Ctrl+@ row is
    // one byte of zero, which a plain literal would turn into an empty string.
    std::string bytes;
    keys want;
};

// Two tests read this table: one decodes each row alone, the other joins rows at random. Where a
// hex escape is followed by a character that is itself a hex digit, the literal is split in two,
// because the compiler takes as many hex digits as it finds: "\x1b" "1" is Esc and 1, while
// written together they would be one escape with the value 1B1h.
const key_case key_cases[] = {
    // Cursor keys, normal and application mode
    {"up", "\x1b[A", {KEY_UP}},
    {"down", "\x1b[B", {KEY_DOWN}},
    {"right", "\x1b[C", {KEY_RIGHT}},
    {"left", "\x1b[D", {KEY_LEFT}},
    {"up ss3", "\x1bOA", {KEY_UP}},
    {"left ss3", "\x1bOD", {KEY_LEFT}},
    // Home and End in every spelling
    {"home csi H", "\x1b[H", {KEY_HOME}},
    {"end csi F", "\x1b[F", {KEY_END}},
    {"home ss3", "\x1bOH", {KEY_HOME}},
    {"end ss3", "\x1bOF", {KEY_END}},
    {"home vt220", "\x1b[1~", {KEY_HOME}},
    {"end vt220", "\x1b[4~", {KEY_END}},
    {"home rxvt", "\x1b[7~", {KEY_HOME}},
    {"end rxvt", "\x1b[8~", {KEY_END}},
    {"home 1;1H", "\x1b[1H", {KEY_HOME}},
    // The editing pad
    {"insert", "\x1b[2~", {KEY_INS}},
    {"delete", "\x1b[3~", {KEY_DEL}},
    {"page up", "\x1b[5~", {KEY_PGUP}},
    {"page down", "\x1b[6~", {KEY_PGDN}},
    // Function keys
    {"f1 ss3", "\x1bOP", {KEY_F1}},
    {"f2 ss3", "\x1bOQ", {KEY_F2}},
    {"f1 vt220", "\x1b[11~", {KEY_F1}},
    {"f2 vt220", "\x1b[12~", {KEY_F2}},
    {"f1 linux", "\x1b[[A", {KEY_F1}},
    {"f2 linux", "\x1b[[B", {KEY_F2}},
    {"f3", "\x1b[13~", {KEY_F3}},
    {"f5", "\x1b[15~", {KEY_F5}},
    {"f6", "\x1b[17~", {KEY_F6}},
    {"f10", "\x1b[21~", {KEY_F10}},
    {"f12", "\x1b[24~", {KEY_F12}},
    // Modifiers, xterm style (tmux sends the same)
    {"ctrl left", "\x1b[1;5D", {KEY_CTRL_LEFT}},
    {"ctrl right", "\x1b[1;5C", {KEY_CTRL_RIGHT}},
    {"ctrl home", "\x1b[1;5H", {KEY_CTRL_HOME}},
    {"ctrl page up", "\x1b[5;5~", {KEY_CTRL_PGUP}},
    {"shift left is left", "\x1b[1;2D", {KEY_LEFT}},
    {"shift ctrl right", "\x1b[1;6C", {KEY_CTRL_RIGHT}},
    {"alt left", "\x1b[1;3D", {KEY_ALT_LEFT}},
    {"shift f1", "\x1b[1;2P", {KEY_SHIFT_F1}},
    {"ctrl f2", "\x1b[12;5~", {KEY_CTRL_F2}},
    {"alt f4", "\x1b[1;3S", {KEY_ALT_F4}},
    {"shift f11", "\x1b[23;2~", {KEY_SHIFT_F11}},
    {"ctrl f12", "\x1b[24;5~", {KEY_CTRL_F12}},
    {"meta f12 is alt", "\x1b[24;9~", {KEY_ALT_F12}},
    {"ctrl insert", "\x1b[2;5~", {KEY_CTRL_INS}},
    {"alt delete", "\x1b[3;3~", {KEY_ALT_DEL}},
    {"alt page down", "\x1b[6;3~", {KEY_ALT_PGDN}},
    {"ctrl end", "\x1b[1;5F", {KEY_CTRL_END}},
    {"alt up", "\x1b[1;3A", {KEY_ALT_UP}},
    {"keypad 5", "\x1b[E", {KEY_PAD5}},
    {"ctrl keypad 5", "\x1b[1;5E", {KEY_CTRL_PAD5}},
    {"alt keypad 5 is no key", "\x1b[1;3E", {}},
    {"old xterm ctrl left", "\x1bO5D", {KEY_CTRL_LEFT}},
    // rxvt's own forms
    {"rxvt ctrl left", "\x1bOd", {KEY_CTRL_LEFT}},
    {"rxvt ctrl right", "\x1bOc", {KEY_CTRL_RIGHT}},
    {"rxvt shift left", "\x1b[d", {KEY_LEFT}},
    {"rxvt ctrl delete", "\x1b[3^", {KEY_CTRL_DEL}},
    {"rxvt shift insert", "\x1b[2$", {KEY_INS}},
    {"back tab", "\x1b[Z", {KEY_SHIFT_TAB}},
    // Keypad in application mode
    {"keypad enter", "\x1bOM", {KEY_ENTER}},
    {"keypad 7", "\x1bOw", {'7'}},
    {"keypad minus", "\x1bOm", {'-'}},
    // Single bytes
    {"terminal backspace", "\x7f", {KEY_BS}},
    {"other backspace byte", "\x08", {KEY_CTRL_BS}},
    {"enter", "\r", {KEY_ENTER}},
    {"tab", "\t", {KEY_TAB}},
    {"ctrl c is a character", "\x03", {3}},
    {"ctrl z is a character", "\x1a", {26}},
    {"ctrl @", std::string(1, '\0'), {KEY_CTRL_2}},
    {"letters", "aZ9", {'a', 'Z', '9'}},
    // Esc alone, and Alt as Esc + key
    {"lone esc", "\x1b", {KEY_ESC}},
    {"esc esc", "\x1b\x1b", {KEY_ESC, KEY_ESC}},
    {"alt x", "\x1bx", {KEY_ALT_X}},
    {"alt X", "\x1bX", {KEY_ALT_X}},
    {"alt 1",
     "\x1b"
     "1",
     {KEY_ALT_1}},
    {"alt =", "\x1b=", {KEY_ALT_EQUALS}},
    {"alt !", "\x1b!", {KEY_ALT_1}},
    {"alt backspace", "\x1b\x7f", {KEY_ALT_BS}},
    {"alt enter", "\x1b\r", {KEY_ALT_ENTER}},
    {"alt tab", "\x1b\t", {KEY_ALT_TAB}},
    {"alt [", "\x1b[", {KEY_ALT_LBRACKET}},
    {"alt O", "\x1bO", {KEY_ALT_O}},
    // UTF-8 characters that code page 437 has, and those it has not
    {"e acute", "\xc3\xa9", {0x82}},
    {"one half", "\xc2\xbd", {0xAB}},
    {"box line", "\xe2\x94\x82", {0xB3}},
    {"no-break space", "\xc2\xa0", {0xFF}},
    {"euro sign, which the code page lacks", "\xe2\x82\xac", {KEY_UNMAPPED}},
    {"smiley glyph is not ctrl a", "\xe2\x98\xba", {KEY_UNMAPPED}},
    {"emoji, which the code page lacks", "\xf0\x9f\x98\x80", {KEY_UNMAPPED}},
    {"a C1 control in UTF-8 is no character", "\xc2\x85", {}},
    {"overlong dropped", "\xc0\xa9\xe0\x80\xa9", {}},
    {"surrogate dropped", "\xed\xa0\x80", {}},
    {"stray continuation dropped", "\xa9", {}},
    {"utf-8 cut short, then a",
     "\xc3"
     "a",
     {'a'}},
    // What is no key at all
    {"unknown tilde number", "\x1b[99~", {}},
    {"device attributes reply", "\x1b[?1;2c", {}},
    {"sgr mouse report", "\x1b[<0;10;5M", {}},
    {"x10 mouse report then a", "\x1b[M !!a", {'a'}},
    {"focus in", "\x1b[I", {}},
    {"paste brackets around text", "\x1b[200~hi\x1b[201~", {'h', 'i'}},
    {"cursor report", "\x1b[12;40R", {}},
    {"f1 with no modifier number", "\x1b[P", {}},
    {"sequence with intermediate", "\x1b[2 q", {}},
    {"too long", "\x1b[" + std::string(100, '1') + "~x", {'x'}},
    // Control strings: a terminal's answers, skipped whole
    {"osc colour reply ended by bel", "\x1b]11;rgb:0000/0000/0000\x07", {}},
    {"osc reply ended by st, then a", "\x1b]11;rgb:0/0/0\x1b\\a", {'a'}},
    {"dcs reply", "\x1bP1$r0m\x1b\\", {}},
    {"apc reply", "\x1b_Gi=1;OK\x1b\\", {}},
    {"sos and pm", "\x1bXtext\x1b\\\x1b^more\x1b\\", {}},
    {"utf-8 in a title is no terminator", "\x1b]2;\xc5\x9c\xc3\xa9\x07x", {'x'}},
    {"long string", "\x1b]52;c;" + std::string(3000, 'Q') + "\x07z", {'z'}},
    {"string cancelled by can", "\x1b]2;abc\x18x", {'x'}},
    {"unterminated string, then a key", "\x1b]2;abc\x1b[A", {KEY_UP}},
    {"alt ]", "\x1b]", {KEY_ALT_RBRACKET}},
    {"alt p", "\x1bP", {KEY_ALT_P}},
    {"alt p twice", "\x1bP\x1bP", {KEY_ALT_P, KEY_ALT_P}},
    {"alt p, then esc", "\x1bP\x1b", {KEY_ALT_P, KEY_ESC}},
    {"empty string", "\x1bP\x1b\\", {}},
    // C1 codes (UTF-8) for the Esc forms
    {"c1 csi",
     "\xc2\x9b"
     "A",
     {KEY_UP}},
    {"c1 csi with parameters",
     "\xc2\x9b"
     "1;5D",
     {KEY_CTRL_LEFT}},
    {"c1 ss3", "\xc2\x8fP", {KEY_F1}},
    {"c1 osc ended by c1 st",
     "\xc2\x9d"
     "2;t\xc2\x9cx",
     {'x'}},
    {"c1 csi alone is no alt key", "\xc2\x9b", {}},
    // Broken sequences give way to what follows
    {"esc restarts a sequence", "\x1b[1\x1b[A", {KEY_UP}},
    {"control byte breaks a sequence", "\x1b[1\r", {KEY_ENTER}},
    {"back to back", "\x1b[A\x1bOB\x1b[1;5Dq", {KEY_UP, KEY_DOWN, KEY_CTRL_LEFT, 'q'}},
};

// Each row goes in as a single chunk, so no pause falls inside it. That is what makes Esc followed
// by x come out as Alt+X here and not as two keys.
TEST(terminal_keys_test, decodes_terminal_sequences) {
    for (const key_case &c : key_cases)
        EXPECT_EQ(decode({c.bytes}), c.want) << c.what;
}

// Alt with a key that types a character: the name of every such key.
TEST(terminal_keys_test, alt_with_each_typing_key_gives_its_named_key) {
    // The characters are those typed without Shift. Shifted ones give the same Alt key, as the
    // rows for Alt+X in capitals and Alt+! in key_cases show.
    const struct {
        char c;
        uint16_t key;
    } alts[] = {
        {'q', KEY_ALT_Q},         {'w', KEY_ALT_W},      {'e', KEY_ALT_E},         {'r', KEY_ALT_R},
        {'t', KEY_ALT_T},         {'y', KEY_ALT_Y},      {'u', KEY_ALT_U},         {'i', KEY_ALT_I},
        {'o', KEY_ALT_O},         {'p', KEY_ALT_P},      {'a', KEY_ALT_A},         {'s', KEY_ALT_S},
        {'d', KEY_ALT_D},         {'f', KEY_ALT_F},      {'g', KEY_ALT_G},         {'h', KEY_ALT_H},
        {'j', KEY_ALT_J},         {'k', KEY_ALT_K},      {'l', KEY_ALT_L},         {'z', KEY_ALT_Z},
        {'x', KEY_ALT_X},         {'c', KEY_ALT_C},      {'v', KEY_ALT_V},         {'b', KEY_ALT_B},
        {'n', KEY_ALT_N},         {'m', KEY_ALT_M},      {'1', KEY_ALT_1},         {'2', KEY_ALT_2},
        {'3', KEY_ALT_3},         {'4', KEY_ALT_4},      {'5', KEY_ALT_5},         {'6', KEY_ALT_6},
        {'7', KEY_ALT_7},         {'8', KEY_ALT_8},      {'9', KEY_ALT_9},         {'0', KEY_ALT_0},
        {'-', KEY_ALT_MINUS},     {'=', KEY_ALT_EQUALS}, {'[', KEY_ALT_LBRACKET},  {']', KEY_ALT_RBRACKET},
        {';', KEY_ALT_SEMICOLON}, {'\'', KEY_ALT_QUOTE}, {'`', KEY_ALT_BACKQUOTE}, {'\\', KEY_ALT_BACKSLASH},
        {',', KEY_ALT_COMMA},     {'.', KEY_ALT_PERIOD}, {'/', KEY_ALT_SLASH},
    };
    // The Esc is made a std::string first so that + appends the character; on a bare literal it
    // would move the pointer instead.
    for (auto a : alts)
        EXPECT_EQ(decode({std::string("\x1b") + a.c}), keys{a.key}) << "Alt+" << a.c;
}

// xterm's modifier parameter is 1 + Shift 1, Alt 2, Ctrl 4, Meta 8. The PC
// has one code for a key with Alt (Meta too), else with Ctrl, else with Shift.
TEST(terminal_keys_test, modifier_parameters_pick_the_pc_code) {
    // By parameter 0-17: - no key, 1 alone, s Shift, c Ctrl, A Alt.
    const std::string which = "-1sAAccAAAAAAAAAA-";
    // The four codes are what the PC gives for the key alone and with each modifier. A 0 means
    // there is no such key: keypad 5 with Alt has no code. Cursor and editing keys repeat their
    // plain code under shift, function keys have one of their own.
    const struct {
        const char *form;  // the parameter as %d
        uint16_t alone, shift, ctrl, alt;
    } forms[] = {
        {"\x1b[1;%dA", KEY_UP, KEY_UP, KEY_CTRL_UP, KEY_ALT_UP},
        {"\x1b[1;%dH", KEY_HOME, KEY_HOME, KEY_CTRL_HOME, KEY_ALT_HOME},
        {"\x1b[1;%dE", KEY_PAD5, KEY_PAD5, KEY_CTRL_PAD5, 0},
        {"\x1b[1;%dP", KEY_F1, KEY_SHIFT_F1, KEY_CTRL_F1, KEY_ALT_F1},
        {"\x1b[3;%d~", KEY_DEL, KEY_DEL, KEY_CTRL_DEL, KEY_ALT_DEL},
        {"\x1b[6;%d~", KEY_PGDN, KEY_PGDN, KEY_CTRL_PGDN, KEY_ALT_PGDN},
        {"\x1b[15;%d~", KEY_F5, KEY_SHIFT_F5, KEY_CTRL_F5, KEY_ALT_F5},
        {"\x1b[24;%d~", KEY_F12, KEY_SHIFT_F12, KEY_CTRL_F12, KEY_ALT_F12},
        {"\x1bO%dD", KEY_LEFT, KEY_LEFT, KEY_CTRL_LEFT, KEY_ALT_LEFT},
        {"\x1bO1;%dS", KEY_F4, KEY_SHIFT_F4, KEY_CTRL_F4, KEY_ALT_F4},
    };
    // Parameters 0 and 17 lie just outside the valid range and must give no key, which is why the
    // loop covers the whole of which and not just 1 to 16.
    for (const auto &f : forms)
        for (int param = 0; param < int(which.size()); ++param) {
            // Ample room: the longest form here, with a two-digit parameter, takes 8 characters
            // and the closing NUL.
            char seq[32];
            std::snprintf(seq, sizeof seq, f.form, param);
            char w = which[size_t(param)];
            // Parameter 6 is 1 + 5, Shift and Ctrl, so which[6] is c and the Ctrl code is wanted.
            // Parameter 4 is 1 + 3, Shift and Alt, so which[4] is A and Alt wins. The dash at
            // either end falls through to 0.
            uint16_t want = w == '1' ? f.alone : w == 's' ? f.shift : w == 'c' ? f.ctrl : w == 'A' ? f.alt : 0;
            // A wanted 0 must become an empty list; keys{0} would ask for one key with code 0.
            EXPECT_EQ(decode({seq}), want ? keys{want} : keys{}) << f.form << " with " << param;
        }
}

// Every sequence a row of the key table names gives that row's key.
TEST(terminal_keys_test, each_key_of_the_table_comes_from_its_sequences) {
    // The expected codes come from the table itself through code_of(), so this checks that the
    // decoder and the table agree. Whether the table's codes are the right ones is left to the
    // tests with literal expectations.
    for (const key_row &r : key_table) {
        // Decodes one sequence and compares it with the row's code under the given modifier, where
        // 0 again means no key. The failure message prints ESC as a word and drops the first byte,
        // so that a raw Esc does not reach the reader's terminal.
        auto expect = [&r](const std::string &seq, key_mod m) {
            uint16_t want = code_of(r, m);
            EXPECT_EQ(decode({seq}), want ? keys{want} : keys{}) << r.name << ": ESC" << seq.substr(1);
        };
        // These are built for every row, also where the field is 0 and the string holds a single
        // NUL. The conditions below keep such strings from being fed.
        const std::string csi(1, r.csi), ss3(1, r.ss3), rxvt(1, r.rxvt), linux_console(1, r.linux_console);
        // A typing key's CSI form stands for the key with Shift, as Esc [ Z does for back tab.
        if (r.csi && r.kind == key_kind::typing) expect("\x1b[" + csi, key_mod::shift);
        // Function keys are tried in CSI form with a modifier parameter, since without one the
        // form is no key: Esc [ P gives nothing in key_cases. The 5 is 1 + 4, Ctrl.
        if (r.csi && r.kind == key_kind::function) expect("\x1b[1;5" + csi, key_mod::ctrl);
        // Cursor keys take both the bare form and one with a parameter; 3 is 1 + 2, Alt.
        if (r.csi && r.kind == key_kind::cursor) {
            expect("\x1b[" + csi, key_mod::alone);
            expect("\x1b[1;3" + csi, key_mod::alt);
        }
        if (r.ss3) expect("\x1bO" + ss3, key_mod::alone);
        // The older form puts the modifier straight after the O, with no 1; before it: 2 is 1 + 1,
        // Shift. Keypad rows are tried without a modifier only.
        if (r.ss3 && r.kind != key_kind::keypad) expect("\x1bO2" + ss3, key_mod::shift);
        // For rxvt's byte the opening tells the modifier: after Esc [ it means Shift, after Esc O
        // it means Ctrl. Esc [ d is thus Left with Shift and Esc O d is Left with Ctrl.
        if (r.rxvt) {
            expect("\x1b[" + rxvt, key_mod::shift);
            expect("\x1bO" + rxvt, key_mod::ctrl);
        }
        if (r.linux_console) expect("\x1b[[" + linux_console, key_mod::alone);
        // A key may have several tilde numbers, as Home has 1 and 7; a 0 marks an unused place in
        // the row and is skipped. For each number the last byte matters: ~ is the key alone or
        // with a parameter, ^ is rxvt's Ctrl form.
        for (int n : r.tilde) {
            if (n == 0) continue;
            expect("\x1b[" + std::to_string(n) + "~", key_mod::alone);
            expect("\x1b[" + std::to_string(n) + "^", key_mod::ctrl);
            expect("\x1b[" + std::to_string(n) + ";3~", key_mod::alt);
        }
    }
}

// An Esc byte may be the Esc key or the start of something longer, and only time tells them apart.
// decode() lets the delay pass after each chunk, so where a string is split decides the outcome.
TEST(terminal_keys_test, escape_delay_separates_esc_from_alt) {
    EXPECT_EQ(decode({"\x1b", "x"}), (keys{KEY_ESC, 'x'})) << "Esc, a pause, then x";
    EXPECT_EQ(decode({"\x1bx"}), (keys{KEY_ALT_X})) << "Esc and x together are Alt+X";
    // Without the pause the a would be taken as the last byte of the sequence and vanish with it.
    // After the pause it stands alone and is typed.
    EXPECT_EQ(decode({"\x1b[1;", "a"}), (keys{'a'})) << "a sequence cut short is dropped";
    EXPECT_EQ(decode({"\x1b", "\x1b[B"}), (keys{KEY_ESC, KEY_DOWN}));

    // Nothing comes out of a sequence until it is complete or the delay passes.
    key_decoder d;
    // Fed by hand and not through decode(), which would let the delay pass and drop the unfinished
    // sequence.
    for (char c : std::string("\x1b[1;5"))
        d.feed(uint8_t(c));
    // waiting() tells the host that something is pending which the escape delay would settle. It
    // has to be true here although there is no key to take yet.
    EXPECT_TRUE(d.waiting());
    EXPECT_TRUE(drain(d).empty());
    d.feed('D');
    // The last byte completes the sequence at once, so the key is ready with no call to timeout().
    EXPECT_FALSE(d.waiting());
    EXPECT_EQ(drain(d), (keys{KEY_CTRL_LEFT}));
}

// Two bytes can mean Backspace. The one the terminal is set to gives KEY_BS and the other gives
// KEY_CTRL_BS, so swapping the setting swaps the two keys and neither byte is lost.
TEST(terminal_keys_test, backspace_follows_the_terminal) {
    EXPECT_EQ(decode({"\x08\x7f"}, 0x08), (keys{KEY_BS, KEY_CTRL_BS}));
    EXPECT_EQ(decode({"\x08\x7f"}, 0x7F), (keys{KEY_CTRL_BS, KEY_BS}));
}

// The terminal's erase character decides if it is 08h or 7Fh. With any other value, such as 00h or
// 15h, the terminfo byte is used, and if that says nothing either the answer is 7Fh.
TEST(terminal_keys_test, erase_character_decides_backspace) {
    const struct {
        uint8_t erase, terminfo, want;
    } cases[] = {
        {0x7F, 0x08, 0x7F},                      // vt100's kbs under a terminal sending 7Fh
        {0x08, 0x7F, 0x08}, {0x00, 0x08, 0x08},  // no erase character: terminfo
        {0x00, 0x7F, 0x7F}, {0x15, 0x08, 0x08},  // erase set to something no Backspace sends
        {0x00, 0x00, 0x7F},                      // neither says
    };
    for (const auto &c : cases)
        EXPECT_EQ(backspace_byte(c.erase, c.terminfo), c.want) << int(c.erase) << " " << int(c.terminfo);
}

// Sequences from the terminal's description are added on top of the built-in ones and take
// precedence where both know the same bytes. The return value says whether a sequence was
// accepted.
TEST(terminal_keys_test, terminfo_sequences_win) {
    key_decoder d;
    EXPECT_TRUE(d.add_sequence("\x1b[25~", KEY_F1));  // no built-in key
    EXPECT_TRUE(d.add_sequence("\x1b[H", KEY_END));   // overrides the built-in Home
    EXPECT_TRUE(d.add_sequence("\x1bOx", KEY_UP));
    // The three refusals share a reason: accepting them would harm ordinary input. A bare Esc
    // would match before any longer sequence could, plain letters would no longer be typed, and a
    // sequence without a final byte could not be told from the beginning of a longer one.
    EXPECT_FALSE(d.add_sequence("\x1b", KEY_UP)) << "a prefix of every sequence";
    EXPECT_FALSE(d.add_sequence("ab", KEY_UP)) << "plain bytes are characters";
    EXPECT_FALSE(d.add_sequence("\x1b[1;5", KEY_UP)) << "no final byte: never complete";
    // All four go in without a pause, so each has to end by its own last byte. The final Esc [ A
    // was not added and shows that built-in sequences still work beside the added ones.
    for (char c : std::string("\x1b[25~\x1b[H\x1bOx\x1b[A"))
        d.feed(uint8_t(c));
    EXPECT_EQ(drain(d), (keys{KEY_F1, KEY_END, KEY_UP, KEY_UP}));
}

// The capabilities a terminal's description is asked for, each with its
// key, in this order among any others: where two strings are the same the
// later wins, so a modified key's over its key's alone.
TEST(terminal_keys_test, terminfo_capabilities_name_their_keys_in_order) {
    const std::pair<std::string, uint16_t> want[] = {
        {"kf1", KEY_F1},         {"kf2", KEY_F2},     {"kf3", KEY_F3},          {"kf4", KEY_F4},
        {"kf5", KEY_F5},         {"kf6", KEY_F6},     {"kf7", KEY_F7},          {"kf8", KEY_F8},
        {"kf9", KEY_F9},         {"kf10", KEY_F10},   {"kf11", KEY_F11},        {"kf12", KEY_F12},
        {"khome", KEY_HOME},     {"kcuu1", KEY_UP},   {"kpp", KEY_PGUP},        {"kcub1", KEY_LEFT},
        {"kcuf1", KEY_RIGHT},    {"kend", KEY_END},   {"kcud1", KEY_DOWN},      {"knp", KEY_PGDN},
        {"kich1", KEY_INS},      {"kdch1", KEY_DEL},  {"kLFT5", KEY_CTRL_LEFT}, {"kRIT5", KEY_CTRL_RIGHT},
        {"kcbt", KEY_SHIFT_TAB}, {"kent", KEY_ENTER},
    };
    // Copied into pairs so that a capability and its key are compared together: the right name
    // with the wrong key counts as missing.
    std::vector<std::pair<std::string, uint16_t>> got;
    // The list has no length; an entry with a null cap ends it.
    for (const terminfo_key *k = terminfo_keys; k->cap; ++k)
        got.emplace_back(k->cap, k->key);
    // Each search starts just after the previous match. Entries not named above may stand between
    // two wanted ones, but one that comes too early is not found any more: were kf2 listed before
    // kf1, the search for kf2 would run to the end and fail.
    auto at = got.begin();
    for (const auto &w : want) {
        at = std::find(at, got.end(), w);
        // This has to be an ASSERT: going on would step the iterator past the end of the list.
        ASSERT_NE(at, got.end()) << w.first << " missing, or out of order";
        ++at;
    }
}

// With UTF-8 off every byte from 80h up stands for itself. With no map set such a byte is read as
// Latin-1, so E9h is e acute and comes out as 82h, its place in code page 437, while the control
// 80h gives no key.
TEST(terminal_keys_test, single_byte_locale_uses_its_byte_map) {
    key_decoder d;
    d.set_utf8(false);
    d.feed(0xE9);  // Latin-1 e acute
    d.feed(0x80);  // a C1 control in Latin-1
    EXPECT_EQ(drain(d), (keys{0x82}));

    // One entry for each byte from 80h to FFh, found by subtracting 80h: A4h is entry 24h and E9h
    // is entry 69h. Bytes below 80h need no entry.
    char32_t map[128] = {};
    map[0xA4 - 0x80] = 0x20AC;  // Latin-9: euro sign, which the PC has not
    map[0xE9 - 0x80] = 0x00E9;
    d.set_byte_map(map);
    d.feed(0xA4);
    d.feed(0xE9);
    // The euro sign is a real character that the PC lacks, so it is reported as KEY_UNMAPPED and
    // not dropped without trace as the control byte was.
    EXPECT_EQ(drain(d), (keys{KEY_UNMAPPED, 0x82}));

    // Latin-1's C1 codes open sequences and strings as their Esc forms do.
    key_decoder latin;
    latin.set_utf8(false);
    for (char c : std::string("\x9b"
                              "B\x9d"
                              "0;t\x9cx\x90q\x1b\\y"))
        latin.feed(uint8_t(c));
    EXPECT_EQ(drain(latin), (keys{KEY_DOWN, 'x', 'y'}));
}

// ---- streams ------------------------------------------------------------------

// Every key a PC keyboard gives: a character, or an extended code the key
// table gives for some key.
bool is_pc_key(uint16_t k) { return (k >= 1 && k <= 255) || key_given(k) || k == KEY_UNMAPPED; }

// The most times c may properly come out after fed went in: once for each such byte, and once for
// each keypad sequence that types it. Bytes inside other sequences are counted too, so this is an
// upper bound and not the exact number. For c = 7 and the bytes Esc O w 7 it is 2.
long count_typed(const std::string &fed, char c) {
    long n = std::count(fed.begin(), fed.end(), c);
    for (const key_row &r : key_table) {
        if (r.kind != key_kind::keypad || code_of(r, key_mod::alone) != uint8_t(c)) continue;
        // The keypad's SS3 as Esc O, or as its C1 code (a byte, or in UTF-8).
        for (std::string ss3 : {"\x1bO", "\x8f"}) {
            // Searching for 8Fh alone covers both encodings of the C1 code, because its UTF-8
            // form, C2h 8Fh, ends in the same byte.
            std::string seq = ss3 + r.ss3;
            for (size_t at = fed.find(seq); at != std::string::npos; at = fed.find(seq, at + 1))
                ++n;
        }
    }
    return n;
}

// Whatever bytes arrive, the decoder may give only codes a PC keyboard has, no more of them than
// the input can account for, and must not stay waiting after the delay. The fixed seed makes a
// failing round repeat exactly.
TEST(terminal_keys_test, random_bytes_never_invent_keys) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        key_decoder d;
        // Rounds 0, 3, 6 and so on run in single-byte mode, the others in UTF-8.
        d.set_utf8(round % 3 != 0);
        std::string fed;
        size_t pauses = 0;
        keys out;
        int len = int(rng() % 400);
        for (int i = 0; i < len; ++i) {
            // Bias towards the bytes that open and continue sequences.
            uint32_t r = rng() % 8;
            // One byte in eight is an Esc and another one in eight comes from the seven listed;
            // the rest are arbitrary. Evenly spread bytes would seldom form a whole sequence.
            uint8_t b = r == 0 ? 0x1B : r == 1 ? uint8_t("[O;1~5D"[rng() % 7]) : uint8_t(rng());
            d.feed(b);
            fed += char(b);
            // The pauses are counted because each may release one more key, which the limit after
            // the loop has to allow for.
            if (rng() % 16 == 0) d.timeout(), ++pauses;
            keys got = drain(d);
            out.insert(out.end(), got.begin(), got.end());
        }
        d.timeout();
        keys got = drain(d);
        out.insert(out.end(), got.begin(), got.end());
        // timeout() settles whatever was pending, so after it the host has nothing left to wait
        // for.
        EXPECT_FALSE(d.waiting());
        // At most one key per byte, plus a lone Esc at each pause.
        EXPECT_LE(out.size(), fed.size() + pauses + 1);
        for (uint16_t k : out) {
            ASSERT_TRUE(is_pc_key(k)) << std::hex << k << " in round " << std::dec << round;
            // A printable character comes out only as often as it went in,
            // typed or from the keypad (ESC O p is its 0).
            if (k >= 0x20 && k < 0x7F) {
                // The check stops short of 7Fh, which is a Backspace byte and not a printable
                // character. Extended codes lie outside the range and were checked above.
                ASSERT_LE(std::count(out.begin(), out.end(), k), count_typed(fed, char(k)))
                    << char(k) << " in round " << round;
            }
        }
    }
}

// Mixes typed characters with sequences the decoder should recognise as such but has no key for.
// It must find exactly where each one ends: a byte too few leaks part of the sequence as text, a
// byte too many eats the character after it.
TEST(terminal_keys_test, unknown_sequences_between_text_leave_only_the_text) {
    std::mt19937 rng(99);
    // Leaves out final bytes that would make a key or a mouse report, such as A to F, H, M, P, S,
    // Z and a to d. A ~ is missing too, since with a random number before it the result could be a
    // real key; the last case below covers it with a chosen range.
    const std::string finals = "GIJKLNTUVWXYefghijklmnopqrstuvwxyz{|}";
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789 .,;:!?-+*/ABCXYZ";
    for (int round = 0; round < 200; ++round) {
        std::string fed, want;
        for (int i = 0; i < 40; ++i) {
            if (rng() % 2) {
                char c = text[rng() % text.size()];
                fed += c, want += c;
                continue;
            }
            // Zero to three numbers below 300 joined by semicolons, such as 12;250.
            std::string params;
            int n = int(rng() % 4);
            for (int j = 0; j < n; ++j) {
                if (j) params += ';';
                params += std::to_string(rng() % 300);
            }
            // A control string carries text of its own, which is no key.
            std::string body = params;
            // Adds up to 11 characters of plain text after the numbers. If a control string were
            // ended too early, these would show up as typed keys.
            for (int j = int(rng() % 12); j > 0; --j)
                body += text[rng() % text.size()];
            switch (rng() % 6) {
            case 0: fed += "\x1b[" + params + finals[rng() % finals.size()]; break;
            case 1: fed += "\x1b[?" + params + char("chlmnuRS~"[rng() % 9]); break;
            // These look like mouse reports, some well formed and some not. decode() does not turn
            // the mouse on, so none may leave a trace.
            case 2: fed += "\x1b[<" + params + char("mM"[rng() % 2]); break;
            case 3: fed += std::string("\x1b") + "]P_^X"[rng() % 5] + body + "\x1b\\"; break;
            case 4: fed += "\x1b]" + body + "\x07"; break;
            // The numbers run from 25 to 199: above 24, which is F12, and below 200, which opens a
            // paste.
            default: fed += "\x1b[" + std::to_string(25 + rng() % 175) + "~"; break;
            }
        }
        keys got = decode({fed});
        // The text is plain ASCII, where each character's key code is its own value, so the string
        // converts directly.
        keys expect(want.begin(), want.end());
        ASSERT_EQ(got, expect) << "round " << round;
    }
}

// Real keys with no pause between them: the decoder must be back at its starting state after each
// sequence, or the next one is misread.
TEST(terminal_keys_test, known_sequences_back_to_back_split_correctly) {
    // The cases that end by their own last byte, with no pause needed.
    std::vector<const key_case *> whole;
    for (const key_case &c : key_cases) {
        key_decoder d;
        for (char b : c.bytes)
            d.feed(uint8_t(b));
        // Picks the rows by trying them. A row still waiting after its last byte, such as the lone
        // Esc or Alt+[, would join up with whatever follows and is left out, as are rows that give
        // no key. The pointers stay good because key_cases lives as long as the program.
        if (!d.waiting() && !c.want.empty()) whole.push_back(&c);
    }
    // Makes sure the selection above still finds plenty of rows. An empty list would also make the
    // remainder below a division by zero.
    ASSERT_GT(whole.size(), 50u);
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::string fed;
        keys want;
        for (int i = 0; i < 30; ++i) {
            const key_case *c = whole[rng() % whole.size()];
            fed += c->bytes;
            want.insert(want.end(), c->want.begin(), c->want.end());
        }
        ASSERT_EQ(decode({fed}), want) << "round " << round;
    }
}

// ---- mouse reports and pastes ---------------------------------------------------

using events = std::vector<decoded>;

// Sets the code alone and leaves the rest as a new decoded has it, including the kind, which
// therefore has to start out as a key for the comparisons to hold.
decoded key_of(uint16_t k) {
    decoded e;
    e.code = k;
    return e;
}
// Takes row before column, while the reports carry the column first: Esc [ < 0;10;5 M is
// mouse_at(5, 10, ...). Both count from 1.
decoded mouse_at(int row, int col, uint8_t button, decoded::action_t action) {
    decoded e;
    e.kind = decoded::mouse;
    e.row = row, e.col = col, e.button = button, e.action = action;
    return e;
}
decoded mark(decoded::kind_t kind) {
    decoded e;
    e.kind = kind;
    return e;
}
const decoded start = mark(decoded::paste_start), end = mark(decoded::paste_end);
// One key event per byte with the byte as its code. This suits ASCII text, and inside a paste also
// Esc, tab and line breaks. NUL, 7Fh and UTF-8 characters come out as other codes, so the cases
// below spell those out with key_of().
events text(const std::string &s) {
    events out;
    for (char c : s)
        out.push_back(key_of(uint8_t(c)));
    return out;
}
// The left side is taken by value and is the copy that grows, so the operands stay as they were
// and several parts can be chained.
events operator+(events a, const events &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Puts a list of events into words for failure messages, where gtest would have no readable form
// for them.
std::string describe(const events &es) {
    std::string out;
    char buf[64];
    for (const decoded &e : es) {
        if (e.kind == decoded::key) std::snprintf(buf, sizeof buf, "key %04X ", e.code);
        if (e.kind == decoded::mouse)
            std::snprintf(buf, sizeof buf, "mouse %d,%d b%d a%d ", e.row, e.col, e.button, int(e.action));
        if (e.kind == decoded::paste_start) std::snprintf(buf, sizeof buf, "[paste ");
        if (e.kind == decoded::paste_end) std::snprintf(buf, sizeof buf, "paste] ");
        out += buf;
    }
    return out;
}

// Each chunk as one read from the terminal; the escape delay passes only
// after the last one (or after each, when asked).
events decode_events(std::initializer_list<std::string> chunks, bool mouse = true, bool pause_between = false) {
    key_decoder d;
    // Set before the first byte, so that the whole input is read under the same setting.
    d.set_mouse(mouse);
    events out;
    auto drain_events = [&] {
        // Uses the form of take() that gives a whole event, with its kind, where drain() above
        // asks for key codes alone.
        for (decoded e; d.take(e);)
            out.push_back(e);
    };
    for (const std::string &chunk : chunks) {
        for (char c : chunk)
            d.feed(uint8_t(c));
        // With pause_between false the chunks follow one another as if read in quick succession,
        // and a sequence may run across the boundary.
        if (pause_between) d.timeout();
        drain_events();
    }
    // Settles what the last chunk left pending, such as a lone Esc, before the events are
    // collected a final time.
    d.timeout();
    drain_events();
    return out;
}

struct event_case {
    const char *what;
    std::string bytes;
    events want;
};

using A = decoded;
// In the button number, 32 marks a move and 64 the wheel, with the button in the lowest two bits:
// 35 is 32 + 3, a move with no button held. Adding 4, 8 or 16 for Shift, Alt or Ctrl changes
// nothing. The legacy form adds 32 to every value: in the right press, the quote character is 34
// and gives button 2, and + is 43 and gives 11. Its largest position is 255 - 32 = 223.
const event_case mouse_cases[] = {
    // SGR (1006): ESC [ < button ; column ; row, M pressed or m released
    {"sgr left press", "\x1b[<0;10;5M", {mouse_at(5, 10, 0, A::press)}},
    {"sgr left release", "\x1b[<0;10;5m", {mouse_at(5, 10, 0, A::release)}},
    {"sgr middle press", "\x1b[<1;80;25M", {mouse_at(25, 80, 1, A::press)}},
    {"sgr right press", "\x1b[<2;1;1M", {mouse_at(1, 1, 2, A::press)}},
    {"sgr wheel up", "\x1b[<64;3;4M", {mouse_at(4, 3, 0, A::wheel_up)}},
    {"sgr wheel down", "\x1b[<65;3;4M", {mouse_at(4, 3, 0, A::wheel_down)}},
    {"sgr wheel sideways is nothing", "\x1b[<66;3;4M\x1b[<67;3;4M", {}},
    {"sgr move with the left button", "\x1b[<32;7;8M", {mouse_at(8, 7, 0, A::move)}},
    {"sgr move with none", "\x1b[<35;7;8M", {mouse_at(8, 7, 3, A::move)}},
    {"sgr ctrl, alt and shift are no other button",
     "\x1b[<16;3;4M\x1b[<8;3;4m\x1b[<4;3;4M",
     {mouse_at(4, 3, 0, A::press), mouse_at(4, 3, 0, A::release), mouse_at(4, 3, 0, A::press)}},
    {"sgr beyond the page is still a cell of the terminal", "\x1b[<0;300;200M", {mouse_at(200, 300, 0, A::press)}},
    {"sgr column 0 is out of range", "\x1b[<0;0;5M", {}},
    {"sgr row 0 is out of range", "\x1b[<0;5;0M", {}},
    {"sgr number too large", "\x1b[<0;99999;5M", {}},
    {"sgr with two numbers", "\x1b[<0;10M", {}},
    {"sgr with four numbers", "\x1b[<0;1;2;3M", {}},
    {"sgr button 8", "\x1b[<128;1;1M", {}},
    {"sgr release of no button", "\x1b[<3;1;1m", {}},
    {"sgr then a key", "\x1b[<0;10;5Mx", {mouse_at(5, 10, 0, A::press), key_of('x')}},
    // Legacy (1000 without 1006): ESC [ M and three bytes of 32 + the value
    {"legacy left press", "\x1b[M !!", {mouse_at(1, 1, 0, A::press)}},
    {"legacy right press", "\x1b[M\"++", {mouse_at(11, 11, 2, A::press)}},
    {"legacy release names no button", "\x1b[M#!!", {mouse_at(1, 1, 3, A::release)}},
    {"legacy wheel up", "\x1b[M`%&", {mouse_at(6, 5, 0, A::wheel_up)}},
    {"legacy wheel down", "\x1b[Ma%&", {mouse_at(6, 5, 0, A::wheel_down)}},
    {"legacy move", "\x1b[M@!!", {mouse_at(1, 1, 0, A::move)}},
    {"legacy far corner, raw bytes", "\x1b[M \xff\xff", {mouse_at(223, 223, 0, A::press)}},
    {"legacy position past what it can say", "\x1b[M  !\x1b[M ! ", {}},
    {"legacy then a key", "\x1b[M !!a", {mouse_at(1, 1, 0, A::press), key_of('a')}},
    {"legacy bytes are raw, an Esc among them too", "\x1b[M \x1b!x", {key_of('x')}},
};

TEST(terminal_keys_test, mouse_reports_become_mouse_events) {
    for (const event_case &c : mouse_cases) {
        events got = decode_events({c.bytes});
        EXPECT_EQ(got, c.want) << c.what << ": " << describe(got);
        // Split across reads, a byte at a time, with no pause: the same.
        key_decoder d;
        d.set_mouse(true);
        events split;
        // No timeout() is called between the bytes, as they may be split over reads but belong
        // together. Taking events after each byte must not upset a report that is half read.
        for (char b : c.bytes) {
            d.feed(uint8_t(b));
            for (decoded e; d.take(e);)
                split.push_back(e);
        }
        d.timeout();
        for (decoded e; d.take(e);)
            split.push_back(e);
        EXPECT_EQ(split, c.want) << c.what << " split: " << describe(split);
    }
}

// The expected list is the same table with the mouse events taken out. The reports must still be
// read to their end, the three raw bytes of the legacy form included: Esc [ M, a space, !! and a
// leave just the a.
TEST(terminal_keys_test, mouse_reports_are_dropped_while_the_mouse_is_off) {
    for (const event_case &c : mouse_cases) {
        events keys_only;
        for (const decoded &e : c.want)
            if (e.kind == decoded::key) keys_only.push_back(e);
        EXPECT_EQ(decode_events({c.bytes}, false), keys_only) << c.what;
    }
}

TEST(terminal_keys_test, a_bracketed_paste_is_text_between_two_marks) {
    // Between the marks the bytes are text, whatever they look like. Only the full end mark closes
    // the paste; a false start such as Esc [ 2 0 followed by another Esc is handed on as text. The
    // case with a NUL gives its length, 6 + 1 + 1 + 6 = 14, since the literal would otherwise be
    // cut at the NUL.
    const event_case cases[] = {
        {"text", "\x1b[200~hi\x1b[201~", events{start} + text("hi") + events{end}},
        {"line breaks and tabs as they came", "\x1b[200~a\r\nb\tc\x1b[201~",
         events{start} + text("a\r\nb\tc") + events{end}},
        {"an escape sequence inside is its bytes", "\x1b[200~a\x1b[Ab\x1b[201~",
         events{start} + text("a\x1b[Ab") + events{end}},
        {"an esc right before the end", "\x1b[200~\x1b\x1b[201~x",
         events{start} + text("\x1b") + events{end} + text("x")},
        {"the end's beginning, then the end", "\x1b[200~\x1b[20\x1b[201~",
         events{start} + text("\x1b[20") + events{end}},
        {"a mouse report inside is text", "\x1b[200~\x1b[<0;1;1M\x1b[201~",
         events{start} + text("\x1b[<0;1;1M") + events{end}},
        {"utf-8 inside", "\x1b[200~\xc3\xa9\xe2\x82\xac\x1b[201~",
         events{start, key_of(0x82), key_of(KEY_UNMAPPED), end}},
        {"a C1 code inside opens nothing",
         "\x1b[200~\xc2\x9b"
         "A\x1b[201~",
         events{start} + text("A") + events{end}},
        {"backspace and nul as their keys", std::string("\x1b[200~\x7f\0\x1b[201~", 14),
         events{start, key_of(KEY_BS), key_of(KEY_CTRL_2), end}},
        {"an empty paste", "\x1b[200~\x1b[201~", events{start, end}},
        {"an end with no start is no key", "\x1b[201~x", text("x")},
        {"keys after the paste are keys again", "\x1b[200~a\x1b[201~\x1b[A",
         events{start} + text("a") + events{end, key_of(KEY_UP)}},
    };
    for (const event_case &c : cases) {
        events got = decode_events({c.bytes});
        EXPECT_EQ(got, c.want) << c.what << ": " << describe(got);
    }
}

// Outside a paste the delay turns a waiting Esc into a key. Inside one it must do nothing, or an
// end mark split over slow reads would be torn apart and the paste would not close.
TEST(terminal_keys_test, a_paste_waits_for_its_end_however_slowly_it_comes) {
    // The escape delay passes between the reads, even inside the end mark.
    events got = decode_events({"\x1b[200~ab", "c\x1b", "[2", "01~d"}, true, true);
    // The end mark arrives in three pieces with a pause after each of the first two. It must still
    // be recognised, with no Esc, [ or digit showing up in the text, and the d after it is an
    // ordinary key.
    EXPECT_EQ(got, events{start} + text("abc") + events{end} + text("d")) << describe(got);
    key_decoder d;
    for (char c : std::string("\x1b[200~x\x1b[2"))
        d.feed(uint8_t(c));
    EXPECT_TRUE(d.pasting());
    // Half an end mark is held back at this point, yet the host is not asked to run the delay,
    // because its passing would decide nothing.
    EXPECT_FALSE(d.waiting()) << "no escape delay inside a paste";
    d.timeout();
    EXPECT_TRUE(d.pasting());
}

// Like the random test for keys, but built from pieces of mouse reports and paste marks, so that
// whole, broken and nested ones turn up often. It checks the ranges that code receiving the events
// may rely on.
TEST(terminal_keys_test, random_bytes_give_sane_mouse_events) {
    std::mt19937 rng(4321);
    const std::string pieces[] = {"\x1b[<", "\x1b[M", ";", "M", "m", "0", "1", "6", "4", "3", "\x1b[200~", "\x1b[201~"};
    for (int round = 0; round < 300; ++round) {
        key_decoder d;
        d.set_mouse(true);
        size_t fed = 0, got = 0;
        int len = int(rng() % 80);
        for (int i = 0; i < len; ++i) {
            // About two times in three a listed piece, otherwise one arbitrary byte. A piece may
            // be several bytes long, so the limit at the end counts bytes and not turns of the
            // loop.
            std::string bytes = rng() % 3 ? pieces[rng() % std::size(pieces)] : std::string(1, char(rng()));
            for (char b : bytes) {
                d.feed(uint8_t(b));
                ++fed;
            }
            if (rng() % 8 == 0) d.timeout();
            // The count goes up in the loop's step, so an event that is skipped by continue is
            // still counted.
            for (decoded e; d.take(e); ++got) {
                if (e.kind == decoded::key) {
                    ASSERT_TRUE(is_pc_key(e.code)) << std::hex << e.code;
                }
                if (e.kind != decoded::mouse) continue;
                ASSERT_GE(e.row, 1) << "round " << round;
                ASSERT_GE(e.col, 1) << "round " << round;
                // Buttons are 0 to 2, and 3 stands for none, as in a move with nothing held or a
                // legacy release.
                ASSERT_LE(e.button, 3);
                // Relies on wheel_down being the last of the actions; one added after it would
                // need a new limit here.
                ASSERT_LE(int(e.action), int(decoded::wheel_down));
            }
        }
        EXPECT_LE(got, fed) << "at most one event per byte, round " << round;
    }
}

}  // namespace
