// The robot radar (see o_eq_radar.h).
#include "src/stg26_Palvane/o_eq_radar.h"

#include <cmath>

#include "src/Kzutil/kzgeom.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/stg26_Palvane/o_eq_robot.h"
#include "src/task.h"

u32 RadarTint = 0;
f32 RadarSpeed = 0.0f;

namespace {
// The pulse level (the timer word) and its direction (the index byte: 0 rising, 1 falling).
void Pulse(TaskData1* d) {
    s32 level = (u16)d->timer;
    if (d->index == 0) {
        // At speed 2 the level climbs from 0 to 60 in 30 frames and falls back in 30 more; at
        // speed 1 each way takes 60.
        level = (s32)((f32)level + RadarSpeed);
        if (level >= 60) {
            level = 60;
            d->index = 1;
        }
    } else if (RadarSpeed < (f32)level) {
        // Subtracts just while the level is above the step, so it cannot go below 0. From 2 at
        // speed 2 it goes to 0 by the other branch, which also starts the next rise.
        level = (s32)((f32)level - RadarSpeed);
    } else {
        level = 0;
        d->index = 0;
    }
    d->timer = (s16)level;
}
} // namespace

Task* FogRaderCreate() {
    Task* t = TaskSpawn(TASK_DATA1, 3, FogRaderExec, "FogRaderExec");
    if (!t) return nullptr;
    t->disp2 = FogRaderDisp;
    // This empties the robot table, so the radar must be made before the robots: ones made earlier
    // would be lost to it and to RobotTrailsOther.
    RobotTable[0] = RobotTable[1] = nullptr;
    RobotRadarOn = 0;
    RadarTint = 0;
    RadarSpeed = 0.0f;
    t->data1->timer = 0;
    t->data1->index = 0;
    return t;
}

s32 RadarBeepVolume() {
    return Stage26PlayerHidden() ? (s32)(2.0f * 100.0f / 3.0f) : 100;
}

void FogRaderExec(Task* task) {
    TaskData1* d = task->data1;
    const TaskData1* p = PlayerData1Tbl[0];
    if (!d) return;
    bool chase = false, alarm = false;
    f32 nearest = 99999.0f;
    for (s32 i = 0; i < 2; i++) {
        const RobotWork* w = RobotTable[i];
        if (w && w->state == ROBOT_CHASE) chase = true;
        if (w && w->state == ROBOT_ALARM) alarm = true;
        f32 dist = 0.0f;
        if (p) {
            const f32 x = p->pos.x - RobotPositions[i].x, y = p->pos.y - RobotPositions[i].y,
                      z = p->pos.z - RobotPositions[i].z;
            const f32 d2 = x * x + y * y + z * z;
            dist = d2 <= 0.025f ? 0.0f : std::sqrt(d2);
        }
        if (!w || w->visible) nearest = dist < nearest ? dist : nearest;
        // While a robot's lamp is off the nearest distance so far is raised to at least 150. A
        // robot at 80 then gives the slow pulse instead of the fast one.
        if (w && w->lampOff > 0) nearest = nearest > 150.0f ? nearest : 150.0f;
    }
    bool stop = false;
    // The order decides: a lost stage stops the radar whatever the robots do, and in mission 4
    // just a chase or an alarm still pulses.
    if (StageLost) {
        stop = true;
    } else if (alarm || chase) {
        RadarTint = RADAR_CHASE;
        RadarSpeed = 2.0f;
        RobotRadarOn = 1;
    } else if (Mission == 4) {
        stop = true;
    } else if (nearest < 150.0f) {
        RadarTint = RADAR_NEAR;
        RadarSpeed = 2.0f;
        RobotRadarOn = 1;
    } else if (nearest < 300.0f) {
        RadarTint = RADAR_NEAR;
        RadarSpeed = 1.0f;
        RobotRadarOn = 1;
    } else {
        stop = true;
    }
    if (stop) {
        // A stop takes effect once the level is back at 0. Until then the old tint and speed stay,
        // so a rising pulse still climbs to 60 and fades out.
        if (d->timer == 0) {
            RadarTint = 0;
            RobotRadarOn = 0;
            return;
        }
        if (!RobotRadarOn) return;
    }
    Pulse(d);
    // The beep comes every 30 frames at speed 2 and every 60 at speed 1, twice in each full pulse.
    const s32 every = (s32)(2.0f / std::fabs(RadarSpeed) * 30.0f);
    if (every > 0 && GameFrameCount % every == 0) {
        const f32 d0 = p ? kzDistance(&p->pos, &RobotPositions[0]) : 0.0f;
        const f32 d1 = p ? kzDistance(&p->pos, &RobotPositions[1]) : 0.0f;
        const KZS_VECTOR* at = d0 < d1 ? &RobotPositions[0] : &RobotPositions[1];
        if (!StageLost) SeKeepOwned(3, task, at, 1, (s8)RadarBeepVolume(), 30);
    }
}

u32 RadarColour(s32 level, u32 tint) {
    // The colour is already multiplied by the strength k, at most 0.333. The near tint at level 60
    // gives alpha 84, red 5, green 53 and blue 10.
    const f32 k = (f32)level / 60.0f * 0.333f;
    const u32 r = (tint >> 16) & 0xFF, g = (tint >> 8) & 0xFF, b = tint & 0xFF;
    return ((u32)(s32)(255.0f * k) << 24) | ((u32)(s32)(k * (f32)r) << 16) | ((u32)(s32)(k * (f32)g) << 8) |
           (u32)(s32)(k * (f32)b);
}

void FogRaderDisp(Task* task) {
    if (!RobotRadarOn || !task->data1) return;
    ScreenColourQuadDraw(RadarColour((u16)task->data1->timer, RadarTint));
}
