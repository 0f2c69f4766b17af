// "STONEHEAD": a heavy stone head pushed along a straight groove. The parent draws the groove and
// owns its line (A to B along the facing, centred 12 S in front of the anchor, 40 S (t + 0.5)
// long, S = scale x + 1, t = scale y); a child task is the head: walkable dynamic land moved by the
// player's push and kept on the line every frame. Its place (1..255 from A to B, 0 = never moved)
// is kept in the SET status user byte, so a respawned head stands where it was left.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

struct StoneHeadGroove {
    KZS_VECTOR a, b, ab;
};

void StoneHeadCreate(Task* task);
void StoneHeadDraw(Task* task);
void StoneHeadFree(Task* task);
void StoneHeadExec(Task* task);
void StoneHeadPieceDraw(Task* task);
// The exec of the canyon's objects that only cull: deleted while no player is on their level.
void Stg16ObjectCull(Task* task);
StoneHeadGroove* StoneHeadGrooveOf(const Task* task);
// The saved place of a head at (x, z) on the groove: 255 (x - A.x) / (B.x - A.x), or by z when
// B.x = A.x, clamped to 1..255; 1 for a groove of no length.
u8 StoneHeadPlace(const StoneHeadGroove* g, f32 x, f32 z);
// The head's point on the groove: (x, z) projected onto A-B, clamped to the ends (A or B whole).
void StoneHeadKeepOnGroove(const StoneHeadGroove* g, KZS_VECTOR* pos);
