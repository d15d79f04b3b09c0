// The two demonstration screens.
#include "app/app.h"

void character_demo() {}
void numeric_demo() {}
