// The highway's jump stand "TJUMPDAI": a solid stand (dynamic land placed by the SET position and
// all three rotations) with a scrolling arrow strip, that the hero-type player recognises (kind
// 24) and that remembers in its SET status entry whether player 1 has used it. Its set-up, exec
// and destructor are the city ramp's (o_ramp.h); its models and texture list are its own.
#pragma once

struct Task;

void JumpStandCreate(Task* task);
void JumpStandDraw(Task* task);
