#include "app/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

record_result record_save(const char *name, const uint8_t *image, size_t size) {
    // The new image goes to a temporary file beside the old one and is
    // renamed over it only once it is on the disk.
    char temp[64];
    if (std::snprintf(temp, sizeof temp, "%s.XXXXXX", name) >= int(sizeof temp)) return record_result::open_failed;
    int fd = mkstemp(temp);
    if (fd < 0) return record_result::open_failed;
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(temp);
        return record_result::open_failed;
    }
    bool written = std::fwrite(image, size, 1, f) == 1;
    written = std::fflush(f) == 0 && written;
    written = fsync(fileno(f)) == 0 && written;
    written = std::fclose(f) == 0 && written;
    if (!written) {
        unlink(temp);
        return record_result::transfer_failed;
    }
    if (std::rename(temp, name) != 0) {
        unlink(temp);
        return record_result::open_failed;
    }
    return record_result::ok;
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
