// What the form loop and the line jump both do when they visit a field.
#pragma once

#include <qox1/form.h>

// Sets cur_field to k and the six copies from the descriptor.
void visit_load(int k, const field_def &f);
// Draws the field's value at its place in its colours.
void visit_draw(const field_def &f);
