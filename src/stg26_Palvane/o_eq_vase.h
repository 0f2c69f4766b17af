// VASE: a vase a player lifts, carries and throws (the lion head's exec); its first lift may free
// a small animal (item code: the low byte of the SET z angle).
#pragma once

struct Task;

namespace stg26 {
void VaseCreate(Task* task);
void VaseDisplay(Task* task);
} // namespace stg26
