// COFFIN: a coffin of the dark building that a treasure hunter's strike breaks into pieces for
// good (the chest beside it is the tomb's TREASURE); anything else only bumps into it. Solid
// through its land model while a player is within 48.7. Model variant |p3| mod 3.
#pragma once

struct Task;

namespace stg26 {
enum : unsigned char { COFFIN_STANDING = 0, COFFIN_BROKEN = 1 };
void CoffinCreate(Task* task);
void CoffinExec(Task* task);
void CoffinBreak(Task* task);
void CoffinDisplay(Task* task);
} // namespace stg26
