// MINIMAL STAND-IN: stage 40's meteor exec, which stages 30 and 32 use for their spinning
// meteors; the rest of stage 40's meteors come with its module.
#pragma once

struct Task;

// Cull test, collision enlisting, then unless time stands still the meteor spins: rotation x by
// scale y + 0.36 and rotation y by scale z + 0.45 degrees a frame.
void MeteoSpinExec(Task* task);
