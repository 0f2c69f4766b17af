// The destructor of the objects that stay broken or opened across culling: the dark base's and
// the engine stage's security cameras, and stage 12's blast shutters.
#pragma once

struct Task;

// When the task has a SET status and its action byte is 1 (destroyed, opened): the status's user
// byte := 1, so that the object comes back in that state.
void CamEnd(Task* task);
