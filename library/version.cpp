// SPDX-License-Identifier: MIT
// The library's version, fixed when the library is compiled.
#include <qox1/version.h>

const char *qox1_version() { return QOX1_VERSION_STRING; }
