// STORE: a storage jar of the tomb (|p3| mod 3), p1 + 1 times its size, set at its three SET
// angles and solid through its dynamic land model; not breakable.
#pragma once

struct Task;

// stage 26 has a STORE of its own
namespace stg25 {
void StoreCreate(Task* task);
// The jar's exec (stage 26's jar runs it too): the cull, then the near bit within 67.8.
void StoreExec(Task* task);
void StoreDisplay(Task* task);
} // namespace stg25
