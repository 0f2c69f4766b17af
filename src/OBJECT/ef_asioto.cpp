// Footstep sounds, on floors whose flags let them sound. The record: index the player, rotation x
// and y the sounds of feet A and B, position and scale where feet A and B last sounded.
#include "src/OBJECT/ef_asioto.h"

#include "src/gametypes.h"
#include "src/player.h"
#include "src/sound.h"

namespace {
// The hero type and the treasure hunters plant their feet; the others never sound.
bool Planted(const PlayerWork* pw, const KZS_VECTOR& footDir) {
    const f32 c = footDir.x * pw->up.x + footDir.y * pw->up.y + footDir.z * pw->up.z;
    return (pw->baseChar == 0 && c > 0.97f) || (pw->baseChar == 4 && c > 0.65f);
}

void Foot(const PlayerWork* pw, s32 foot, KZS_VECTOR* last, s32 sound) {
    const KZS_VECTOR& at = pw->nodePos[2 + foot];
    if (!Planted(pw, pw->nodeDir[2 + foot])) return;
    const f32 dx = at.x - last->x, dy = at.y - last->y, dz = at.z - last->z;
    const f32 step = pw->phys.radius; // one body width between sounding steps
    if (dx * dx + dy * dy + dz * dz <= step * step) return;
    SeStart((SeId)sound, nullptr, 0, 0);
    *last = at;
}
} // namespace

Task* AsiotoTaskCreate(Task* parent, s32 player, s32 soundA, s32 soundB) {
    if (player < 0 || player >= PLAYER_MAX || !PlayerWorkTbl[player] || !PlayerData1Tbl[player])
        return nullptr;
    Task* t = parent ? TaskSpawnChild(TASK_DATA1, AsiotoStep, parent)
                     : TaskSpawn(TASK_DATA1, 3, AsiotoStep, "ObjectAsiotoExec");
    if (!t) return nullptr;
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    const PlayerWork* pw = PlayerWorkTbl[player];
    TaskData1* d = t->data1;
    d->index = (u8)player;
    d->ang[0] = soundA;
    d->ang[1] = soundB;
    d->ang[2] = 0;
    d->pos = pw->nodePos[2];
    d->scale = pw->nodePos[3];
    t->disp = NullRoutine;
    t->dest = NullRoutine;
    return t;
}

void AsiotoStep(Task* task) {
    TaskData1* d = task->data1;
    const TaskData1* pd = d->index < PLAYER_MAX ? PlayerData1Tbl[d->index] : nullptr;
    const PlayerWork* pw = d->index < PLAYER_MAX ? PlayerWorkTbl[d->index] : nullptr;
    if (!pd || !pw || !(pd->status & 0x3) || !(pw->surfaceFlags & FLOOR_FOOTSTEPS)) return;
    Foot(pw, 0, &d->pos, d->ang[0]);
    Foot(pw, 1, &d->scale, d->ang[1]);
}
