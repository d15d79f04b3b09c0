// SPDX-License-Identifier: MIT
// What the replays (the terminal host's QOX1_REPLAY and qox1-replay) share
// with the screen files of host/screen_file.cpp. Internal, not a public API;
// exported from a shared library all the same, since qox1-replay links the
// script host's.
#pragma once

#include <string>

#pragma GCC visibility push(default)

namespace qox1::detail {

// Writes `text` to `path`, only into a regular file: a FIFO or a device of
// that name is neither waited on nor written. "" when it was written, or the
// reason it was not ("not a regular file", strerror's text, "write error").
std::string write_regular_file(const std::string &path, const std::string &text);

}  // namespace qox1::detail

#pragma GCC visibility pop
