// Stage 21's own dynamite stick "DYNAMITE": a lock-on target that a player's attack or explosive
// shot sets off; it shares the group registry of the common dynamite (the pillars wait for their
// group), fades out over 20 frames in a red-to-white glow and shows a blinking screen marker
// while it waits. Unlike the common charge it neither vibrates the pad nor counts the charges
// blown.
#pragma once
#include "src/gametypes.h"

struct Task;

void Stg21DynamiteCreate(Task* task);
void Stg21DynamiteExec(Task* task);
// The stick turned Z, Y and by the high byte of rotation x (constant colour while it explodes),
// then its fuse blinking from dark grey to white.
void Stg21DynamiteDraw(Task* task);
// A 30 x 30 square blinking red and white on the screen over the stick's marker point, when it
// lies in front nearer than 600.
void DynamiteMarkDraw(Task* task);
void Stg21DynamiteFree(Task* task);
