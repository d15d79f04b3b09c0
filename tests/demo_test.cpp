// SPDX-License-Identifier: MIT
// The two demonstration screens through their action bar: what Save writes,
// Recall reads, Abandon and Delete clear, and how a save treats the file it
// replaces.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>

#include "demo_fixture.h"

namespace {

std::vector<uint8_t> text(const char *s, size_t n) {
    std::vector<uint8_t> v(n, 0);
    std::memcpy(v.data(), s, std::strlen(s));
    return v;
}

void append(std::vector<uint8_t> &to, const std::vector<uint8_t> &bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

template <class T>
void append_le(std::vector<uint8_t> &to, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // this host is little-endian
    to.insert(to.end(), bytes, bytes + sizeof(T));
}

// Types one field's text, Enter, and answers the question that follows.
void field(const char *keys, const char *answer = "y") {
    script_type(keys);
    script_key(KEY_ENTER);
    script_type(answer);
}

using character_screen = demo_test;
using numeric_screen = demo_test;

TEST_F(character_screen, saves_every_field_as_typed_under_its_picture) {
    script_start(character_demo);
    EXPECT_EQ(script_row(2).substr(22, 34), "QOX1 Character Entry Demonstration");
    EXPECT_EQ(script_row(13).substr(3, 14), "  State / Zip:");
    EXPECT_EQ(script_attr(13, 4), 0x1F);
    EXPECT_EQ(message(), "Please enter above data...");

    field("john");
    field("smith");
    field("1 main st");
    field("springfield");
    field("il", "");  // a valid state asks nothing
    field("627011234");
    field("5551234567");
    field("5559876543");
    field("123456789");
    field("022988", "");  // a real date asks nothing
    script_type("S");
    script_key(KEY_ESC);  // out of the form again, to the action bar
    script_type("Q");
    script_run();
    ASSERT_TRUE(script_done());

    std::vector<uint8_t> want;
    append(want, text("JOHN", 21));
    append(want, text("SMITH", 21));
    append(want, text("1 MAIN ST", 21));
    append(want, text("SPRINGFIELD", 21));
    append(want, text("IL", 3));
    append(want, text("62701-1234", 11));
    append(want, text("(555)123-4567", 14));
    append(want, text("(555)987-6543", 14));
    append(want, text("123-45-6789", 12));
    append(want, text("02/29/88", 9));
    EXPECT_EQ(file_bytes("QOXCDEMO.DAT"), want);
}

TEST_F(numeric_screen, saves_the_little_endian_image_in_file_order) {
    script_start(numeric_demo);
    field("vega");
    field("2");
    field("-123");
    field("65535");
    field("-40000");
    field("400000000");
    field("1.5");
    field("25.3");
    script_type("S");
    script_key(KEY_ESC);
    script_type("Q");
    script_run();
    ASSERT_TRUE(script_done());

    std::vector<uint8_t> want = text("VEGA", 21);
    want.push_back(0);  // filler
    append_le<int16_t>(want, 2);
    append_le<int16_t>(want, -123);
    append_le<int32_t>(want, -40000);  // surface temperature before absolute lux
    append_le<uint16_t>(want, 65535);
    append_le<uint32_t>(want, 400000000);
    append_le<float>(want, 1.5f);
    append_le<double>(want, 25.3);
    EXPECT_EQ(file_bytes("QOXNDEMO.DAT"), want);
}

TEST_F(numeric_screen, esc_at_once_then_save_writes_zeros_and_keeps_a_recalled_filler) {
    std::vector<uint8_t> old(48, 0);
    old[21] = 0x5A;
    old[22] = 7;
    write_file("QOXNDEMO.DAT", old);
    script_start(numeric_demo);
    script_key(KEY_ESC);
    script_type("S");
    script_run();
    EXPECT_EQ(file_bytes("QOXNDEMO.DAT"), std::vector<uint8_t>(48, 0));

    script_key(KEY_ESC);
    script_type("R");  // the saved zeros come back...
    script_run();
    write_file("QOXNDEMO.DAT", old);
    script_key(KEY_ESC);
    script_type("R");  // ...then the file with a filler byte and a size of 7
    script_key(KEY_ESC);
    script_type("A");  // Abandon clears the numbers but not the filler
    script_key(KEY_ESC);
    script_type("S");
    script_run();
    std::vector<uint8_t> want(48, 0);
    want[21] = 0x5A;
    EXPECT_EQ(file_bytes("QOXNDEMO.DAT"), want);
}

TEST_F(numeric_screen, a_recalled_record_walked_through_is_saved_back_unchanged) {
    std::vector<uint8_t> old = text("ALGOL", 21);
    old.push_back(0);
    append_le<int16_t>(old, 3);
    append_le<int16_t>(old, -7);
    append_le<int32_t>(old, 12000);
    append_le<uint16_t>(old, 9);
    append_le<uint32_t>(old, 1);
    append_le<uint32_t>(old, 0x7FC00001);          // a NaN as the magnitude
    append_le<uint64_t>(old, 0xFFF0000000000000);  // minus infinity light years
    write_file("QOXNDEMO.DAT", old);
    script_start(numeric_demo);
    script_key(KEY_ESC);
    script_type("R");
    script_run();
    EXPECT_EQ(script_row(17).substr(19, 9), "      nan");
    script_key(KEY_ESC);
    script_type("E");  // edit again, and only pass through every field
    for (int i = 0; i < 8; ++i)
        script_key(KEY_ENTER);
    script_type("S");
    script_run();
    EXPECT_EQ(message(), "Please enter above data...");
    EXPECT_EQ(file_bytes("QOXNDEMO.DAT"), old);
}

TEST_F(character_screen, esc_at_once_then_save_writes_zeros) {
    // Only the first field was entered, and it has no literals: drawing the
    // other fields' pictures puts nothing into the record.
    script_start(character_demo);
    script_key(KEY_ESC);
    script_type("S");
    script_run();
    EXPECT_EQ(file_bytes("QOXCDEMO.DAT"), std::vector<uint8_t>(147, 0));
}

TEST_F(numeric_screen, a_short_recall_still_takes_the_filler_it_reached) {
    // The bytes that were read land in the record before it is cleared, and
    // clearing leaves the filler: a file that ends after it still sets it.
    const struct {
        size_t size;
        uint8_t filler;  // what a later save writes at offset 21
    } cases[] = {{0, 0}, {21, 0}, {22, 0x5A}, {47, 0x5A}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        power_on();
        numeric_rec = {};
        std::vector<uint8_t> part(c.size, 0x33);
        if (c.size > 21) part[21] = 0x5A;
        write_file("QOXNDEMO.DAT", part);
        script_start(numeric_demo);
        script_key(KEY_ESC);
        script_type("R");
        script_run();
        EXPECT_EQ(message(), "Read error, press any key...");
        script_type("x");
        script_key(KEY_ESC);
        script_type("S");
        script_run();
        std::vector<uint8_t> want(48, 0);
        want[21] = c.filler;
        EXPECT_EQ(file_bytes("QOXNDEMO.DAT"), want);
    }
}

TEST_F(character_screen, enter_through_an_empty_phone_field_leaves_its_literals) {
    script_start(character_demo);
    for (int i = 0; i < 7; ++i)
        script_key(KEY_ENTER);  // to the work phone
    script_key(KEY_ESC);
    script_type("S");
    script_run();
    std::vector<uint8_t> bytes = file_bytes("QOXCDEMO.DAT");
    ASSERT_EQ(bytes.size(), 147u);
    std::vector<uint8_t> home(bytes.begin() + 98, bytes.begin() + 112);
    std::vector<uint8_t> want = {'(', 0, 0, 0, ')', 0, 0, 0, '-', 0, 0, 0, 0, 0};
    EXPECT_EQ(home, want);
    EXPECT_EQ(bytes[87 + 5], '-');  // the zip code's dash
    EXPECT_EQ(bytes[112], '(');     // the field being edited got its literals too
    EXPECT_EQ(bytes[126], 0);       // the fields behind it were never entered
}

TEST_F(character_screen, save_recall_abandon_and_delete) {
    script_start(character_demo);
    field("ada");
    script_key(KEY_ESC);
    script_type("S");
    script_key(KEY_ESC);
    script_type("S");  // saving twice still leaves one record
    script_run();
    EXPECT_EQ(file_bytes("QOXCDEMO.DAT").size(), 147u);

    script_key(KEY_ESC);
    script_type("A");
    script_run();
    EXPECT_EQ(script_row(5).substr(19, 3), "   ");       // abandoned...
    EXPECT_EQ(file_bytes("QOXCDEMO.DAT").size(), 147u);  // ...but still on disk

    script_key(KEY_ESC);
    script_type("R");
    script_run();
    EXPECT_EQ(script_row(5).substr(19, 3), "ADA");
    EXPECT_EQ(character_rec.first_name, std::string("ADA"));

    script_key(KEY_ESC);
    script_type("D");
    script_run();
    EXPECT_FALSE(std::filesystem::exists("QOXCDEMO.DAT"));
    EXPECT_EQ(character_rec.first_name[0], 0);

    // With no file, Delete and Recall both fail and keep what is on the form.
    field("eve");
    script_key(KEY_ESC);
    script_type("D");
    script_run();
    EXPECT_EQ(message(), "Error deleting QOXCDEMO.DAT, press any key");
    script_type("x");
    script_key(KEY_ESC);
    script_type("R");
    script_run();
    EXPECT_EQ(message(), "Error opening QOXCDEMO.DAT, press any key");
    script_type("x");
    script_run();
    EXPECT_EQ(script_row(5).substr(19, 3), "EVE");
    EXPECT_EQ(character_rec.first_name, std::string("EVE"));
}

TEST_F(character_screen, recall_of_longer_and_shorter_files) {
    std::vector<uint8_t> longer = text("GRACE", 21);
    longer.resize(200, 'Z');
    std::fill(longer.begin() + 21, longer.begin() + 147, 0);
    write_file("QOXCDEMO.DAT", longer);
    script_start(character_demo);
    field("ada");
    script_key(KEY_ESC);
    script_type("R");
    script_run();
    EXPECT_EQ(message(), "Please enter above data...");
    EXPECT_EQ(script_row(5).substr(19, 5), "GRACE");

    write_file("QOXCDEMO.DAT", std::vector<uint8_t>(100, 'A'));
    script_key(KEY_ESC);
    script_type("R");
    script_run();
    EXPECT_EQ(message(), "Read error, press any key...");
    EXPECT_EQ(character_rec.first_name[0], 0);  // cleared before the message
    script_type("x");
    script_run();
    EXPECT_EQ(script_row(5).substr(19, 5), "     ");
}

TEST_F(character_screen, recall_of_something_that_is_not_a_record_file) {
    std::filesystem::create_directory("QOXCDEMO.DAT");
    script_start(character_demo);
    field("ada");
    script_key(KEY_ESC);
    script_type("R");
    script_run();
    EXPECT_EQ(message(), "Error opening QOXCDEMO.DAT, press any key");
    EXPECT_EQ(character_rec.first_name, std::string("ADA"));  // kept
    script_type("x");
    script_key(KEY_ESC);
    script_type("D");  // a directory is not deleted as a record
    script_run();
    EXPECT_EQ(message(), "Error deleting QOXCDEMO.DAT, press any key");
    EXPECT_TRUE(std::filesystem::is_directory("QOXCDEMO.DAT"));

    std::filesystem::remove("QOXCDEMO.DAT");
    ASSERT_EQ(mkfifo("QOXCDEMO.DAT", 0600), 0);  // must not hang
    script_type("x");
    script_key(KEY_ESC);
    script_type("R");
    script_run();
    EXPECT_EQ(message(), "Error opening QOXCDEMO.DAT, press any key");
}

TEST_F(character_screen, esc_on_the_action_bar_edits_again_and_quit_returns) {
    script_start(character_demo);
    script_key(KEY_ESC);
    script_run();
    EXPECT_EQ(script_row(24).substr(4, 4), "Edit");
    EXPECT_EQ(script_row(25).substr(0, 36), "Go back and edit the above screen...");
    script_key(KEY_ESC);
    script_run();
    EXPECT_EQ(message(), "Please enter above data...");
    int row, col;
    script_cursor(row, col);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(col, 20);
    script_key(KEY_ESC);
    script_type("q");
    script_run();
    EXPECT_TRUE(script_done());
}

TEST_F(numeric_screen, every_visit_starts_with_an_empty_record) {
    script_start(numeric_demo);
    field("sol");
    script_key(KEY_ESC);
    script_type("S");
    script_key(KEY_ESC);
    script_type("Q");
    script_run();
    ASSERT_TRUE(script_done());
    script_start(numeric_demo);
    EXPECT_EQ(script_row(5).substr(19, 3), "   ");
    EXPECT_EQ(numeric_rec.stellar_ident[0], 0);
}

// ---- a save that fails leaves the record already on disk ---------------------------

TEST_F(numeric_screen, a_directory_in_the_way_gives_the_opening_error) {
    std::filesystem::create_directory("QOXNDEMO.DAT");
    script_start(numeric_demo);
    script_key(KEY_ESC);
    script_type("S");
    script_run();
    EXPECT_EQ(message(), "Error opening QOXNDEMO.DAT, press any key");
    EXPECT_TRUE(std::filesystem::is_directory("QOXNDEMO.DAT"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
}

TEST_F(numeric_screen, a_write_that_fails_part_way_keeps_the_old_file) {
    std::vector<uint8_t> old(48, 0x11);
    write_file("QOXNDEMO.DAT", old);
    script_start(numeric_demo);
    script_key(KEY_ESC);
    // Files may grow to 20 bytes only: the write of 48 fails as on a full
    // disk, and the signal that a size limit raises must not end the program.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 20;
    setrlimit(RLIMIT_FSIZE, &small);
    script_type("S");
    script_run();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(message(), "Write error, press any key...");
    EXPECT_EQ(file_bytes("QOXNDEMO.DAT"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    EXPECT_EQ(std::signal(SIGXFSZ, SIG_DFL), SIG_DFL);  // given back as it was
}

TEST_F(numeric_screen, a_saved_file_has_ordinary_permissions) {
    mode_t mask = umask(022);
    script_start(numeric_demo);
    script_key(KEY_ESC);
    script_type("S");
    script_run();
    umask(mask);
    auto perms = std::filesystem::status("QOXNDEMO.DAT").permissions();
    EXPECT_EQ(perms, std::filesystem::perms(0644));
}

// ---- a save keeps what the user set on the file ----------------------------------

struct saved_over : demo_test {
    void save() {
        script_start(character_demo);
        field("ada");
        script_key(KEY_ESC);
        script_type("S");
        script_run();
        EXPECT_EQ(message(), "Please enter above data...");
    }
    static bool holds_ada(const char *name) {
        auto bytes = file_bytes(name);
        return bytes.size() == 147 && std::string(bytes.begin(), bytes.begin() + 3) == "ADA";
    }
    // Nothing but the names the test made: no temporary left anywhere.
    size_t entries(const std::filesystem::path &in) {
        return size_t(std::distance(std::filesystem::recursive_directory_iterator(in), {}));
    }
};

TEST_F(saved_over, the_mode_owner_and_group_are_kept) {
    write_file("QOXCDEMO.DAT", std::vector<uint8_t>(147, 0));
    ASSERT_EQ(chmod("QOXCDEMO.DAT", 0600), 0);
    // Only a privileged process can give a file away; otherwise the file is
    // already this process's own.
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown("QOXCDEMO.DAT", 65534, 65534), 0);
    }
    save();
    struct stat st;
    ASSERT_EQ(stat("QOXCDEMO.DAT", &st), 0);
    EXPECT_TRUE(holds_ada("QOXCDEMO.DAT"));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, root ? 65534u : geteuid());
    EXPECT_EQ(st.st_gid, root ? 65534u : getegid());
    EXPECT_EQ(entries(dir), 1u);
}

TEST_F(saved_over, every_hard_link_sees_the_new_record) {
    std::vector<uint8_t> longer(300, 'Z');  // also cut to one record
    write_file("QOXCDEMO.DAT", longer);
    ASSERT_EQ(link("QOXCDEMO.DAT", "copy.dat"), 0);
    save();
    EXPECT_TRUE(holds_ada("QOXCDEMO.DAT"));
    EXPECT_TRUE(holds_ada("copy.dat"));
    struct stat st;
    ASSERT_EQ(stat("copy.dat", &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(entries(dir), 2u);
}

TEST_F(saved_over, a_symbolic_link_is_written_through) {
    struct {
        const char *link_to;  // what the link says; "data/real.dat" is the file
        bool exists;
    } cases[] = {
        {"data/real.dat", true},
        {"chain", true},                   // a link to a link
        {"data/../data/real.dat", false},  // a target not yet there is created
    };
    for (auto &k : cases) {
        std::filesystem::remove_all("data");
        std::filesystem::remove("chain");
        std::filesystem::remove("QOXCDEMO.DAT");
        std::filesystem::create_directory("data");
        if (k.exists) write_file("data/real.dat", std::vector<uint8_t>(147, 0));
        ASSERT_EQ(symlink("data/real.dat", "chain"), 0);
        ASSERT_EQ(symlink(k.link_to, "QOXCDEMO.DAT"), 0);
        save();
        EXPECT_TRUE(std::filesystem::is_symlink("QOXCDEMO.DAT")) << k.link_to;
        EXPECT_TRUE(holds_ada("data/real.dat")) << k.link_to;
        EXPECT_EQ(entries(dir), 4u) << k.link_to;  // the two links, the folder and the file
        script_key(KEY_ESC);
        script_type("Q");
        script_run();
    }
}

TEST_F(saved_over, a_loop_of_links_is_not_a_file) {
    ASSERT_EQ(symlink("b", "QOXCDEMO.DAT"), 0);
    ASSERT_EQ(symlink("QOXCDEMO.DAT", "b"), 0);
    script_start(character_demo);
    script_key(KEY_ESC);
    script_type("S");
    script_run();
    EXPECT_EQ(message(), "Error opening QOXCDEMO.DAT, press any key");
    EXPECT_EQ(entries(dir), 2u);
}

}  // namespace
