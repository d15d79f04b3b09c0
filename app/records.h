// SPDX-License-Identifier: MIT
// One fixed-size record image per file, in the current directory.
#pragma once

#include <cstddef>
#include <cstdint>

enum class record_result { ok, open_failed, transfer_failed };

// Replaces the file by one record, through symbolic links, keeping its
// permissions, owner and group. The record already on disk is kept whole
// until the new one is safely written: a failure leaves it as it was.
// Two cases are written in place instead, where a failure part way leaves
// a mixture: a file with other hard links, and a writable file in a folder
// that takes no new file. A file this process may not open for writing is
// left alone (open_failed).
record_result record_save(const char *name, const uint8_t *image, size_t size);
// Reads the first record's worth of bytes of a regular file. A shorter file
// fills the image as far as it goes.
record_result record_recall(const char *name, uint8_t *image, size_t size);
bool record_delete(const char *name);
