// TAIMATSU: an invisible torch light. Within p1 of it (its cull distance too: p1 = 0 culls it at
// once) each of players 0 and 1 gets a flickering object light of one of three colours
// (|p3| mod 3).
#pragma once

struct Task;

void TaimatsuCreate(Task* task);
void TaimatsuExec(Task* task);
