// The animal release zone ("WSMMLS"): an invisible box or sphere that offers the nearest player
// action 42 while that player stands in it; the action frees an animal there, and the zone is
// gone for good.
#pragma once

struct Task;

void WsmmlsCreate(Task* task);
void WsmmlsExec(Task* task);
