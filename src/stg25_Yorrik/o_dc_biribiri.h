// BIRIBIRI: an electric spark that crackles in the air, facing the camera, its 64-frame
// animation started at a random phase (kept in the task's spare word). Near player 1 it buzzes.
#pragma once

struct Task;

namespace stg25 {
void BiribiriCreate(Task* task);
void BiribiriExec(Task* task);
void BiribiriDisplay(Task* task);
} // namespace stg25
