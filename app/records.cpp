// SPDX-License-Identifier: MIT
// The demonstration's record files: a save replaces the file through a
// temporary beside it, so that a failure keeps the old record; recall reads
// one image; delete removes the file.
//
// The kernel resolves the name, as it does for a recall: a save opens it
// (following links under the kernel's own rules for them), then works from
// that descriptor and the folder the file is really in.
#include "app/records.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// Names are kept in static buffers: the save allocates nothing.
char real_path[PATH_MAX];  // the file's own path, as /proc gives it
char base[NAME_MAX + 1];   // its name in its folder
char temp[NAME_MAX + 8];   // the temporary's name there: base.XXXXXX
// A directory listing for the leftovers, read in pieces.
alignas(8) char entries[4096];

// Closing a descriptor that nothing was written through loses nothing, so
// what close says about it does not matter.
void drop(int fd) { (void)close(fd); }

// The folder a file is in: readable when it may be listed and flushed,
// else opened only as a place to name things in.
struct folder {
    int fd = -1;
    bool readable = false;
};

void drop(folder &f) {
    if (f.fd >= 0) drop(f.fd);
    f.fd = -1;
}

// `path` up to `len` bytes as a folder ("" is the current one).
bool open_folder(const char *path, size_t len, folder &f) {
    char dir[PATH_MAX];
    if (len >= sizeof dir) return false;
    if (len == 0)
        std::strcpy(dir, ".");
    else
        std::memcpy(dir, path, len), dir[len] = 0;
    f.fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    f.readable = f.fd >= 0;
    // A folder this process may search but not read still takes new names.
    if (f.fd < 0 && errno == EACCES) f.fd = open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return f.fd >= 0;
}

// Splits `path` at its last slash: the folder, and the name into `base`.
bool split(const char *path, folder &f) {
    const char *slash = std::strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    if (!*name || std::strlen(name) >= sizeof base) return false;
    std::strcpy(base, name);
    size_t len = slash ? size_t(slash - path) : 0;
    return open_folder(path, slash == path ? 1 : len, f);
}

// Whether `base` in `f` is the very file `st` describes.
bool holds(const folder &f, const struct stat &st) {
    struct stat there;
    return fstatat(f.fd, base, &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == st.st_dev &&
           there.st_ino == st.st_ino;
}

// The folder of the file open on `fd`, which the kernel found by `name`,
// and its name there: where /proc says the file is, or, without /proc,
// where the name is when it is not a link. False when neither holds that
// very file (it was moved or removed meanwhile).
bool find_folder(int fd, const char *name, const struct stat &st, folder &f) {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(self, real_path, sizeof real_path - 1);
    if (n > 0 && real_path[0] == '/') {
        real_path[n] = 0;
        if (split(real_path, f) && holds(f, st)) return true;
        drop(f);
    }
    if (split(name, f) && holds(f, st)) return true;
    drop(f);
    return false;
}

bool write_all(int fd, const uint8_t *image, size_t size) {
    for (size_t done = 0; done < size;) {
        ssize_t n = pwrite(fd, image + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The new file is to look like the old one to everybody: its permissions,
// and its owner and group as far as this process may give them away. The
// permissions are the condition: a record kept from others is never saved
// as one they may read.
bool take_over(int fd, const struct stat &old) {
    // Only a privileged process may give a file to another user; where
    // even the group is not ours to give, the new file keeps this
    // process's own, as the documentation of the record files says.
    if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)fchown(fd, uid_t(-1), old.st_gid);
    // After the owner: a change of owner clears the set-id bits.
    return fchmod(fd, old.st_mode & 07777) == 0;
}

// A name for the temporary beside the file that nothing else uses yet.
void temp_name() {
    static uint32_t count = 0;
    uint32_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits) bits = uint32_t(getpid()) * 2654435761u + ++count;
    std::snprintf(temp, sizeof temp, "%s.%06X", base, unsigned(bits & 0xFFFFFF));
}

// Whether `name` is one that temp_name could have made for `base`.
bool temp_pattern(const char *name) {
    size_t n = std::strlen(base);
    if (std::strncmp(name, base, n) != 0 || name[n] != '.' || std::strlen(name + n + 1) != 6) return false;
    for (const char *p = name + n + 1; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'F'))) return false;
    return true;
}

bool earlier(const timespec &a, const timespec &b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A save killed between naming its temporary and the rename leaves that
// temporary behind. Removed here: names of the temporary's pattern for this
// file, regular files of this user with no other name, last written before
// this save began (so not another save's, still at work).
void remove_leftovers(const folder &f, const timespec &began) {
    if (!f.readable) return;  // a folder that may not be read cannot be searched
    int list = openat(f.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list < 0) return;  // leftovers wait for a save that can list the folder
    for (;;) {
        ssize_t n = getdents64(list, entries, sizeof entries);
        // A listing that fails part way leaves the rest for the next save.
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const dirent64 *e = reinterpret_cast<const dirent64 *>(entries + at);
            at += e->d_reclen;
            struct stat st;
            if (!temp_pattern(e->d_name) || fstatat(f.fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1 || !earlier(st.st_mtim, began))
                continue;
            // Tidying only: one that cannot be removed now is tried again
            // at the next save.
            (void)unlinkat(f.fd, e->d_name, 0);
        }
    }
    drop(list);
}

// How an attempt at replacing the file ended: `refused` when the folder
// takes no new file there (or no rename over the old one), which leaves
// writing in place; `no_file` when the temporary could not be made at all;
// `unflushed` when the new record is in place but the folder's flush
// failed.
enum class made { ok, refused, no_file, write_failed, unflushed };

// An unnamed file in the folder, given a name only once it holds the whole
// record, so that a kill before then leaves nothing behind. Where the file
// system has no unnamed files, or there is no /proc to name one through, a
// named temporary is created instead. Either is created with the mode the
// file is to have, never one more open.
made make_temp(const folder &f, mode_t mode, int &fd, bool &named) {
    named = false;
    if (access("/proc/self/fd", X_OK) == 0) {
        fd = openat(f.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) return made::ok;
        if (errno == EACCES || errno == EPERM) return made::refused;
    }
    for (int tries = 0; tries < 100; ++tries) {
        temp_name();
        fd = openat(f.fd, temp, O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            named = true;
            return made::ok;
        }
        if (errno == EACCES || errno == EPERM) return made::refused;
        if (errno != EEXIST) return made::no_file;
    }
    return made::no_file;
}

// Gives the unnamed file a temporary name beside the old one.
bool name_temp(const folder &f, int fd) {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int tries = 0; tries < 100; ++tries) {
        temp_name();
        if (linkat(AT_FDCWD, self, f.fd, temp, AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// So that the rename, and not only the data, survives a power cut.
bool flush_folder(const folder &f) {
    // A folder opened only to name things in cannot be flushed by this
    // process; the rename stands as the file system keeps it.
    if (!f.readable) return true;
    if (fsync(f.fd) == 0) return true;
    // A file system that cannot flush a folder at all keeps it as it can.
    return errno == EINVAL || errno == EROFS;
}

// The new record replaces the file named `base` whole, or not at all.
made replace(const folder &f, const uint8_t *image, size_t size, const struct stat *old) {
    int fd;
    bool named;
    made m = make_temp(f, old ? old->st_mode & 0777 : 0666, fd, named);
    if (m != made::ok) return m;
    if ((old && !take_over(fd, *old)) || !write_all(fd, image, size) || fsync(fd) != 0) m = made::write_failed;
    if (m == made::ok && !named) {
        named = name_temp(f, fd);
        if (!named) m = made::write_failed;
    }
    if (close(fd) != 0 && m == made::ok) m = made::write_failed;
    if (m == made::ok && renameat(f.fd, temp, f.fd, base) != 0)
        m = old && (errno == EACCES || errno == EPERM) ? made::refused : made::write_failed;
    if (m != made::ok) {
        // One that stays is this save's leftover, for the next to remove.
        if (named) (void)unlinkat(f.fd, temp, 0);
        return m;
    }
    return flush_folder(f) ? made::ok : made::unflushed;
}

// Writing over the old file: every name of it sees the new record, but a
// failure part way leaves a mixture of the two. What can be known before
// the first byte is: a file-size limit that the record would cross, and,
// where the file system tells, a disk without room for it.
bool overwrite(int fd, const uint8_t *image, size_t size) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < size) return false;
    int r;
    while ((r = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size))) != 0 && errno == EINTR) {
    }
    if (r != 0 && errno != EOPNOTSUPP && errno != ENOSYS) return false;  // else it cannot tell
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
    return write_all(fd, image, size) && ftruncate(fd, off_t(size)) == 0 && fsync(fd) == 0;
}

record_result outcome(made m) {
    switch (m) {
    case made::ok: return record_result::ok;
    case made::refused:
    case made::no_file: return record_result::open_failed;
    default: return record_result::transfer_failed;
    }
}

// No file of that name yet: the record goes into a new one in the name's
// folder. A folder that takes no new file, or where none can be made, is an
// opening error; everything after that is a writing error.
record_result save_new(const char *name, const uint8_t *image, size_t size, const timespec &began) {
    folder f;
    if (!split(name, f)) return record_result::open_failed;
    remove_leftovers(f, began);
    made m = replace(f, image, size, nullptr);
    drop(f);
    return outcome(m);
}

// The file open on `fd`, which the kernel found by `name`: replaced beside
// itself, or written in place. Once the file is open, every failure is a
// writing error.
record_result save_over(int fd, const char *name, const uint8_t *image, size_t size, const timespec &began,
                        bool just_made) {
    struct stat old;
    if (fstat(fd, &old) != 0 || !S_ISREG(old.st_mode)) {
        drop(fd);
        return record_result::open_failed;
    }
    folder f;
    bool found = find_folder(fd, name, old, f);
    if (found) remove_leftovers(f, began);
    // Every other name of the same file is to see the new record too; a
    // file whose folder is not known is written where it is.
    made m = found && old.st_nlink == 1 ? replace(f, image, size, &old) : made::refused;
    if (m == made::refused) m = overwrite(fd, image, size) ? made::ok : made::write_failed;
    if (close(fd) != 0 && m == made::ok) m = made::write_failed;
    // The empty file made through a link for this save goes again when the
    // save failed, as long as it is still that empty file.
    if (just_made && m != made::ok && m != made::unflushed && found) {
        struct stat now;
        if (fstatat(f.fd, base, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == old.st_ino && now.st_size == 0)
            (void)unlinkat(f.fd, base, 0);  // else it stays, empty, as a recall then says
    }
    drop(f);
    return m == made::ok ? record_result::ok : record_result::transfer_failed;
}

record_result save(const char *name, const uint8_t *image, size_t size) {
    // Leftovers are those older than this: the file system's own clock.
    timespec began{};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &began) != 0) began = {};  // then none is older
    // Anything but a regular file is not opened at all (a device could act
    // on an open). Non-blocking, so that a FIFO put there meanwhile cannot
    // hang the program.
    struct stat st;
    if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) return record_result::open_failed;
    const int how = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open(name, how);
    if (fd >= 0) return save_over(fd, name, image, size, began, false);
    if (errno != ENOENT) return record_result::open_failed;
    // A link to a file not there yet: the kernel follows it and makes the
    // file, under its rules for links, and the record replaces that.
    if (lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
        fd = open(name, how | O_CREAT, 0666);
        if (fd < 0) return record_result::open_failed;
        return save_over(fd, name, image, size, began, true);
    }
    return save_new(name, image, size, began);
}

}  // namespace

record_result record_save(const char *name, const uint8_t *image, size_t size) {
    // A file-size limit must fail the write, as a full disk does, rather
    // than kill the program with the user's edits.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    bool ignoring = sigaction(SIGXFSZ, &ignore, &before) == 0;
    record_result result = save(name, image, size);
    // What was in place a moment ago can be put back: this cannot fail.
    if (ignoring) (void)sigaction(SIGXFSZ, &before, nullptr);
    return result;
}

record_result record_recall(const char *name, uint8_t *image, size_t size) {
    // Non-blocking, so that a FIFO of that name cannot hang the program;
    // only a regular file holds a record.
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return record_result::open_failed;
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        drop(fd);
        return record_result::open_failed;
    }
    FILE *f = fdopen(fd, "rb");
    if (!f) {
        drop(fd);
        return record_result::open_failed;
    }
    // Counted in bytes, so that a short file still leaves what it held in the
    // image, and the bytes behind it as they were.
    bool read = std::fread(image, 1, size, f) == size;
    // Only read from: its closing loses nothing.
    (void)std::fclose(f);
    return read ? record_result::ok : record_result::transfer_failed;
}

// unlink, not remove: a directory of that name is not a record file.
bool record_delete(const char *name) { return unlink(name) == 0; }
