// Stage 34's laser fence "LAZER" (also placed by stages 35-38): the shared fence of stage 22
// with stage 34's hazard, which strikes the player who crosses the beams, and a louder buzz. It
// draws its own posts (display) and beams (first further display) from the data module
// ("object_stg34_lazer_post_right", "_post_left", "_beam", "texlist_stg34_lazer").
// During a time stop its hazards are gone and a wall-form fence is not enlisted, so the player can
// pass; the beams come back on the first frame after the stop.
// SET: rotation x bit 0 = wall form; rotation y then z turn the fence; parameter 1 = half width,
// 2 = row gap, 3 = row count (at least 1).
#pragma once

struct Task;
struct LaserStyle;

extern const LaserStyle LaserStyle34;

namespace stg34 {
void LazerCreate(Task* task);
void LazerExec(Task* task);
void LazerDrawPosts(Task* task);
void LazerDrawBeams(Task* task);
} // namespace stg34
