// The sliding blocks' pieces that other objects share.
// MINIMAL STAND-IN: only the post children's exec is built here (stage 22's laser fence gives it
// to its hazard children); the sliding blocks BLOCK and BLOCK2 themselves come with the stage
// that owns this folder.
#pragma once

struct Task;

namespace stg34 {
// The exec of a collision-only child: enlists its collision every frame.
void BlockPostExec(Task* task);
} // namespace stg34
