// Stage 45's turning platform "KAITEN": a round platform that turns at a constant rate and carries
// the players standing on it. Its turn follows the frame count alone (a platform culled and placed
// again resumes as if it had kept turning); each frame it hands both players the turn step and the
// move that this step gives a point at their position (56-byte carry record, read by the dynamic
// land code for the players that ride it). A child task holds the platform's second land piece.
//
// SET values: y angle = starting turn; x angle (an integer) = turn in angle units per frame;
// bit 0 of the z angle = the other way; scale x = size (drawn and collided at scale x + 1).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_MESH_MODEL;
struct KZS_CHUNK_MODEL;

void KaitenCreate(Task* task);
void KaitenExec(Task* task);
void KaitenDisplay(Task* task);
void KaitenChildInit(Task* task);

// The turn per frame of SET angles (x angle, z angle): the speed, negated by bit 0 of z.
s32 KaitenStep(s32 angX, s32 angZ);
// The turn angle at a frame count: step x frame + the starting turn, in 16-bit angle units.
KZS_ANGLE KaitenAngleAt(s32 step, s32 start, u32 frame);
// The platform's current turn angle (kept in the last word of its task record).
KZS_ANGLE KaitenAngle(const Task* task);

