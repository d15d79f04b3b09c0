// QOX1: data entry, menuing and screen control for 80 x 25 text screens.
#pragma once

#include "console/box.h"
#include "console/console.h"
#include "console/menu.h"
#include "console/window.h"
#include "date/date.h"
#include "form/form.h"
#include "resident/resident.h"
