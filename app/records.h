// SPDX-License-Identifier: MIT
// One fixed-size record image per file, in the current directory.
#pragma once

#include <cstddef>
#include <cstdint>

enum class record_result { ok, open_failed, transfer_failed };

// Replaces the file by one record, keeping its permissions (or not saving
// at all), and its owner and group as far as this process may give them.
// The kernel opens the name, following symbolic links as it would for
// anyone (a recall included); the record replaces the file it found, from
// a temporary beside that file. The record already on disk is kept whole
// until the new one is safely written: a failure leaves it as it was.
// Two cases are written in place instead, where a failure part way leaves
// a mixture: a file with other hard links, and a writable file in a folder
// that takes no new file; a record that a file-size limit would cut is not
// written there at all. A file this process may not open for writing is
// left alone (open_failed); once the file is open, any failure is
// transfer_failed.
record_result record_save(const char *name, const uint8_t *image, size_t size);
// Reads the first record's worth of bytes of a regular file. A shorter file
// fills the image as far as it goes.
record_result record_recall(const char *name, uint8_t *image, size_t size);
bool record_delete(const char *name);
