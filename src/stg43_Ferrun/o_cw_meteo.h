// Stage 43's floating meteor rocks (METEOBULLET with red sparks, METEOBULLET2 in two sizes),
// which spin in place, hum when a player comes near and burst when broken by attacks or at once
// when a player runs into them; and the arrow signs with two lights blinking in turn (ARROW).
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 { METEO_POINTS = 20, METEO_COOLDOWN = 3 };

void MeteoBulletInit(Task* task);
void MeteoBullet2Init(Task* task);
void MeteoBulletExec(Task* task);
void MeteoBullet2Exec(Task* task);
void MeteoBulletDisplay(Task* task);
void MeteoBullet2Display(Task* task);
// Hits that break a meteor: 4 for METEOBULLET and variant B, 2 for variant A (scale X >= 1).
s32 MeteoHitsToBreak(const Task* task);
// The flash, kept in the task's last word.
f32 MeteoFlash(const Task* task);

void ArrowInit(Task* task);
void ArrowDisplay(Task* task);
