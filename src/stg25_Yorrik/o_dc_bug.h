// BUG: a decorative insect. SET parameter 1 is its size - 1, parameter 2 odd leaves it without
// collision, parameter 3 picks one of six models (|p3| mod 6). The collision is one flat-ended
// cylinder lying on its side, 10 x size across and 3 x size long.
#pragma once

struct Task;

void BugCreate(Task* task);
void BugExec(Task* task);
void BugDisplay(Task* task);
