// SPDX-License-Identifier: MIT
// Saving a record file where the kernel or the file system gets in the way:
// a system call that fails (made to fail by a seccomp filter, in a child
// process of the test's own), a limit on file sizes while writing in place,
// links that the kernel will not follow, chains of links, and the leftovers
// of a save that was killed.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/records.h"
#include "demo_fixture.h"

#ifndef MS_NOSYMFOLLOW
#define MS_NOSYMFOLLOW 256
#endif

namespace {

const std::vector<uint8_t> old_record(147, 'Z');
const std::vector<uint8_t> new_record(147, 'A');

// A file's bytes as text, which a failure shows legibly ("" when there is
// no file).
std::string contents(const char *name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::string text(const std::vector<uint8_t> &bytes) { return {bytes.begin(), bytes.end()}; }

// ---- faults: one system call made to fail, by a seccomp filter --------------------

#if defined(__x86_64__)
constexpr uint32_t native_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t native_arch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t native_arch = 0;  // no filter here: the cases that need one skip
#endif

struct fault {
    long call;
    int arg = -1;       // the argument looked at; -1: every call fails
    uint32_t bits = 0;  // ... or only those with all these bits set in it
    uint32_t action = 0;
};
using faults = std::vector<fault>;

uint32_t error(int e) { return SECCOMP_RET_ERRNO | uint32_t(e); }
constexpr uint32_t kill_it = SECCOMP_RET_KILL_PROCESS;

faults renames(uint32_t action) {
    faults f;
#ifdef SYS_rename
    f.push_back({SYS_rename, -1, 0, action});
#endif
#ifdef SYS_renameat
    f.push_back({SYS_renameat, -1, 0, action});
#endif
    f.push_back({SYS_renameat2, -1, 0, action});
    return f;
}

// The opens with all of `flags` (the flags are the second argument of
// open, the third of openat).
faults opens(int flags, uint32_t action) {
    faults f;
#ifdef SYS_open
    f.push_back({SYS_open, 1, uint32_t(flags), action});
#endif
    f.push_back({SYS_openat, 2, uint32_t(flags), action});
    return f;
}
constexpr int unnamed = O_TMPFILE & ~O_DIRECTORY;

faults operator+(faults a, const faults &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Into effect for the rest of the calling process's life.
bool install(const faults &list) {
    if (native_arch == 0) return false;
    std::vector<sock_filter> f;
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, native_arch, 1, 0));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    for (const fault &x : list) {
        f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(x.call), 0, uint8_t(x.arg < 0 ? 1 : 4)));
        if (x.arg >= 0) {
            // The low half of the argument: both hosts above are little-endian.
            f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, uint32_t(offsetof(seccomp_data, args) + 8 * x.arg)));
            f.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, x.bits));
            f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, x.bits, 0, 1));
        }
        f.push_back(BPF_STMT(BPF_RET | BPF_K, x.action));
    }
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog prog{static_cast<unsigned short>(f.size()), f.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

// Statuses of a child beyond those of record_result.
constexpr int cannot_here = 77, broken = 90;

// Runs `body` in a child process: its exit status, or 128 + the signal
// that ended it.
template <class F>
int in_child(F body) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return broken;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int save_with(const faults &list) {
    umask(022);
    if (!list.empty() && !install(list)) return cannot_here;
    return int(record_save("QOXCDEMO.DAT", new_record.data(), new_record.size()));
}

struct record_files : demo_test {
    static void make(const char *name, const std::vector<uint8_t> &bytes, mode_t mode = 0644) {
        write_file(name, bytes);
        ASSERT_EQ(chmod(name, mode), 0) << name;
    }
    static mode_t mode_of(const char *name) {
        struct stat st;
        return lstat(name, &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
    }
    // The names in a folder, sorted, each followed by a blank.
    static std::string listing(const char *in = ".") {
        std::vector<std::string> names;
        for (auto &e : std::filesystem::directory_iterator(in))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string all;
        for (auto &n : names)
            all += n + " ";
        return all;
    }
    // mtime `seconds` from now.
    static void age(const char *name, int seconds) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        timespec times[2] = {{now.tv_sec + seconds, 0}, {now.tv_sec + seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, name, times, AT_SYMLINK_NOFOLLOW), 0) << name;
    }
};

// Every failure after the file opened is a write error, and leaves the old
// record as it was, with its mode, and nothing beside it.
TEST_F(record_files, each_failing_system_call_is_reported_by_what_failed) {
    if (native_arch == 0) GTEST_SKIP() << "no seccomp filter for this architecture";
    struct {
        const char *what;
        faults fail;
        bool old_there;      // a record of mode 0600 is there to replace
        record_result want;  // the new record is in place when ok
    } cases[] = {
        {"the rename fails", renames(error(EIO)), true, record_result::transfer_failed},
        {"the rename of a new file fails", renames(error(EIO)), false, record_result::transfer_failed},
        {"the mode cannot be given", {{SYS_fchmod, -1, 0, error(EPERM)}}, true, record_result::transfer_failed},
        {"the flush fails", {{SYS_fsync, -1, 0, error(EIO)}}, true, record_result::transfer_failed},
        {"the unnamed file cannot be named",
         {{SYS_linkat, -1, 0, error(ENOSPC)}},
         true,
         record_result::transfer_failed},
        {"no unnamed files: a named temporary", opens(unnamed, error(EOPNOTSUPP)), true, record_result::ok},
        {"no unnamed files, and the rename fails", opens(unnamed, error(EOPNOTSUPP)) + renames(error(EIO)), true,
         record_result::transfer_failed},
        {"no unnamed files, and the disk is full", opens(unnamed, error(EOPNOTSUPP)) + opens(O_CREAT, error(ENOSPC)),
         true, record_result::transfer_failed},
        // Making the record file is opening it.
        {"a new file on a full disk", opens(unnamed, error(ENOSPC)) + opens(O_CREAT, error(ENOSPC)), false,
         record_result::open_failed},
    };
    for (auto &k : cases) {
        std::filesystem::remove("QOXCDEMO.DAT");
        if (k.old_there) make("QOXCDEMO.DAT", old_record, 0600);
        int got = in_child([&] { return save_with(k.fail); });
        ASSERT_NE(got, cannot_here) << "cannot install a seccomp filter";
        EXPECT_EQ(got, int(k.want)) << k.what;
        if (k.want == record_result::ok) {
            EXPECT_EQ(contents("QOXCDEMO.DAT"), text(new_record)) << k.what;
            EXPECT_EQ(mode_of("QOXCDEMO.DAT"), 0600u) << k.what;
        } else if (k.old_there) {
            EXPECT_EQ(contents("QOXCDEMO.DAT"), text(old_record)) << k.what;
            EXPECT_EQ(mode_of("QOXCDEMO.DAT"), 0600u) << k.what;
        }
        EXPECT_EQ(listing(), k.old_there || k.want == record_result::ok ? "QOXCDEMO.DAT " : "") << k.what;
    }
}

// A save killed while its named temporary is there: the temporary never
// shows more than the final mode, and the next save removes it.
TEST_F(record_files, a_killed_saves_temporary_is_private_and_removed_next_time) {
    if (native_arch == 0) GTEST_SKIP() << "no seccomp filter for this architecture";
    make("QOXCDEMO.DAT", old_record, 0600);
    int got = in_child([] {
        return save_with(opens(unnamed, error(EOPNOTSUPP)) + faults{{SYS_fchmod, -1, 0, kill_it}});
    });
    ASSERT_EQ(got, 128 + SIGSYS);
    EXPECT_EQ(contents("QOXCDEMO.DAT"), text(old_record));
    std::string left;
    for (auto &e : std::filesystem::directory_iterator("."))
        if (e.path().filename() != "QOXCDEMO.DAT") left = e.path().filename().string();
    ASSERT_EQ(left.size(), std::string("QOXCDEMO.DAT.123ABC").size()) << listing();
    EXPECT_EQ(mode_of(left.c_str()) & ~0600u, 0u) << "the temporary was " << std::oct << mode_of(left.c_str());

    age(left.c_str(), -3600);  // from a kill an hour ago
    EXPECT_EQ(record_save("QOXCDEMO.DAT", new_record.data(), new_record.size()), record_result::ok);
    EXPECT_EQ(contents("QOXCDEMO.DAT"), text(new_record));
    EXPECT_EQ(listing(), "QOXCDEMO.DAT ");
}

// Only what a save of this very file could have left, and only from before
// this save, is removed.
TEST_F(record_files, only_its_own_older_leftovers_are_removed) {
    make("QOXCDEMO.DAT", old_record);
    make("elsewhere", old_record);
    enum kind { file, folder, link, linked, theirs };
    struct {
        const char *name;
        kind is;
        int seconds;  // its mtime from now
        bool removed;
    } cases[] = {
        {"QOXCDEMO.DAT.1A2B3C", file, -3600, true},
        {"QOXCDEMO.DAT.000000", file, -60, true},
        {"QOXCDEMO.DAT.FFFFFF", file, -3600, true},
        {"QOXCDEMO.DAT.ABCDEF", file, 3600, false},   // younger than the save
        {"QOXCDEMO.DAT.1a2b3c", file, -3600, false},  // not of its pattern
        {"QOXCDEMO.DAT.1A2B3", file, -3600, false},
        {"QOXCDEMO.DAT.1A2B3C4", file, -3600, false},
        {"QOXCDEMO.DAT.1A2B3G", file, -3600, false},
        {"QOXCDEMO.DAT-1A2B3C", file, -3600, false},
        {"XQOXCDEMO.DAT.1A2B3C", file, -3600, false},
        {"QOXNDEMO.DAT.1A2B3C", file, -3600, false},  // another file's
        {"QOXCDEMO.DAT.D1D1D1", folder, -3600, false},
        {"QOXCDEMO.DAT.111111", link, -3600, false},
        {"QOXCDEMO.DAT.222222", linked, -3600, false},  // a name of a file with another
        {"QOXCDEMO.DAT.333333", theirs, -3600, false},  // another user's (made only by root)
    };
    bool root = geteuid() == 0;
    for (auto &k : cases) {
        switch (k.is) {
        case file: make(k.name, old_record); break;
        case folder: ASSERT_TRUE(std::filesystem::create_directory(k.name)); break;
        case link: ASSERT_EQ(symlink("elsewhere", k.name), 0); break;
        case linked: ASSERT_EQ(::link("elsewhere", k.name), 0); break;
        case theirs:
            if (!root) continue;
            make(k.name, old_record);
            ASSERT_EQ(chown(k.name, 65534, 65534), 0);
            break;
        }
        age(k.name, k.seconds);
    }
    ASSERT_EQ(record_save("QOXCDEMO.DAT", new_record.data(), new_record.size()), record_result::ok);
    for (auto &k : cases) {
        if (k.is == theirs && !root) continue;
        EXPECT_EQ(!std::filesystem::exists(std::filesystem::symlink_status(k.name)), k.removed) << k.name;
    }
    EXPECT_EQ(contents("elsewhere"), text(old_record));

    // Beside the file a link leads to, with that file's name.
    std::filesystem::remove("QOXCDEMO.DAT");
    ASSERT_TRUE(std::filesystem::create_directory("data"));
    make("data/real.dat", old_record);
    make("data/real.dat.1A2B3C", old_record);
    make("QOXCDEMO.DAT.3C3C3C", old_record);
    age("data/real.dat.1A2B3C", -3600);
    age("QOXCDEMO.DAT.3C3C3C", -3600);
    ASSERT_EQ(symlink("data/real.dat", "QOXCDEMO.DAT"), 0);
    ASSERT_EQ(record_save("QOXCDEMO.DAT", new_record.data(), new_record.size()), record_result::ok);
    EXPECT_EQ(listing("data"), "real.dat ");
    EXPECT_TRUE(std::filesystem::exists("QOXCDEMO.DAT.3C3C3C"));
}

// The kernel follows at most 40 links in a row; so does a save.
TEST_F(record_files, a_chain_of_links_is_followed_as_far_as_the_kernel_goes) {
    struct {
        int links;
        record_result want;
    } cases[] = {
        {1, record_result::ok}, {39, record_result::ok}, {40, record_result::ok}, {41, record_result::open_failed}};
    for (auto &k : cases) {
        std::filesystem::remove_all("chain");
        std::filesystem::remove("QOXCDEMO.DAT");
        ASSERT_TRUE(std::filesystem::create_directory("chain"));
        make("chain/real.dat", old_record);
        std::string to = "real.dat";
        for (int i = k.links - 1; i >= 1; --i) {
            std::string name = "chain/" + std::to_string(i);
            ASSERT_EQ(symlink(to.c_str(), name.c_str()), 0);
            to = std::to_string(i);
        }
        ASSERT_EQ(symlink(("chain/" + to).c_str(), "QOXCDEMO.DAT"), 0);
        std::vector<uint8_t> image(147);
        EXPECT_EQ(record_recall("QOXCDEMO.DAT", image.data(), image.size()), k.want) << k.links << " links";
        EXPECT_EQ(record_save("QOXCDEMO.DAT", new_record.data(), new_record.size()), k.want) << k.links << " links";
        EXPECT_EQ(contents("chain/real.dat"), text(k.want == record_result::ok ? new_record : old_record)) << k.links;
        EXPECT_TRUE(std::filesystem::is_symlink("QOXCDEMO.DAT")) << k.links;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("chain"), {}), k.links) << k.links;
    }
}

// Where the kernel will not follow a link (a folder mounted nosymfollow),
// a save does not follow it either, as a recall does not.
TEST_F(record_files, a_link_the_kernel_will_not_follow_is_not_followed) {
    struct {
        const char *what;
        bool target_there;
    } cases[] = {{"a link to a file", true}, {"a link to no file yet", false}};
    for (auto &k : cases) {
        std::filesystem::remove_all("mount");
        ASSERT_TRUE(std::filesystem::create_directory("mount"));
        int got = in_child([&] {
            // A mount namespace of this process's own, root or not.
            if (unshare(CLONE_NEWNS) != 0) {
                uid_t uid = geteuid();
                gid_t gid = getegid();
                if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return cannot_here;
                char map[64];
                std::ofstream("/proc/self/setgroups") << "deny";
                std::snprintf(map, sizeof map, "0 %u 1", unsigned(uid));
                std::ofstream("/proc/self/uid_map") << map;
                std::snprintf(map, sizeof map, "0 %u 1", unsigned(gid));
                std::ofstream("/proc/self/gid_map") << map;
            }
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return cannot_here;
            if (mount("none", "mount", "tmpfs", MS_NOSYMFOLLOW, nullptr) != 0) return cannot_here;
            if (chdir("mount") != 0 || symlink("real.dat", "QOXCDEMO.DAT") != 0) return broken;
            if (k.target_there) write_file("real.dat", old_record);
            std::vector<uint8_t> image(147);
            if (k.target_there &&
                record_recall("QOXCDEMO.DAT", image.data(), image.size()) != record_result::open_failed)
                return broken + 1;  // the kernel follows it after all
            int saved = int(record_save("QOXCDEMO.DAT", new_record.data(), new_record.size()));
            bool changed = file_bytes("real.dat") != (k.target_there ? old_record : std::vector<uint8_t>{});
            return changed ? 100 + saved : saved;
        });
        if (got == cannot_here) GTEST_SKIP() << "no mount namespace with a nosymfollow mount here";
        EXPECT_EQ(got, int(record_result::open_failed))
            << k.what << (got >= 100 ? ": the file behind the link changed" : "");
    }
}

// As root, in a sticky folder open to all, the kernel refuses to follow
// another user's link there (fs.protected_symlinks); so does a save.
TEST_F(record_files, a_planted_link_in_a_shared_folder_is_refused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant another user's link";
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    int protect = 0;
    if (!(setting >> protect) || protect == 0) GTEST_SKIP() << "fs.protected_symlinks is off here";
    ASSERT_TRUE(std::filesystem::create_directory("shared"));
    ASSERT_EQ(chmod("shared", 01777), 0);
    make("secret", old_record, 0600);
    ASSERT_EQ(symlink((dir / "secret").c_str(), "shared/QOXCDEMO.DAT"), 0);
    ASSERT_EQ(lchown("shared/QOXCDEMO.DAT", 65534, 65534), 0);
    ASSERT_EQ(chdir("shared"), 0);
    std::vector<uint8_t> image(147);
    EXPECT_EQ(record_recall("QOXCDEMO.DAT", image.data(), image.size()), record_result::open_failed);
    EXPECT_EQ(record_save("QOXCDEMO.DAT", new_record.data(), new_record.size()), record_result::open_failed);
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(contents("secret"), text(old_record));
    EXPECT_EQ(listing("shared"), "QOXCDEMO.DAT ");
}

// Written in place (the file has another name), a record that the size
// limit would cut is not written at all.
TEST_F(record_files, a_size_limit_is_checked_before_writing_in_place) {
    struct {
        rlim_t limit;
        size_t old_size;
        record_result want;
    } cases[] = {
        {100, 147, record_result::transfer_failed},
        {146, 147, record_result::transfer_failed},
        {147, 147, record_result::ok},
        {200, 300, record_result::ok},  // cut to one record
        {100, 50, record_result::transfer_failed},
    };
    for (auto &k : cases) {
        std::filesystem::remove("QOXCDEMO.DAT");
        std::filesystem::remove("copy.dat");
        std::vector<uint8_t> old(k.old_size, 'Z');
        make("QOXCDEMO.DAT", old);
        ASSERT_EQ(::link("QOXCDEMO.DAT", "copy.dat"), 0);
        int got = in_child([&] {
            struct rlimit small = {k.limit, k.limit};
            if (setrlimit(RLIMIT_FSIZE, &small) != 0) return broken;
            return int(record_save("QOXCDEMO.DAT", new_record.data(), new_record.size()));
        });
        EXPECT_EQ(got, int(k.want)) << "limit " << k.limit;
        for (const char *name : {"QOXCDEMO.DAT", "copy.dat"})
            EXPECT_EQ(contents(name), text(k.want == record_result::ok ? new_record : old))
                << name << ", limit " << k.limit;
    }
}

}  // namespace
