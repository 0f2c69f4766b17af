// Treasure-hunter effects: crawling thunder bolts ("EffectThunderExecutor") drawn as fading line
// segments ("EffectThunderLightExecutor"), which start the stage's flash where they end, and
// the small animated sparks a treasure hunter throws off. Visual only; a time stop freezes the
// bolts and their lines.
#include <cmath>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzsprite.h"
#include "src/deform.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/grotha/grotha.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"

namespace {
// Lightning is drawn as a random walk: each run of ThunderBoltExec moves a point from the bolt's
// start towards its end and leaves a separate line task behind for each step. Those line tasks
// then fade on their own, so the drawn shape outlives the bolt task. ThunderStrike aims five bolts
// at a player's node through ThunderBolt or ThunderBoltPink, and BoltNew fixes the axis and length
// the walk is measured against. The hunter sparks share none of this state and are stepped by
// EffSparkDrift.
struct BoltRecord {
    u8 kind;
    u8 pad;
    s16 life; // frames left
    f32 reach;
    u32 colour;
    KZS_VECTOR current;
    KZS_VECTOR end;
    KZS_LINE line; // start and unit direction
    u32 spare;
};
static_assert(sizeof(BoltRecord) == 64);

struct BoltLineRecord {
    u32 colour;
    KZS_VECTOR from;
    KZS_VECTOR to;
    u32 spare;
};
static_assert(sizeof(BoltLineRecord) == 32);

// The hunter spark's view of the effect record.
struct HunterSparkRecord {
    u8 mode;
    s8 pl;
    s16 count;
    KZS_VECTOR vel;
    KZS_VECTOR pos;
    f32 size;
    u32 spare;
};
static_assert(sizeof(HunterSparkRecord) == 36);

void Strike(const KZS_VECTOR& p) {
    if (StageHitHook) StageHitHook(&p, 9.0f, 32, 6.0f);
}

void LineStep(Task* task) {
    // LineDisplay has no such test, so a frozen line stays on screen at its present colour.
    if (TimeStopMask) return;
    BoltLineRecord* r = EffRecordOf<BoltLineRecord>(task);
    const u32 c = r->colour;
    const u32 b = c & 0xFF, g = (c >> 8) & 0xFF, red = (c >> 16) & 0xFF;
    if (b == 0) {
        // TaskRelease takes effect when the task next runs; clearing disp2 keeps the faded line
        // from being drawn in between.
        task->exec = TaskRelease;
        task->disp2 = nullptr;
        return;
    }
    // The low-end tests set a channel to 0 before the unsigned subtraction could wrap. For
    // 0xFFA0C0E0 red is gone after 27 steps, green after 39 and blue after 56, so the line turns
    // bluer as it dims and blue decides when it ends.
    const u32 nb = b < 6 ? 0 : b - 4, ng = g < 7 ? 0 : g - 5, nr = red < 8 ? 0 : red - 6;
    r->colour = (c & 0xFF000000u) | (nr << 16) | (ng << 8) | nb;
}

void LineDisplay(Task* task) {
    BoltLineRecord* r = EffRecordOf<BoltLineRecord>(task);
    const KZS_VECTOR points[2] = {r->from, r->to};
    DrawLine3D(points, &r->colour, 2);
}

Task* LineSpawn(const KZS_VECTOR& from, const KZS_VECTOR& to, u32 colour) {
    Task* task = EffTaskWithRecord(1, LineStep, "EffectThunderLightExecutor", sizeof(BoltLineRecord));
    if (!task) return nullptr;
    BoltLineRecord* r = EffRecordOf<BoltLineRecord>(task);
    task->disp2 = LineDisplay;
    r->colour = colour;
    r->from = from;
    r->to = to;
    return task;
}

void BoltNew(const KZS_VECTOR* from, const KZS_VECTOR* to, s32 life, u32 colour) {
    Task* task = EffTaskWithRecord(3, ThunderBoltExec, "EffectThunderExecutor", sizeof(BoltRecord));
    if (!task) return;
    BoltRecord* r = EffRecordOf<BoltRecord>(task);
    r->current = *from;
    r->line.point = *from;
    r->end = *to;
    const KZS_VECTOR d = {to->x - from->x, to->y - from->y, to->z - from->z};
    kzNormalizeVector(&r->line.direction, &d);
    // The full length is kept beside the unit direction because ThunderBoltExec compares the
    // distance walked along the axis with it.
    r->reach = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    r->colour = colour;
    r->life = (s16)life;
}

void HunterSparkExec(Task* task) {
    HunterSparkRecord* r = EffRecordOf<HunterSparkRecord>(task);
    EffSparkDrift(task, &r->count, 24, &r->size, &r->pos, &r->vel);
}

void HunterSparkDisplay(Task* task) {
    HunterSparkRecord* r = EffRecordOf<HunterSparkRecord>(task);
    const GrothaWork* gw = GrothaWorkOf(r->pl);
    if (!gw || !gw->effTexList) return;
    const KZS_SPRITE_FRAME f = {32, 32, 16, 16, 0, 0, 256, 256, (s16)(r->count / 4), 0};
    KZS_SPRITE s = {r->pos, r->size, r->size, 0, gw->effTexList, &f};
    EffBlendAdd();
    kzDrawSprite3D(0, &s, 0x30);
    EffBlendNormal();
}
} // namespace

void ThunderBolt(const KZS_VECTOR* from, const KZS_VECTOR* to, s32 life) {
    BoltNew(from, to, life, 0xFFA0C0E0u);
}

// The parameters come in the opposite order to ThunderBolt: the end first, then the start.
void ThunderBoltPink(const KZS_VECTOR* to, const KZS_VECTOR* from) {
    BoltNew(from, to, 5, 0xFFC0A0E0u);
}

void ThunderStrike(s32 victim) {
    const TaskData1* d = EffPlayerData1(victim);
    const PlayerWork* pw = EffPlayerWork(victim);
    if (!d || !pw) return;
    // Starting 100 units from the victim against gravity keeps the bolts overhead however gravity
    // is turned.
    const KZS_VECTOR start = {d->pos.x - 100.0f * GravityDir.x, d->pos.y - 100.0f * GravityDir.y,
                              d->pos.z - 100.0f * GravityDir.z};
    // Gives the opponent in a pair: victim 0 gives 1 and 1 gives 0, with 2 and 3 folded onto the
    // same two. That player's character picks the colour.
    const PlayerWork* other = EffPlayerWork((victim % 2) ^ 1);
    const bool pink = other && other->charId == 15;
    for (s32 i = 0; i < 5; i++) {
        KZS_VECTOR s;
        s.x = start.x + (0.5f - EffRandom()) * 5.0f;
        s.y = start.y + (0.5f - EffRandom()) * 5.0f;
        s.z = start.z + (0.5f - EffRandom()) * 5.0f;
        const KZS_VECTOR target = pw->nodePos[4];
        if (pink)
            ThunderBoltPink(&target, &s);
        else
            ThunderBolt(&s, &target, 5);
    }
}

void ThunderBoltExec(Task* task) {
    if (TimeStopMask) return;
    BoltRecord* r = EffRecordOf<BoltRecord>(task);
    // The old value is tested, so a life of 5 walks on five runs and the sixth releases the task.
    if (r->life-- <= 0) {
        task->exec = TaskRelease;
        Strike(r->current);
        return;
    }
    for (s32 i = 0; i < 32; i++) {
        KZS_VECTOR next;
        next.x = r->current.x + r->line.direction.x + (0.5f - EffRandom());
        next.y = r->current.y + r->line.direction.y + (0.5f - EffRandom());
        next.z = r->current.z + r->line.direction.z + (0.5f - EffRandom());
        Task* line = LineSpawn(r->current, next, r->colour);
        r->current = next;
        KZS_VECTOR foot;
        // Progress is measured at the foot of the point on the axis, so sideways jitter does not
        // count towards the reach.
        kzLineDistance(&r->line, &foot, &r->current);
        const KZS_VECTOR along = {foot.x - r->line.point.x, foot.y - r->line.point.y,
                                  foot.z - r->line.point.z};
        if (std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z) > r->reach) {
            // The step that overshoots the end loses its line, which keeps the drawn bolt within
            // its length.
            if (line) TaskRelease(line);
            Strike(r->current);
            return;
        }
    }
    // Reached only when all 32 steps stayed short of the end.
    if (EffRandom() > 0.6f) {
        const f32 len = 30.0f * EffRandom();
        KZS_VECTOR branch;
        branch.x = r->current.x + EffRandom() * len;
        branch.y = r->current.y + EffRandom() * len;
        branch.z = r->current.z + EffRandom() * len;
        // life is already lowered for this run: a bolt of life 5 hands on 4 / 2 = 2 at first and 0
        // on its last walk. A branch with 0 strikes at its own start without walking.
        ThunderBolt(&r->current, &branch, r->life / 2);
    }
}

void HunterSparkSpawn(const KZS_VECTOR* pos, s32 player) {
    if (TwoPlayerMode) return;
    Task* task = EffTaskWithRecord(3, HunterSparkExec, "exec", sizeof(HunterSparkRecord));
    if (!task) return;
    HunterSparkRecord* r = EffRecordOf<HunterSparkRecord>(task);
    task->disp2 = HunterSparkDisplay;
    r->pl = (s8)player;
    // A start between 0 and 3 makes sparks thrown together change picture on different frames, as
    // the display uses count / 4.
    r->count = (s16)(EffRandom() * 4.0f);
    r->pos.x = pos->x + (0.2f - 0.4f * EffRandom());
    r->pos.y = pos->y + (0.2f - 0.4f * EffRandom());
    r->pos.z = pos->z + (0.2f - 0.4f * EffRandom());
    r->size = 0.1f + 0.04f * EffRandom();
    // Stays zero for a player number out of range or without work, leaving just the small random
    // drift.
    KZS_VECTOR v = {0.0f, 0.0f, 0.0f};
    if (player >= 0 && player < PLAYER_MAX && PlayerWork64Tbl[player])
        kzNormalizeVector(&v, &PlayerMove(PlayerWork64Tbl[player])->velocity);
    r->vel.x = v.x * 0.4f + (0.1f - 0.05f * EffRandom());
    r->vel.y = v.y * 0.4f + (0.1f - 0.05f * EffRandom());
    r->vel.z = v.z * 0.4f + (0.1f - 0.05f * EffRandom());
}
