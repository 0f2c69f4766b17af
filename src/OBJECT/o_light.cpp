// Light switch zone: the zone's light index, mode and form come from its SET rotation words,
// its sizes from the SET parameters.
#include "src/OBJECT/o_light.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stagelight.h"

namespace {
const char* const kLightFile = "..\\..\\src\\OBJECT\\o_light.c";

LightZoneRecord* Record(Task* task) {
    return task->work16 ? SlotAs<LightZoneRecord*>(task->work16) : nullptr;
}

// Player i leaves the zone: its light back, the one it had on entry (mode 0) or the stage's own
// (mode 2).
void GiveBack(const TaskData1* d, LightZoneRecord* r, s32 i) {
    r->inside[i] = 0;
    StageLightPlayer[i] = d->index == 2 ? StageLightPlayerDefault : r->saved[i];
}

// A zone that goes (culled by its distance from the players, or released) while a player is in it
// lets that player leave first, so the player does not keep the zone's light for the rest of the
// stage: a large zone is culled from its centre while a player still stands in its far end.
void LightZoneDestroy(Task* task) {
    LightZoneRecord* r = Record(task);
    if (!r) return;
    if (const TaskData1* d = task->data1; d && d->index != 1) {
        for (s32 i = 0; i < 2; ++i)
            if (r->inside[i]) GiveBack(d, r, i);
    }
    MemFreeG(r, kLightFile, 94);
    SlotSet(task->work16, static_cast<LightZoneRecord*>(nullptr));
}

bool Present(s32 i) {
    return PlayerData1Tbl[i] != nullptr;
}
} // namespace

s32 LightZoneContains(const TaskData1* player, const TaskData1* zone) {
    if (!player || !zone || !player->colli || !player->colli->shapes || player->colli->shapeCount == 0)
        return 0;
    const ColliShape& shape = player->colli->shapes[0];
    KZS_VECTOR c;
    ColliShapeWorldCenter(player, &shape, &c);
    const f32 a = shape.a, b = shape.b;
    const KZS_VECTOR& s = zone->scale;
    const s32 form = zone->timer;
    f32 bound;
    if (form == LIGHTZONE_SPHERE)
        bound = s.x;
    else if (form == LIGHTZONE_CYLINDER)
        bound = std::sqrt(s.x * s.x + s.y * s.y);
    else
        bound = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    const f32 dx = c.x - zone->pos.x, dy = c.y - zone->pos.y, dz = c.z - zone->pos.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > a + bound) return 0;
    if (form == LIGHTZONE_SPHERE) return 1;
    // Into the zone's frame: its rotation about Z undone.
    const f32 cz = kzCos(zone->ang[2]), sz = kzSin(zone->ang[2]);
    const f32 x = dx * cz + dy * sz, y = -dx * sz + dy * cz, z = dz;
    if (form == LIGHTZONE_CYLINDER) {
        if (std::fabs(y) > b + s.y) return 0;
        return std::sqrt(x * x + z * z) + a <= s.x ? 1 : 0;
    }
    return std::fabs(x) <= a + s.x && std::fabs(y) <= a + s.y && std::fabs(z) <= a + s.z ? 1 : 0;
}

void LightZoneCreate(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    LightZoneRecord* r =
        static_cast<LightZoneRecord*>(MemCallocG(1, sizeof(LightZoneRecord), kLightFile, 94));
    if (!r) return;
    SlotSet(task->work16, r);
    TaskData1* d = task->data1;
    // A size that is no number or infinite is 0: such a zone would hold every player of the stage.
    SetParamScaleRead(d, SET_XYZ);
    d->byte3 = (u8)(d->ang[0] & 0xFF);
    d->ang[0] = 0;
    const s8 mode = (s8)(d->ang[1] & 0xFF);
    d->index = (u8)(mode >= 0 && mode <= 2 ? mode : 0);
    d->ang[1] = 0;
    d->timer = (s16)(d->ang[2] & 3);
    d->ang[2] &= ~0xFF;
    task->exec = LightZoneExec;
    task->disp = NullRoutine;
    task->dest = LightZoneDestroy;
}

void LightZoneExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    LightZoneRecord* r = Record(task);
    if (!r) return;
    const u8 light = d->byte3;
    // A light the stage does not have would leave its players lit by none: such a zone changes
    // no light.
    if (light >= STAGE_LIGHT_COUNT) {
        GameLogRefuse("LIGHT SW", "LIGHT SW: light %d is none of the stage's lights; the zone changes none",
                      (int)light);
        return;
    }
    for (s32 i = 0; i < 2; ++i) {
        const bool in = Present(i) && LightZoneContains(PlayerData1Tbl[i], d);
        if (d->index == 1) {
            if (in) StageLightPlayer[i] = light;
            continue;
        }
        if (r->inside[i]) {
            if (!in) GiveBack(d, r, i);
        } else if (in) {
            r->saved[i] = StageLightPlayer[i];
            StageLightPlayer[i] = light;
            r->inside[i] = 1;
        }
    }
}
