// FIRZIZ, stage 6's fire-breathing stone statue: it opens its jaw, waits 30 frames, spits
// fireballs ("JizooFireExec", at most 20 frames each) for P2 + 120 frames, closes its jaw and
// rests as long. A hit on its head pushes the head in and silences it for 300 frames; a statue
// set up as silent (rotation x bit 0) never fires. A time stop freezes the statue's rhythm and
// the fireballs in the air. Rotation z low byte + 1 = frames between fireballs; P1 + 1 = speed
// factor. Its fireballs are stage 5's (src/stg05_pumpkin/o_pp_firejizoo.h) with a time-stop
// exec of their own.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

struct StatueWork {
    KZS_ANGLE jaw; // 0 closed .. 6371 open
    f32 headPush;  // 0 .. 3.5
    s32 hold;      // frames of silence left after a hit
};
static_assert(sizeof(StatueWork) == 12);

void StatueCreate(Task* task);
void StatueExec(Task* task);
void StatueDisplay(Task* task);
void StatueDestroy(Task* task);
void StatueSpawnFire(Task* statue);
// The fireballs' exec: moves, grows and ages only while time runs.
void FireballExec(Task* task);
StatueWork* StatueWorkOf(const Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* FireStatueTextureLists[];
