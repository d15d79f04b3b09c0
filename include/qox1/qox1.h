// QOX1: data entry, menuing and screen control for 80 x 25 text screens.
#pragma once

#include <qox1/box.h>
#include <qox1/console.h>
#include <qox1/date.h>
#include <qox1/form.h>
#include <qox1/menu.h>
#include <qox1/resident.h>
#include <qox1/window.h>
