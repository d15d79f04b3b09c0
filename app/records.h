// One fixed-size record image per file, in the current directory.
#pragma once

#include <cstddef>
#include <cstdint>

enum class record_result { ok, open_failed, transfer_failed };

// Replaces the file by one record. The record already on disk is kept
// whole until the new one is safely written: a failure leaves it as it was.
record_result record_save(const char *name, const uint8_t *image, size_t size);
// Reads the first record's worth of bytes of a regular file. A shorter file
// fills the image as far as it goes.
record_result record_recall(const char *name, uint8_t *image, size_t size);
bool record_delete(const char *name);
