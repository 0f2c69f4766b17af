// The hiding places of the dark building: HIDELIGHT (a dark corner: a player inside is lit by the
// dim light record 5) and HIDECOLI (a hiding place without a light change). A zone only reports
// the players whose body touches it; the two managers (level 1, made by the stage init) move the
// reports of the previous frame into `inside`, which the robots, the radar, the torch lights and
// the heroine's hiding stand read.
#pragma once
#include "src/gametypes.h"

struct Task;

struct HideZoneRecord {
    s32 touched[2]; // this frame's reports, by player
    s32 inside[2];  // the previous frame's (what the game reads)
};
static_assert(sizeof(HideZoneRecord) == 16);

extern HideZoneRecord HideLightRecord;
extern HideZoneRecord HideColiRecord;

void HideLightCreate(Task* task);
void HideColiCreate(Task* task);
void HideLightExec(Task* task);
void HideColiExec(Task* task);
// "ObjectHideLightManager" / "ObjectHideColiManager": level 1; their first frame only installs
// the per-frame exec.
void HideManagersCreate();
void HideLightManagerExec(Task* task);
void HideColiManagerExec(Task* task);
