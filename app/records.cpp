// SPDX-License-Identifier: MIT
// The demonstration's record files: a save replaces the file through a
// temporary beside it, so that a failure keeps the old record; recall reads
// one image; delete removes the file.
#include "app/records.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// Paths are built in static buffers: the save allocates nothing.
char target[PATH_MAX];
char folder[PATH_MAX];
char temp[PATH_MAX + 16];

// Follows symbolic links to the file they end at, which need not exist
// yet: the record is saved to the link's target, and the link stays.
bool resolve(const char *name) {
    if (std::snprintf(target, sizeof target, "%s", name) >= int(sizeof target)) return false;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(target, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char link[PATH_MAX];
        ssize_t n = readlink(target, link, sizeof link - 1);
        if (n < 0) return false;
        link[n] = 0;
        if (link[0] == '/') {
            std::memcpy(target, link, size_t(n) + 1);
            continue;
        }
        // A relative target is relative to the link's own folder.
        char *slash = std::strrchr(target, '/');
        size_t keep = slash ? size_t(slash - target) + 1 : 0;
        if (keep + size_t(n) >= sizeof target) return false;
        std::memcpy(target + keep, link, size_t(n) + 1);
    }
    return false;  // a loop of links
}

void find_folder() {
    const char *slash = std::strrchr(target, '/');
    if (!slash) {
        std::strcpy(folder, ".");
    } else if (slash == target) {
        std::strcpy(folder, "/");
    } else {
        std::memcpy(folder, target, size_t(slash - target));
        folder[slash - target] = 0;
    }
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
// and its owner and group as far as this process may give them away.
void take_over(int fd, const struct stat &old) {
    // Where even the group is not ours to give, the new file keeps this
    // process's own.
    int given = fchown(fd, old.st_uid, old.st_gid);
    if (given != 0) given = fchown(fd, uid_t(-1), old.st_gid);
    (void)given;
    fchmod(fd, old.st_mode & 07777);
}

// A name for the temporary beside the target that nothing else uses yet.
void temp_name() {
    static uint32_t count = 0;
    uint32_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits) bits = uint32_t(getpid()) * 2654435761u + ++count;
    std::snprintf(temp, sizeof temp, "%s.%06X", target, unsigned(bits & 0xFFFFFF));
}

// How an attempt at replacing the file ended: `refused` when the folder
// takes no new file there (or no rename over the old one), which leaves
// writing in place.
enum class made { ok, refused, no_file, write_failed };

// An unnamed file in the folder, given a name only once it holds the whole
// record, so that a kill before then leaves nothing behind. Where the file
// system has no unnamed files, a named temporary is created instead.
made make_temp(int &fd, bool &named) {
    named = false;
    fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return made::ok;
    if (errno == EACCES || errno == EPERM) return made::refused;
    for (int tries = 0; tries < 100; ++tries) {
        temp_name();
        fd = open(temp, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            named = true;
            return made::ok;
        }
        if (errno == EACCES || errno == EPERM) return made::refused;
        if (errno != EEXIST) return made::no_file;
    }
    return made::no_file;
}

// Gives the unnamed file a temporary name beside the target.
bool name_temp(int fd) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int tries = 0; tries < 100; ++tries) {
        temp_name();
        if (linkat(AT_FDCWD, self, AT_FDCWD, temp, AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno == EEXIST) continue;
        // Without /proc, a privileged process can still link the file itself.
        if (linkat(fd, "", AT_FDCWD, temp, AT_EMPTY_PATH) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// So that the rename, and not only the data, survives a power cut.
void flush_folder() {
    int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
}

// The new record replaces the old file whole, or not at all.
made replace(const uint8_t *image, size_t size, const struct stat *old) {
    int fd;
    bool named;
    made m = make_temp(fd, named);
    if (m != made::ok) return m;
    if (old) take_over(fd, *old);
    if (!write_all(fd, image, size) || fsync(fd) != 0) m = made::write_failed;
    if (m == made::ok && !named) {
        named = name_temp(fd);
        if (!named) m = made::no_file;
    }
    if (close(fd) != 0 && m == made::ok) m = made::write_failed;
    if (m == made::ok && rename(temp, target) != 0)
        m = errno == EACCES || errno == EPERM ? made::refused : made::no_file;
    if (m != made::ok) {
        if (named) unlink(temp);
        return m;
    }
    flush_folder();
    return made::ok;
}

// Writing over the old file: every name of it sees the new record, but a
// failure part way leaves a mixture of the two.
bool overwrite(int fd, const uint8_t *image, size_t size) {
    return write_all(fd, image, size) && ftruncate(fd, off_t(size)) == 0 && fsync(fd) == 0;
}

record_result save(const char *name, const uint8_t *image, size_t size) {
    if (!resolve(name)) return record_result::open_failed;
    find_folder();
    // The file's own permission decides whether it may be written at all.
    // Non-blocking, so that a FIFO of that name cannot hang the program.
    made m;
    int fd = open(target, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) return record_result::open_failed;
        m = replace(image, size, nullptr);
    } else {
        struct stat old;
        if (fstat(fd, &old) != 0 || !S_ISREG(old.st_mode)) {
            close(fd);
            return record_result::open_failed;
        }
        // Every other name of the same file is to see the new record too.
        m = old.st_nlink > 1 ? made::refused : replace(image, size, &old);
        if (m == made::refused) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            m = overwrite(fd, image, size) ? made::ok : made::write_failed;
        }
        close(fd);
    }
    switch (m) {
    case made::ok: return record_result::ok;
    case made::write_failed: return record_result::transfer_failed;
    default: return record_result::open_failed;
    }
}

}  // namespace

record_result record_save(const char *name, const uint8_t *image, size_t size) {
    // A file-size limit must fail the write, as a full disk does, rather
    // than kill the program with the user's edits.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &before);
    record_result result = save(name, image, size);
    sigaction(SIGXFSZ, &before, nullptr);
    return result;
}

record_result record_recall(const char *name, uint8_t *image, size_t size) {
    // Non-blocking, so that a FIFO of that name cannot hang the program;
    // only a regular file holds a record.
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return record_result::open_failed;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return record_result::open_failed;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return record_result::open_failed;
    }
    // Counted in bytes, so that a short file still leaves what it held in the
    // image, and the bytes behind it as they were.
    bool read = std::fread(image, 1, size, f) == size;
    std::fclose(f);
    return read ? record_result::ok : record_result::transfer_failed;
}

// unlink, not remove: a directory of that name is not a record file.
bool record_delete(const char *name) { return unlink(name) == 0; }
