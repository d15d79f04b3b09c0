// SPDX-License-Identifier: MIT
// QOX1: data entry, menuing and screen control for 80 x 25 text screens.
#pragma once

#include <qox1/box.h>
#include <qox1/console.h>
#include <qox1/date.h>
#include <qox1/form.h>
#include <qox1/keys.h>
#include <qox1/locale.h>
#include <qox1/menu.h>
#include <qox1/mouse.h>
#include <qox1/resident.h>
#include <qox1/services.h>
#include <qox1/version.h>
#include <qox1/window.h>

#pragma GCC visibility push(default)  // exported from a shared library

// Every piece of library state back to its initial value, as a program
// starts. For a machine just powered on: no hook is taken out of a vector.
void qox1_reset();

#pragma GCC visibility pop
