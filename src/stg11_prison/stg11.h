// Stage 11, the prison (first stage of the dark-side story, played in the walker): its mode
// record, object list, init and free over the stage frame, the background task with the
// walker's headlight and the alarm, the light bombs that sparks and flashes light, and the stage
// motion that stage 58 registers too.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct SetObjList;

enum : s32 {
    STG11_OBJECT_COUNT = 92,
    STG11_SE_ALARM = 5,
    STG11_ALARM_PERIOD = 55,
    STG11_ALARM_HOLD = 50,
    STG11_VOICE_OPENING = 1909,
    LIGHT_BOMB_FIRST = 3, // light slots 3 and 4
    LIGHT_BOMB_LAST = 4,
};

extern SetObjList Stg11Objects;
extern void* Stg11SetBlock;
// The background task "BgExec" (null when none).
extern Task* Stage11BgTask;
// Light bombs: bit n set while light slot n holds one; the task of each slot.
extern u32 LightBombMask;
extern Task* LightSlotTasks[5];

void Stage11Prolog();
void Stage11Init();
void Stage11Free();

// The stage motion into its shared slot (86) when that slot is empty; Release stands players 1
// and 2 and empties the slot when it still holds this stage's motion.
void Stage11MotionsRegister();
void Stage11MotionsRelease();

// Background task.
void Stage11BgExec(Task* task);
void Stage11BgDisplay(Task* task);
void Stage11BgDestroy(Task* task);
// 1 while the alarm sounds (zone A on and not stopped, or zone B on and not stopped).
s32 Stage11AlarmOn();

// Installed in the stage flash hook: a spark or flash of this size at the point lights or
// brightens a light bomb.
void LightBombSpawn(const KZS_VECTOR* point, const void* ignored, f32 size, f32 extra);
void LightBombExec(Task* task);
void LightBombDestroy(Task* task);
// A light bomb's intensity (kept in its task record's last word).
f32 LightBombIntensity(const Task* task);
