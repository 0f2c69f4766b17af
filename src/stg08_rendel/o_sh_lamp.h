// The rotating warning lamps ("LIGHT" of stage 8; also the exec of two stage 12 lamps): each lamp
// spins and, when drawn, puts itself on the "ManDraw" list; the level-4 "ManDraw" task draws the
// whole list in one batch with fog off (up to 256 lamps a screen; further ones are not drawn).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 { MANDRAW_MAX = 256 };

struct ManDrawRecord {
    KZS_VECTOR pos;
    s32 rotY;
    s16 spin;
    s16 pad;
};
static_assert(sizeof(ManDrawRecord) == 20);

extern ManDrawRecord ManDrawList[MANDRAW_MAX];
extern s32 ManDrawCount;
extern Task* ManDrawTask;

void LightLampCreate(Task* task);
void LightLampExec(Task* task);
// The lamp's display: puts it on the list when it lies in front of the camera.
void LightLampCollect(Task* task);
void ManDrawDisplay(Task* task);
void ManDrawDestruct(Task* task);
