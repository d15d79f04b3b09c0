// SPDX-License-Identifier: MIT
// The regular files of the working directory as a recording begins, for a
// replay to lay out in its fresh folder: "file SIZE NAME" and the bytes in
// "data HEX" lines, in name order, while they fit in QOX1_RECORD_FILES bytes
// (1 MiB by default); past it "absent SIZE NAME", their names and sizes
// alone.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace qox1::detail {

constexpr uint64_t recorded_files_budget = uint64_t(1) << 20;

// The lines; the file with device and inode `skip_dev`, `skip_ino` (the
// recording itself) is left out.
std::string working_files_lines(dev_t skip_dev, ino_t skip_ino);

}  // namespace qox1::detail
