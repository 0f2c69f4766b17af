// SPIDERWEB: a cobweb, drawn only, under the uniform scale p1 + 1 and turned by rotations y, x, z.
#pragma once

struct Task;

void SpiderWebCreate(Task* task);
void SpiderWebDisplay(Task* task);
