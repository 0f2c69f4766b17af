// MINIMAL STAND-IN: only the destructor that stage 12's blast shutters share with this stage is
// here; the stage 27 module (the dark base lit by play) completes this file.
#pragma once

struct Task;

// When the task has a SET status and its action byte is 1 (broken, opened): the status's user
// byte := 1, so that the object comes back in that state.
void DestroyedFlagKeep(Task* task);
