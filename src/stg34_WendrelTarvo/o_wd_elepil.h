// The electric pillars "ELEPIL" and "ELEPIL2": solid cylinders with an animated electric look
// that follows the game clock, so the look stands still while time is stopped; the pillars stay
// solid. ELEPIL2 keeps a random flip-book phase 0-29 in the task's last word.
// SET: position only.
#pragma once

struct Task;

namespace stg34 {
void ElePilCreate(Task* task);
void ElePil2Create(Task* task);
void ElePilDraw(Task* task);
void ElePil2Draw(Task* task);
} // namespace stg34
